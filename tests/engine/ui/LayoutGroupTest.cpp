/*
 * Runs layout groups over small trees of UI objects and compares the children's screen rectangles
 * with figures worked out by hand. The helpers build a child with a stated size and read back
 * where it ended up. A changed size, spacing, parent or window only marks the layout as out of
 * date, and the rectangles move when the app steps a frame or the canvases are forced to update.
 * So the tests make the change, run one of the two, then read. Two small components, one that
 * counts layout queries and one that resizes in a late update, show when the pass runs and how
 * often.
 */
#include "engine/ui/LayoutGroup.h"

#include <gtest/gtest.h>

#include "engine/ui/LayoutElement.h"
#include "engine/ui/Text.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class LayoutGroupTest : public ::testing::Test, public UiFixture {
protected:
    // The layout reads the wishes from the LayoutElement and writes the outcome to the
    // RectTransform, so a child carries both. The width share stays at -1 unless a test asks for
    // one, which leaves the child at its preferred width in a row that does not force expansion.
    SceneObject* child(const char* name, SceneObject* parent, float prefW, float prefH, float flexW = -1) {
        SceneObject* o = SceneObject::create(name, parent);
        o->addComponent<RectTransform>();
        auto* e = o->addComponent<LayoutElement>();
        e->setPreferredWidth(prefW);
        e->setPreferredHeight(prefH);
        e->setFlexibleWidth(flexW);
        return o;
    }
    // Needs an object with a RectTransform, as the component is dereferenced unchecked. It reads
    // the placement as it stands and starts no layout, so after a change it gives the old
    // rectangle until a pass has run.
    Rect rectOf(SceneObject* o) { return rectGeometry(*o->getComponent<RectTransform>()).screenBounds(); }
};

TEST_F(LayoutGroupTest, AHorizontalGroupPlacesChildrenWithPaddingSpacingAndFlexibleShares) {
    SceneObject* bar = panel("bar", {500, 500}, {600, 100});  // x 200..800, y 450..550
    auto* group = bar->addComponent<HorizontalLayoutGroup>();
    // The first two values are the horizontal padding, the last two the vertical: children start
    // at 200 + 10 and keep 100 - 5 - 5 = 90 of the height.
    group->setPadding({10, 10, 5, 5});
    group->setSpacing(20);
    // Spare width goes to flexible children alone, while heights are stretched: a and b ask for 40
    // and get 90.
    group->setChildForceExpand(false, true);
    SceneObject* a = child("a", bar, 100, 40);
    SceneObject* b = child("b", bar, 200, 40, 1);
    SceneObject* skipped = child("skipped", bar, 500, 500);
    // Both this child and the inactive one ask for 500 x 500, so if either were counted, or even
    // given a gap, the sums below would be off.
    skipped->getComponent<LayoutElement>()->setIgnoreLayout(true);
    SceneObject* hidden = child("hidden", bar, 500, 500);
    hidden->setActive(false);
    Canvas::forceUpdateCanvases();

    // 580 inside the padding, 320 asked: b takes the 260 left over.
    EXPECT_EQ(rectOf(a), (Rect{210, 455, 100, 90}));
    // Starts at 210 + 100 + 20 = 330 and is 200 + 260 = 460 wide, so it ends at 790, exactly at
    // the right padding.
    EXPECT_EQ(rectOf(b), (Rect{330, 455, 460, 90}));
    // Two children count, so there is one gap. The flexible share adds nothing to what the group
    // asks for.
    EXPECT_FLOAT_EQ(group->preferredSize(0), 10 + 100 + 20 + 200 + 10);
    EXPECT_FLOAT_EQ(group->preferredSize(1), 5 + 40 + 5);

    // Without flexible children the row is aligned inside the group.
    b->getComponent<LayoutElement>()->setFlexibleWidth(0);
    // With no share to hand out, the 260 left over goes in front of the row: a starts at 470 and b
    // covers 590 to 790.
    group->setChildAlignment(TextAnchor::MiddleRight);
    Canvas::forceUpdateCanvases();
    EXPECT_FLOAT_EQ(rectOf(b).xMax(), 790);
    EXPECT_FLOAT_EQ(rectOf(a).x, 790 - 200 - 20 - 100);
}

