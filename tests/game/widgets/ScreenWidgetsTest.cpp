/*
 * Holds the rectangles made by ScreenWidgets against references built with plain setter calls. The
 * first test makes both under matching parents, for each kind of parent and each placement, and
 * compares them at once and again after a frame. The second checks a side effect: a rectangle made
 * under a layout group must mark that group, so that the next frame arranges it again. Each case
 * runs in an app of its own, so no layout state carries over.
 */
#include "game/widgets/ScreenWidgets.h"

#include "engine/scene/SceneTemplate.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "tests/game/screens/support/ScreensTestApp.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using game_testing::ScreensTestApp;

// The widgets as they were first built: a live rectangle set value by value. The widgets give
// their rectangles the values before attaching them; these show nothing a player sees moved.
SceneObject* RectBySetters(const std::string& name, SceneObject* parent, Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject* object = SceneObject::create(name, parent);
    auto* rect = object->addComponent<RectTransform>();
    // One point serves as both anchors and the pivot: with (0, 1) the rectangle's top left corner
    // is placed from the parent's top left corner.
    rect->setAnchorMin(anchor);
    rect->setAnchorMax(anchor);
    rect->setPivot(anchor);
    rect->setSizeDelta(size);
    rect->setAnchoredPosition(position);
    return object;
}

// Takes an object that already exists, so a caller can set its state first, as the layout test
// does with its inactive child. Anchors on the parent's opposite corners and a zero size delta
// make it fill the parent.
SceneObject* StretchBySetters(SceneObject* object) {
    auto* rect = object->addComponent<RectTransform>();
    rect->setAnchorMin({0, 0});
    rect->setAnchorMax({1, 1});
    rect->setSizeDelta({0, 0});
    return object;
}

// Compares bit patterns, because == finds a NaN unequal to itself and 0 equal to -0. The NaN
// anchor needs the first to match, and a changed sign of zero should show.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool Same(Vector2 a, Vector2 b) { return Same(a.x, b.x) && Same(a.y, b.y); }

// Everything the rectangle and its transform hold, to the bit.
void ExpectSameRect(SceneObject& built, SceneObject& reference) {
    auto* a = built.getComponent<RectTransform>();
    auto* b = reference.getComponent<RectTransform>();
    // The reads below go through both pointers, so a missing rectangle has to end the function
    // here.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(Same(a->anchorMin(), b->anchorMin()));
    EXPECT_TRUE(Same(a->anchorMax(), b->anchorMax()));
    EXPECT_TRUE(Same(a->pivot(), b->pivot()));
    EXPECT_TRUE(Same(a->sizeDelta(), b->sizeDelta()));
    EXPECT_TRUE(Same(a->anchoredPosition(), b->anchoredPosition()));
    // Equal anchors and offsets do not prove equal placement, so the resolved position and
    // rectangle are compared too.
    const engine::Vector3 p = built.transform().localPosition(), q = reference.transform().localPosition();
    EXPECT_TRUE(Same(p.x, q.x) && Same(p.y, q.y) && Same(p.z, q.z))
        << p.x << "," << p.y << " against " << q.x << "," << q.y;
    const engine::Rect r = a->rect(), s = b->rect();
    EXPECT_TRUE(Same(r.x, s.x) && Same(r.y, s.y) && Same(r.width, s.width) && Same(r.height, s.height));
    EXPECT_EQ(built.activeInHierarchy(), reference.activeInHierarchy());
    EXPECT_EQ(a->isActiveAndEnabled(), b->isActiveAndEnabled());
}

// Where the widgets are made: each case builds one pair of parents, for the widgets and for the
// setters, alike in every way.
enum class Under { Canvas, InactiveParent, Template, Group, InactiveUnderGroup, OffsetParent };

struct Place {
    Vector2 anchor, position, size;
};

