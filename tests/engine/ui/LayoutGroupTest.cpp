#include "engine/ui/LayoutGroup.h"

#include <gtest/gtest.h>

#include "engine/ui/LayoutElement.h"
#include "engine/ui/Text.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class LayoutGroupTest : public ::testing::Test, public UiFixture {
protected:
    SceneObject* child(const char* name, SceneObject* parent, float prefW, float prefH, float flexW = -1) {
        SceneObject* o = SceneObject::create(name, parent);
        o->addComponent<RectTransform>();
        auto* e = o->addComponent<LayoutElement>();
        e->setPreferredWidth(prefW);
        e->setPreferredHeight(prefH);
        e->setFlexibleWidth(flexW);
        return o;
    }
    Rect rectOf(SceneObject* o) { return rectGeometry(*o->getComponent<RectTransform>()).screenBounds(); }
};

TEST_F(LayoutGroupTest, AHorizontalGroupPlacesChildrenWithPaddingSpacingAndFlexibleShares) {
    SceneObject* bar = panel("bar", {500, 500}, {600, 100});  // x 200..800, y 450..550
    auto* group = bar->addComponent<HorizontalLayoutGroup>();
    group->setPadding({10, 10, 5, 5});
    group->setSpacing(20);
    group->setChildForceExpand(false, true);
    SceneObject* a = child("a", bar, 100, 40);
    SceneObject* b = child("b", bar, 200, 40, 1);
    SceneObject* skipped = child("skipped", bar, 500, 500);
    skipped->getComponent<LayoutElement>()->setIgnoreLayout(true);
    SceneObject* hidden = child("hidden", bar, 500, 500);
    hidden->setActive(false);
    Canvas::forceUpdateCanvases();

    // 580 inside the padding, 320 asked: b takes the 260 left over.
    EXPECT_EQ(rectOf(a), (Rect{210, 455, 100, 90}));
    EXPECT_EQ(rectOf(b), (Rect{330, 455, 460, 90}));
    EXPECT_FLOAT_EQ(group->preferredSize(0), 10 + 100 + 20 + 200 + 10);
    EXPECT_FLOAT_EQ(group->preferredSize(1), 5 + 40 + 5);

    // Without flexible children the row is aligned inside the group.
    b->getComponent<LayoutElement>()->setFlexibleWidth(0);
    group->setChildAlignment(TextAnchor::MiddleRight);
    Canvas::forceUpdateCanvases();
    EXPECT_FLOAT_EQ(rectOf(b).xMax(), 790);
    EXPECT_FLOAT_EQ(rectOf(a).x, 790 - 200 - 20 - 100);
}

TEST_F(LayoutGroupTest, AVerticalListGrowsWithAFitterAndLabelsGiveTheirTextSize) {
    SceneObject* list = panel("list", {540, 1000}, {400, 10});
    auto* rt = list->getComponent<RectTransform>();
    rt->setPivot({0.5f, 1});
    auto* group = list->addComponent<VerticalLayoutGroup>();
    group->setSpacing(10);
    group->setChildForceExpand(true, false);
    list->addComponent<ContentSizeFitter>()->setVerticalFit(ContentSizeFitter::Fit::PreferredSize);
    for (int i = 0; i < 3; ++i) child("row", list, 0, 100);
    auto* label = SceneObject::create("label", list)->addComponent<Text>();
    label->setFontSize(40);
    label->setText("Daily missions");
    Canvas::forceUpdateCanvases();

    float labelHeight = Font::defaultFont()->lineHeight(40);
    EXPECT_NEAR(rt->sizeDelta().y, 3 * 100 + labelHeight + 3 * 10, 1e-3);
    Rect first = rectOf(list->child(0));
    EXPECT_FLOAT_EQ(first.yMax(), 1000);  // hangs from the top, which stays put
    EXPECT_FLOAT_EQ(first.width, 400);
    EXPECT_FLOAT_EQ(rectOf(list->child(1)).yMax(), 1000 - 110);
    EXPECT_NEAR(rectOf(list->child(3)).height, labelHeight, 1e-3);
}

}  // namespace
}  // namespace engine