TEST_F(LayoutGroupTest, AVerticalListGrowsWithAFitterAndLabelsGiveTheirTextSize) {
    SceneObject* list = panel("list", {540, 1000}, {400, 10});
    auto* rt = list->getComponent<RectTransform>();
    // The fitter resizes about the pivot. With the pivot on the top edge, that edge stays at y
    // 1000 and the added height goes downward.
    rt->setPivot({0.5f, 1});
    auto* group = list->addComponent<VerticalLayoutGroup>();
    group->setSpacing(10);
    // The rows ask for a width of 0 and are stretched to the list's 400, while heights stay as
    // asked.
    group->setChildForceExpand(true, false);
    list->addComponent<ContentSizeFitter>()->setVerticalFit(ContentSizeFitter::Fit::PreferredSize);
    for (int i = 0; i < 3; ++i) child("row", list, 0, 100);
    auto* label = SceneObject::create("label", list)->addComponent<Text>();
    label->setFontSize(40);
    label->setText("Daily missions");
    Canvas::forceUpdateCanvases();

    float labelHeight = Font::defaultFont()->lineHeight(40);
    // Four children make three gaps. The list's own starting height of 10 has no part in the
    // result.
    EXPECT_NEAR(rt->sizeDelta().y, 3 * 100 + labelHeight + 3 * 10, 1e-3);
    Rect first = rectOf(list->child(0));
    EXPECT_FLOAT_EQ(first.yMax(), 1000);  // hangs from the top, which stays put
    EXPECT_FLOAT_EQ(first.width, 400);
    EXPECT_FLOAT_EQ(rectOf(list->child(1)).yMax(), 1000 - 110);
    EXPECT_NEAR(rectOf(list->child(3)).height, labelHeight, 1e-3);
}

// Sizes of one's own for the layout, counting how often the layout asks for them.
struct CountedSize : Component, LayoutSource {
    float width = 100;
    // Mutable because the layout asks through const methods, which still have to count.
    mutable int asked = 0;
    float preferredWidth() const override {
        ++asked;
        return width;
    }
    float preferredHeight() const override {
        ++asked;
        return 40;
    }
    // A plain field tells nobody that it changed, so the setter marks the object itself. Without
    // the mark the next frame would keep the old width.
    void setWidth(float w) {
        width = w;
        LayoutRebuilder::markForRebuild(sceneObject());
    }
};

// Resizes its target once, from within the late update. The width is both the request and the
// switch: zero means nothing to do, and it is cleared after use so that later frames do not mark
// the layout again. The target has to be set before the width.
struct LateResize : Component {
    CountedSize* target = nullptr;
    float width = 0;
    void onLateUpdate() override {
        if (width > 0) target->setWidth(width);
        width = 0;
    }
};

TEST_F(LayoutGroupTest, TheFrameLaysOutWhatChangedOnceAfterTheLateUpdatesAndASteadyFrameNothing) {
    SceneObject* bar = panel("bar", {540, 500}, {600, 100});  // x 240..840
    auto* group = bar->addComponent<HorizontalLayoutGroup>();
    group->setChildForceExpand(false, false);
    SceneObject* a = SceneObject::create("a", bar);
    a->addComponent<RectTransform>();
    auto* counted = a->addComponent<CountedSize>();
    auto* label = SceneObject::create("label", bar)->addComponent<Text>();
    label->setText("Go");
    app.step();
    // How often one pass asks is the layout's own affair, so the number is measured here and used
    // as the yardstick below instead of being written down.
    const int onePass = counted->asked;
    ASSERT_GT(onePass, 0) << "laid out by the frame";
    // The bar spans y 450..550, so a child 40 high that is not stretched sits at 550 - 40 = 510.
    EXPECT_EQ(rectOf(a), (Rect{240, 510, 100, 40}));  // hangs from the top

    counted->asked = 0;
    // This, the label's text and the group's spacing each call for a new layout. A rebuild per
    // change would ask about three times as often as the first frame did.
    counted->setWidth(150);
    label->setText("Go on");
    group->setSpacing(10);
    // Setters only mark, so the old width is still in place here.
    EXPECT_EQ(rectOf(a).width, 100) << "not before the frame's layout pass";
    app.step();
    EXPECT_EQ(counted->asked, onePass) << "three changes, one pass";
    EXPECT_EQ(rectOf(a).width, 150);
    // The label's place depends on both other changes: the new width of 150 and the new spacing of
    // 10.
    EXPECT_FLOAT_EQ(rectOf(&label->sceneObject()).x, 240 + 150 + 10);

    counted->asked = 0;
    app.runFrames(5);
    EXPECT_EQ(counted->asked, 0) << "a steady frame asks nothing";
    // Moving a child is not the layout's business either.
    a->getComponent<RectTransform>()->setAnchoredPosition({75, -60});
    app.step();
    EXPECT_EQ(counted->asked, 0);

    auto* late = bar->addComponent<LateResize>();
    late->target = counted;
    // Arms the component. The change happens inside the step below, so it is seen in that frame
    // only if the layout pass comes after the late updates.
    late->width = 120;
    app.step();
    EXPECT_EQ(rectOf(a).width, 120) << "a change in a late update is laid out in the same frame";
}

