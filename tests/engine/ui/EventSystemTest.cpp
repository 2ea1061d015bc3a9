/*
 * Drives the UI's pointer handling from end to end: which graphic lies under a point, which object
 * takes an event, and what a press, move and release do to buttons, drag handlers and pointer
 * zones. Tests build a small scene, then either ask directly through hitName and raycastAll, or
 * queue input for coming frames and run the app so that listeners fire. Those listeners write to
 * local logs and counters captured by reference, so what was delivered, and in which order, can be
 * compared. Many tests change one scene step by step, so a later expectation rests on the steps
 * before it.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/render/Camera.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerZone.h"
#include "engine/ui/RectMask.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

// GoogleTest constructs a new fixture object for each test, so the members inherited from
// UiFixture, such as the canvas and the app, are not carried from one test to the next.
class EventSystemTest : public ::testing::Test, public UiFixture {};

// Turns a miss into the string "none" so that hits and misses compare alike and a failure prints
// readable names. No object in these tests may itself be called "none".
std::string hitName(Vector2 p) {
    SceneObject* o = EventSystem::objectAt(p);
    return o ? o->name() : "none";
}

// Components that take some pointer events and not others, and one that takes none.
struct Clicked : Component, PointerClickHandler {
    void onPointerClick(PointerEventData&) override {}
};
struct Pressed : Component, PointerDownHandler {
    void onPointerDown(PointerEventData&) override {}
};
struct PressedAndClicked : Component, PointerDownHandler, PointerClickHandler {
    void onPointerDown(PointerEventData&) override {}
    void onPointerClick(PointerEventData&) override {}
};
struct Inert : Component {};

// Each kind of handler is told by what a component is, whatever kinds and objects were asked
// about before (the answer is kept per component type).
TEST_F(EventSystemTest, HandlersAreFoundByTheirKindOnTheObjectOrAbove) {
    // The tree is top > middle > (both, leaf). Inert sits beside Pressed on middle and alone on
    // leaf, so the search has to pass over components that handle nothing.
    SceneObject* top = SceneObject::create("top");
    top->addComponent<Clicked>();
    SceneObject* middle = SceneObject::create("middle", top);
    middle->addComponent<Pressed>();
    middle->addComponent<Inert>();
    SceneObject* both = SceneObject::create("both", middle);
    both->addComponent<PressedAndClicked>();
    SceneObject* leaf = SceneObject::create("leaf", middle);
    leaf->addComponent<Inert>();
    auto name = [](SceneObject* o) { return std::string(o ? o->name() : "none"); };
    struct Case {
        SceneObject* from;
        // The table rows are filled by position, so click comes before down here although the loop
        // below checks down first.
        std::string click, down, drag;
    };
    // From leaf, a press stops at middle, which has Pressed, while a click passes middle and ends
    // at top. From top, a press finds nothing, because the search goes up and not down. The leaf
    // and both rows are repeated at the end so that answers kept from the earlier lookups are used
    // again and must still agree.
    const Case cases[] = {
        {leaf, "top", "middle", "none"}, {both, "both", "both", "none"}, {middle, "top", "middle", "none"},
        {top, "top", "none", "none"},    {leaf, "top", "middle", "none"}, {both, "both", "both", "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name(EventSystem::handlerObject<PointerDownHandler>(c.from)), c.down) << c.from->name();
        EXPECT_EQ(name(EventSystem::handlerObject<PointerClickHandler>(c.from)), c.click) << c.from->name();
        EXPECT_EQ(name(EventSystem::handlerObject<DragHandler>(c.from)), c.drag) << c.from->name();
    }
    // A handler switched off no longer counts.
    middle->getComponent<Pressed>()->setEnabled(false);
    // With Pressed off, the search from leaf goes on past middle to top, which takes only clicks,
    // so nothing is found. The object both has a handler of its own and is not affected.
    EXPECT_EQ(name(EventSystem::handlerObject<PointerDownHandler>(leaf)), "none");
    EXPECT_EQ(name(EventSystem::handlerObject<PointerDownHandler>(both)), "both");
}

// Positions are centres: back covers 300..700 on both axes and front 500..700, so they overlap,
// and the later sibling has to win there. The overlay is a separate root canvas with a higher
// sorting order.
TEST_F(EventSystemTest, TheFrontGraphicIsHitLaterSiblingsAndHigherCanvasesFirst) {
    image("back", {500, 500}, {400, 400});
    image("front", {600, 600}, {200, 200});
    Image* hidden = image("not a target", {400, 400}, {100, 100});
    hidden->setRaycastTarget(false);
    SceneObject* overlay = SceneObject::create("Overlay");
    overlay->addComponent<Canvas>()->setSortingOrder(5);
    overlay->addComponent<CanvasScaler>();
    image("overlay button", {900, 100}, {100, 100}, overlay);

    struct Case {
        Vector2 point;
        std::string want;
    };
    // At (700, 700) the point is on the edge of both back and front, so this row checks that edges
    // count as inside as well as that the front one wins.
    const Case cases[] = {
        {{350, 350}, "back"},
        {{600, 600}, "front"},
        {{400, 400}, "back"},  // the image in front is not a target
        {{700, 700}, "front"},  // on the edge
        {{900, 100}, "overlay button"},
        {{50, 1800}, "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(hitName(c.point), c.want) << c.point.x << "," << c.point.y;

    // The lower canvas in front once its order is higher.
    canvas->setSortingOrder(10);
    // Made on the lower canvas, now at order 10 against the overlay's 5. It lies at the centre of
    // the overlay button, so only the canvas order can decide between them.
    image("over the overlay", {900, 100}, {50, 50});
    EXPECT_EQ(hitName({900, 100}), "over the overlay");
}

TEST_F(EventSystemTest, CanvasGroupsThatDoNotBlockLetThePointerThroughAndMasksClip) {
    image("below", {540, 960}, {1080, 1920});
    // A child's position counts from its parent's lower left corner. The popup covers x 240..840
    // and y 660..1260, so its background at (300, 300) has its centre at (540, 960), the point
    // tested throughout.
    SceneObject* popup = panel("popup", {540, 960}, {600, 600});
    auto* group = popup->addComponent<CanvasGroup>();
    image("popup background", {300, 300}, {600, 600}, popup);
    EXPECT_EQ(hitName({540, 960}), "popup background");

    group->setBlocksRaycasts(false);
    EXPECT_EQ(hitName({540, 960}), "below");

    // A nested group cannot block when its parent lets the pointer through, unless it ignores it.
    SceneObject* inner = panel("inner", {300, 300}, {200, 200}, popup);
    inner->addComponent<CanvasGroup>();
    image("inner image", {100, 100}, {200, 200}, inner);
    EXPECT_EQ(hitName({540, 960}), "below");
    // Now only the inner group's own setting counts, and it was never told to stop blocking, so
    // its image is hit again although the popup's group still lets the pointer through.
    inner->getComponent<CanvasGroup>()->setIgnoreParentGroups(true);
    EXPECT_EQ(hitName({540, 960}), "inner image");

    // A mask hides what lies outside it from the pointer.
    SceneObject* viewport = panel("viewport", {540, 300}, {200, 200});
    viewport->addComponent<RectMask>();
    image("row", {100, 250}, {200, 300}, viewport);  // spans y 100..400 of the viewport's 0..200
    // The viewport covers y 200..400 of the canvas, so the row reaches from 300 to 600. The point
    // at 300 is on the row's lower edge and within the mask; the one at 450 is still on the row
    // but above the mask's top, and falls through to what lies below.
    EXPECT_EQ(hitName({540, 300}), "row");
    EXPECT_EQ(hitName({540, 450}), "below");
}

TEST_F(EventSystemTest, ScaledAndRotatedRectanglesAreHitWhereTheyAreDrawn) {
    SceneObject* o = panel("scaled", {540, 960}, {100, 100});
    o->addComponent<Image>();
    o->transform().setLocalScale({2, 2, 1});
    EXPECT_EQ(hitName({640, 960}), "scaled");
    // Doubled about its centre, the square covers x 440..640 and y 860..1060. This point lies
    // outside the unscaled square, which ends at 590 and 1010, so the hit shows that the scale is
    // taken into account.
    EXPECT_EQ(hitName({600, 1020}), "scaled");
    EXPECT_EQ(hitName({700, 960}), "none");

    // A zero scale leaves no area and cannot be inverted to bring the point into local space, so
    // even the centre has to miss.
    o->transform().setLocalScale({0, 0, 1});
    EXPECT_EQ(hitName({540, 960}), "none");

    SceneObject* bar = panel("bar", {200, 200}, {300, 20});
    bar->addComponent<Image>();
    bar->transform().setLocalRotation(Quaternion::euler(0, 0, 90));
    // Turned by 90 degrees, the bar covers x 190..210 and y 50..350. The second point would be on
    // the bar only if its rotation were ignored.
    EXPECT_EQ(hitName({200, 320}), "bar");
    EXPECT_EQ(hitName({320, 200}), "none");
}

TEST_F(EventSystemTest, GraphicsAreHitWhileTheyAndACanvasAboveThemAreEnabled) {
    image("back", {540, 960}, {400, 400});
    Image* front = image("front", {540, 960}, {100, 100});
    EXPECT_EQ(hitName({540, 960}), "front");
    front->setEnabled(false);
    EXPECT_EQ(hitName({540, 960}), "back");
    front->setEnabled(true);
    EXPECT_EQ(hitName({540, 960}), "front");
    canvas->setEnabled(false);
    EXPECT_EQ(hitName({540, 960}), "none") << "outside every enabled canvas nothing is hit";
    canvas->setEnabled(true);
    EXPECT_EQ(hitName({540, 960}), "front");

    // A nested canvas's graphics draw with its root, enabled or not.
    SceneObject* nested = panel("nested", {540, 960}, {200, 200});
    nested->addComponent<Canvas>();
    image("badge", {100, 100}, {50, 50}, nested);
    EXPECT_EQ(hitName({540, 960}), "badge");
    // Switching off the nested canvas component changes nothing while the root canvas is enabled.
    // Deactivating its object, further down, does take the badge away.
    nested->getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(hitName({540, 960}), "badge");
    nested->setActive(false);
    EXPECT_EQ(hitName({540, 960}), "front");
}

TEST_F(EventSystemTest, ThePointerHitsOnlyObjectsOnItsLayers) {
    std::vector<std::string> clicks;
    button("menu", {540, 960}, {600, 600})->onClick().connect([&] { clicks.push_back("menu"); });
    Button* hud = button("hud", {540, 960}, {200, 200});
    hud->onClick().connect([&] { clicks.push_back("hud"); });
    const int hudLayer = 8;
    hud->sceneObject().setLayer(hudLayer);
    tap({540, 960});
    // The button stays active and in front, and only the pointer's layers change, so the same tap
    // now passes through it to the menu.
    EventSystem::setRaycastLayers(~LayerMask::of(hudLayer));
    tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"hud", "menu"}));

    // Without a mask the query uses the layers set above and finds just the menu. A mask passed in
    // replaces them for that call, which is how the button can still be found below.
    EXPECT_EQ(EventSystem::raycastAll({540, 960}).size(), 1u) << "the pointer's layers unless asked";
    auto onHud = EventSystem::raycastAll({540, 960}, LayerMask::of(hudLayer));
    ASSERT_EQ(onHud.size(), 1u);
    EXPECT_EQ(onHud[0].graphic->name(), "hud");
    auto all = EventSystem::raycastAll({540, 960}, LayerMask::everything());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].graphic->name(), "hud");
    EXPECT_GT(all[0].depth, all[1].depth) << "the front one draws later";
}

TEST_F(EventSystemTest, ACameraCanvasTakesThePointerOnlyWhereItsCameraShowsIt) {
    image("menu", {540, 960}, {1080, 1920});
    SceneObject* backObject = SceneObject::create("Backdrop");
    auto* backdrop = backObject->addComponent<Canvas>();
    backObject->addComponent<CanvasScaler>();
    // In front of the fixture's canvas, so "menu" is the answer only when the backdrop refuses the
    // pointer.
    backdrop->setSortingOrder(1);
    image("backdrop", {540, 960}, {1080, 1920}, backObject);
    auto* camera = SceneObject::create("Camera")->addComponent<Camera>();
    backdrop->setRenderMode(CanvasRenderMode::Camera);
    backdrop->setWorldCamera(camera);
    const int skyLayer = 9;
    // The layer is set on the canvas object, and the camera's culling mask is then switched around
    // that layer.
    backObject->setLayer(skyLayer);
    EXPECT_EQ(hitName({540, 960}), "backdrop");

    camera->setCullingMask(~LayerMask::of(skyLayer));
    EXPECT_EQ(hitName({540, 960}), "menu") << "a canvas its camera does not show is not hit";
    camera->setCullingMask(LayerMask::of(skyLayer));
    EXPECT_EQ(hitName({540, 960}), "backdrop");
    camera->setEnabled(false);
    EXPECT_EQ(hitName({540, 960}), "menu") << "nor one whose camera is off";
    // A destroyed camera differs from a disabled one: disabled, it still belongs to the canvas and
    // shows nothing; destroyed, the canvas has no camera and takes the pointer again.
    Object::destroyImmediate(&camera->sceneObject());
    EXPECT_EQ(hitName({540, 960}), "backdrop") << "without its camera it is an overlay";
}

// Two stacked panels: the popup in front takes the tap, the menu behind gets nothing; once the
// popup's close button hides it, the same tap reaches the menu.
TEST_F(EventSystemTest, ScriptedTapsClickThroughTwoStackedPanels) {
    std::vector<std::string> clicks;
    SceneObject* menu = panel("menu", {540, 960}, {1080, 1920});
    Button* play = button("play", {540, 960}, {300, 120}, menu);
    play->onClick().connect([&] { clicks.push_back("play"); });

    SceneObject* popup = panel("popup", {540, 960}, {1080, 1920});
    popup->addComponent<Image>();  // the dim layer catches taps that miss its buttons
    Button* close = button("close", {540, 960}, {200, 100}, popup);
    close->onClick().connect([&] {
        clicks.push_back("close");
        popup->setActive(false);
    });

    // The point misses the close button but is on the popup's image. The menu is not among the
    // popup's parents, so a search upwards for a click handler cannot reach it.
    tap({100, 100});  // on the popup's dim layer
    EXPECT_TRUE(clicks.empty());
    tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"close"}));
    tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"close", "play"}));
}

TEST_F(EventSystemTest, AClickNeedsDownAndUpOnTheSameButtonAndAnInteractableOne) {
    int a = 0, b = 0;
    Button* left = button("left", {300, 960}, {200, 200});
    Button* right = button("right", {800, 960}, {200, 200});
    left->onClick().connect([&] { ++a; });
    right->onClick().connect([&] { ++b; });

    // Pressed on one, released on the other.
    app.input().press({300, 960}, app.input().nextFrame());
    app.input().move({800, 960}, app.input().nextFrame() + 1);
    app.input().release(app.input().nextFrame() + 2);
    // The whole gesture is queued first and takes effect only as these frames run.
    app.runFrames(4);
    // Neither counter can go below zero, so a zero sum means that neither button was clicked.
    EXPECT_EQ(a + b, 0);

    left->setInteractable(false);
    tap({300, 960});
    EXPECT_EQ(a, 0);

    left->setInteractable(true);
    // The button's own flag is on again by now, so it is the group alone that stops the click.
    left->sceneObject().addComponent<CanvasGroup>()->setInteractable(false);
    tap({300, 960});
    EXPECT_EQ(a, 0);
    EXPECT_FALSE(left->isInteractable());

    tap({800, 960});
    EXPECT_EQ(b, 1);
}

TEST_F(EventSystemTest, AListenerMayDestroyItsButtonAndItsPanel) {
    SceneObject* popup = panel("popup", {540, 960}, {600, 600});
    Button* close = button("close", {300, 300}, {200, 200}, popup);
    int clicks = 0;
    close->onClick().connect([&] {
        // Counted before the destroy, because that can take the listener and its captures away
        // along with the button. Nothing captured should be used after it.
        ++clicks;
        Object::destroyImmediate(popup);
    });
    // The raw popup pointer dangles after the tap, so the handle is what can be asked whether the
    // object is gone.
    Handle<SceneObject> watch(popup);
    tap({540, 960});
    EXPECT_FALSE(watch);
    tap({540, 960});  // nothing left there
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, AListenerThatThrowsIsLoggedAndThePointerGoesOnWorking) {
    int clicks = 0;
    Button* bad = button("bad", {300, 300}, {200, 200});
    bad->onClick().connect([] { throw std::runtime_error("listener broke"); });
    Button* good = button("good", {800, 300}, {200, 200});
    good->onClick().connect([&] { ++clicks; });
    // Has to exist before the first tap to catch the listener's message.
    LogCapture log;
    tap({300, 300});
    EXPECT_EQ(log.count("listener broke"), 1);
    tap({800, 300});
    EXPECT_EQ(clicks, 1);
    app.platform().queuePointer({PointerEvent::Phase::Down, std::nanf(""), 10});
    app.step();
    EXPECT_TRUE(log.contains("without a position"));
}

TEST_F(EventSystemTest, ADragPastTheThresholdTakesThePressOverAndCancelsTheClick) {
    struct Dragger : Component, BeginDragHandler, DragHandler, EndDragHandler {
        // Must be set before any drag arrives, as the handlers use it without a null check.
        std::vector<std::string>* log = nullptr;
        void onBeginDrag(PointerEventData&) override { log->push_back("begin"); }
        void onDrag(PointerEventData& e) override { log->push_back("drag " + std::to_string(int(e.position.y))); }
        void onEndDrag(PointerEventData&) override { log->push_back("end"); }
    };
    std::vector<std::string> log;
    SceneObject* list = panel("list", {540, 960}, {600, 1200});
    list->addComponent<Image>();
    list->addComponent<Dragger>()->log = &log;
    Button* row = button("row", {300, 600}, {600, 100}, list);
    row->onClick().connect([&] { log.push_back("click"); });

    tap({540, 960});
    EXPECT_EQ(log, (std::vector<std::string>{"click"}));
    log.clear();

    int64_t f = app.input().nextFrame();
    app.input().press({540, 960}, f);
    app.input().move({540, 965}, f + 1);  // under the threshold
    // 40 units from the press, against 5 for the move before. This one move starts the drag and
    // also delivers the first drag event, which is why "begin" is followed by "drag 1000" and no
    // 965 is logged.
    app.input().move({540, 1000}, f + 2);
    app.input().move({540, 1100}, f + 3);
    app.input().release(f + 4);
    app.runFrames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "drag 1000", "drag 1100", "end"}));
    // The press began on the row, but the list's drag handler took it over, so the row must not be
    // left looking pressed.
    EXPECT_NE(row->currentState(), Selectable::SelectionState::Pressed);
}

TEST_F(EventSystemTest, APointerZoneReportsPressAndReleaseBehindTheWidgets) {
    std::vector<std::string> log;
    auto* zone = SceneObject::create("zone", canvasObject)->addComponent<PointerZone>();
    zone->pressed().connect([&](PointerEventData& e) { log.push_back("down " + std::to_string(int(e.position.x))); });
    zone->released().connect([&](PointerEventData& e) { log.push_back("up " + std::to_string(int(e.position.x))); });
    Button* pause = button("pause", {1000, 1850}, {100, 100});
    pause->onClick().connect([&] { log.push_back("pause"); });

    int64_t f = app.input().nextFrame();
    app.input().hold({200, 400}, f, 10);
    // The hold lasts ten frames from f. Five frames in, only the press has been reported; the six
    // after that bring the total to eleven, enough to include the release.
    app.runFrames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"down 200"}));
    app.runFrames(6);
    EXPECT_EQ(log, (std::vector<std::string>{"down 200", "up 200"}));
    tap({1000, 1850});
    EXPECT_EQ(log.back(), "pause");
    // The pause tap added one entry and no "down 1000", so the zone gets nothing when a widget in
    // front takes the press.
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace engine