TEST(ScreenWidgets, RectanglesEndAsTheSettersLeftThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Centre at the default size (no setter changes anything), corners, odd sizes, a negative
    // and a zero size, and a NaN that compares unequal to everything.
    const Place places[] = {{{0.5f, 0.5f}, {0, 0}, {100, 100}},  {{0.5f, 0.5f}, {12.5f, -40}, {300, 80}},
                            {{0, 1}, {20, -20}, {240, 160}},      {{1, 0}, {-7.25f, 3.1f}, {0, 0}},
                            {{0.3f, 0.7f}, {1e-3f, 1e6f}, {-50, 33.3f}}, {{nan, 0.5f}, {5, 5}, {10, 10}}};
    const Under unders[] = {Under::Canvas, Under::InactiveParent, Under::Template, Under::Group,
                            Under::InactiveUnderGroup, Under::OffsetParent};
    for (Under under : unders)
        for (const Place& place : places) {
            SCOPED_TRACE(::testing::Message() << "under " << static_cast<int>(under) << ", anchor " << place.anchor.x
                                              << "," << place.anchor.y << ", size " << place.size.x);
            // Six parents by six placements make 36 cases, each with a fresh app.
            ScreensTestApp t;
            // Called once for each side, so the two parents differ only in name. Under Canvas both
            // sides share the canvas object itself.
            auto parent = [&](const char* name) -> SceneObject* {
                switch (under) {
                    case Under::Canvas:
                        return t.canvasObject;
                    case Under::InactiveParent: {
                        SceneObject* p = t.Object(name);
                        p->setActive(false);
                        return p;
                    }
                    case Under::Template:
                        return engine::createSceneTemplate(name);
                    case Under::Group:
                    case Under::InactiveUnderGroup: {
                        SceneObject* p = t.Object(name);
                        p->addComponent<engine::VerticalLayoutGroup>();
                        // The group itself stays active; only the object between it and the widget
                        // is switched off.
                        if (under == Under::InactiveUnderGroup) {
                            SceneObject* q = t.Object(std::string(name) + "Child", p);
                            q->setActive(false);
                            return q;
                        }
                        return p;
                    }
                    case Under::OffsetParent: {
                        SceneObject* p = t.Object(name);
                        auto* r = p->getComponent<RectTransform>();
                        // Anchors across part of the canvas, an off-centre pivot and an offset: a
                        // widget that took its parent to be centred or full size would end up
                        // elsewhere.
                        r->setAnchorMin({0.1f, 0.2f});
                        r->setAnchorMax({0.6f, 0.9f});
                        r->setPivot({0.25f, 0.75f});
                        r->setAnchoredPosition({31, -17});
                        return p;
                    }
                }
                // None of the listed values gets here; it gives the lambda a result on each path.
                return nullptr;
            };
            SceneObject* mine = parent("Mine");
            SceneObject* theirs = parent("Theirs");
            SceneObject* built = ScreenWidgets::Rect("W", mine, place.anchor, place.position, place.size);
            SceneObject* reference = RectBySetters("W", theirs, place.anchor, place.position, place.size);
            ExpectSameRect(*built, *reference);
            // The second pair joins the same parents, so a layout group has two children to
            // arrange on each side, in the same order.
            SceneObject* stretched = ScreenWidgets::Stretched("S", mine);
            SceneObject* stretchedReference = StretchBySetters(SceneObject::create("S", theirs));
            ExpectSameRect(*stretched, *stretchedReference);
            // Placed alike once woken, and still alike after a frame of layout.
            if (under == Under::InactiveParent) {
                mine->setActive(true);
                theirs->setActive(true);
                ExpectSameRect(*built, *reference);
            }
            t.app.step();
            ExpectSameRect(*built, *reference);
            ExpectSameRect(*stretched, *stretchedReference);
        }
}

// A group arranges again only when marked. A sibling moved by hand (which marks nothing) shows
// whether the widget made under the group marked it, for the widgets as for the setters.
TEST(ScreenWidgets, RectanglesMarkTheLayoutAsTheSettersDid) {
    // With marks true the sibling must go back to its arranged height after the build; with false
    // it must stay where it was moved.
    struct Case {
        const char* name;
        std::function<SceneObject*(SceneObject* group)> build;
        std::function<SceneObject*(SceneObject* group)> reference;
        bool marks;
    };
    auto inactiveChild = [](SceneObject* group) {
        SceneObject* o = SceneObject::create("Inactive", group);
        // Switched off before the rectangle is added, so the mark has to come from a child that is
        // already inactive.
        o->setActive(false);
        return o;
    };
    const Case cases[] = {
        {"a rect under the group",
         [](SceneObject* g) { return ScreenWidgets::Rect("W", g, {0, 1}, {5, 5}, {300, 80}); },
         [](SceneObject* g) { return RectBySetters("W", g, {0, 1}, {5, 5}, {300, 80}); }, true},
        {"a stretched object kept inactive under the group",
         [&](SceneObject* g) { return ScreenWidgets::Stretch(inactiveChild(g)); },
         [&](SceneObject* g) { return StretchBySetters(inactiveChild(g)); }, true},
    };
    for (const Case& c : cases)
        for (bool widgets : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (widgets ? ", widgets" : ", setters"));
            ScreensTestApp t;
            SceneObject* group = t.Object("Group");
            auto* layout = group->addComponent<engine::VerticalLayoutGroup>();
            layout->setChildControlSize(true, false);
            SceneObject* sibling = t.Object("Sibling", group);
            auto* siblingRect = sibling->getComponent<RectTransform>();
            siblingRect->setSizeDelta({0, 200});
            // This frame arranges the sibling for the first time and gives the height it must
            // return to.
            t.app.step();
            const engine::Vector3 arranged = sibling->transform().localPosition();
            // Moves the sibling 333 out of its place. It must still be there after the next frame,
            // or its later return would say nothing about the new widget.
            siblingRect->setAnchoredPosition(siblingRect->anchoredPosition() + Vector2{0, 333});
            t.app.step();
            ASSERT_NE(sibling->transform().localPosition().y, arranged.y) << "a move alone marks nothing";
            const engine::Vector3 moved = sibling->transform().localPosition();
            (widgets ? c.build : c.reference)(group);
            // The one frame in which a marked group puts the sibling back.
            t.app.step();
            // Only the height is compared, since the move was in y alone. The new child comes
            // after the sibling, so the sibling's own place is still that of the first frame.
            EXPECT_EQ(sibling->transform().localPosition().y, c.marks ? arranged.y : moved.y);
        }
}

}  // namespace