TEST_F(LayoutGroupTest, ASteadyFrameOfAScreenAllocatesNothing) {
    if (!testing::AllocationCount::kAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    SceneObject* list = panel("list", {540, 960}, {600, 800});
    list->addComponent<VerticalLayoutGroup>()->setSpacing(10);
    for (int i = 0; i < 5; ++i) child("row", list, 0, 100);
    button("play", {540, 200}, {300, 120});
    auto* label = SceneObject::create("label", list)->addComponent<Text>();
    label->setText("<b>Level</b> 3");
    // Frames run before counting, so that the first layout and whatever is built on first use stay
    // out of the count.
    app.runFrames(3);
    int allocations = 0;
    {
        // The counter lives in its own block around the ten frames, and its result is copied out
        // before the block ends. The check after it therefore cannot add allocations of its own.
        testing::AllocationCount count;
        app.runFrames(10);
        allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(LayoutGroupTest, MovesIntoAGroupAndANewScreenAreLaidOutInTheNextFrameOrAtOnceWhenForced) {
    // Matches the scale to the window's height. Later the window widens at the same height, so the
    // scale stays and the canvas itself gains the width.
    canvasObject->getComponent<CanvasScaler>()->setMatchWidthOrHeight(1);
    SceneObject* column = SceneObject::create("column", canvasObject);
    auto* rt = column->addComponent<RectTransform>();
    // Anchors at opposite corners with a size delta of zero make the column fill the canvas, so it
    // follows the canvas when that changes.
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 1});
    rt->setSizeDelta({0, 0});
    column->addComponent<VerticalLayoutGroup>()->setChildForceExpand(true, false);
    SceneObject* row = child("row", column, 0, 100);
    SceneObject* loose = child("loose", canvasObject, 0, 100);
    app.step();
    // Y runs upward, so the first row hangs from 1920 and starts at 1920 - 100 = 1820.
    EXPECT_EQ(rectOf(row), (Rect{0, 1820, 1080, 100}));

    // Nothing is marked by hand here: the change of parent alone has to bring on the layout. With
    // no spacing set, the second row starts at 1820 - 100 = 1720.
    loose->setParent(column, false);
    app.step();
    EXPECT_EQ(rectOf(loose), (Rect{0, 1720, 1080, 100})) << "a second row";

    // Wider at the same height: the canvas widens, and so do the rows, a frame later.
    app.platform().setWindowSize({1200, 1920});
    // Setting the window size moves nothing by itself; the canvas and its rows take it up in the
    // next step.
    EXPECT_EQ(rectOf(row).width, 1080);
    app.step();
    EXPECT_EQ(rectOf(row), (Rect{0, 1820, 1200, 100}));

    // No step follows: the forced update has to do the layout by itself. The top edge stays at
    // 1820, so the row now starts at 1820 - 300 = 1520.
    loose->getComponent<LayoutElement>()->setPreferredHeight(300);
    Canvas::forceUpdateCanvases();
    EXPECT_EQ(rectOf(loose), (Rect{0, 1520, 1200, 300}));
}

}  // namespace
}  // namespace engine
