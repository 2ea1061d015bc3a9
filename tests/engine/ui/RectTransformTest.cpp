#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

void expectNear(Vector2 got, Vector2 want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
}

// A rectangle 200 x 100 centred 10 right of its anchor point, pivot at the middle: its corners
// sit at (-90, -50) and (110, 50).
TEST(RectTransform, OffsetsFollowFromPositionSizeAndPivotAndMoveOneCornerOnly) {
    struct Case {
        std::string what;
        Vector2 pivot;
        bool setMin;  // else the upper-right offset is set
        Vector2 offset;
        Vector2 wantPosition, wantSize, wantMin, wantMax;
    };
    const Case cases[] = {
        {"left edge in, middle pivot", {0.5f, 0.5f}, true, {-50, -50}, {30, 0}, {160, 100}, {-50, -50}, {110, 50}},
        {"bottom edge down, middle pivot", {0.5f, 0.5f}, true, {-90, -70}, {10, -10}, {200, 120}, {-90, -70}, {110, 50}},
        {"right edge out, middle pivot", {0.5f, 0.5f}, false, {150, 50}, {30, 0}, {240, 100}, {-90, -50}, {150, 50}},
        {"top edge down, lower-left pivot", {0, 0}, false, {110, 20}, {-90, -50}, {200, 70}, {-90, -50}, {110, 20}},
        {"left edge in, lower-left pivot", {0, 0}, true, {-50, -50}, {-50, -50}, {160, 100}, {-50, -50}, {110, 50}},
        {"left edge in, upper-right pivot", {1, 1}, true, {-50, -50}, {110, 50}, {160, 100}, {-50, -50}, {110, 50}},
    };
    for (const auto& c : cases) {
        RectTransform rect;
        rect.setPivot(c.pivot);
        rect.setSizeDelta({200, 100});
        // Places the corners at (-90, -50) and (110, 50) whatever the pivot.
        rect.setAnchoredPosition(Vector2{-90, -50} + Vector2::scale({200, 100}, c.pivot));
        expectNear(rect.offsetMin(), {-90, -50}, c.what + ": start min");
        expectNear(rect.offsetMax(), {110, 50}, c.what + ": start max");
        if (c.setMin)
            rect.setOffsetMin(c.offset);
        else
            rect.setOffsetMax(c.offset);
        expectNear(rect.anchoredPosition(), c.wantPosition, c.what + ": position");
        expectNear(rect.sizeDelta(), c.wantSize, c.what + ": size");
        expectNear(rect.offsetMin(), c.wantMin, c.what + ": min");
        expectNear(rect.offsetMax(), c.wantMax, c.what + ": max");
    }
}

TEST(RectTransform, SizeInAParentAddsTheAnchorSpanToTheSizeDelta) {
    RectTransform rect;
    expectNear(rect.sizeIn({800, 600}), {100, 100}, "point anchors keep the size delta");
    rect.setAnchorMin({0, 0.25f});
    rect.setAnchorMax({1, 0.75f});
    rect.setSizeDelta({-20, 10});
    expectNear(rect.sizeIn({800, 600}), {780, 310}, "stretched anchors");
}

TEST(RectTransform, RidesOnAUiObjectAndIsCopiedWithIt) {
    testing::TestApp app;
    SceneObject* panel = SceneObject::create("Panel");
    auto* rect = panel->addComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    rect->setAnchoredPosition({12, -4});
    rect->setAnchorMax({1, 1});
    SceneObject* copy = SceneObject::instantiate(*panel);
    auto* copied = copy->getComponent<RectTransform>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, rect);
    EXPECT_EQ(copied->anchoredPosition(), (Vector2{12, -4}));
    EXPECT_EQ(copied->anchorMax(), (Vector2{1, 1}));
    EXPECT_EQ(&copied->sceneObject(), copy);
}

}  // namespace
}  // namespace engine
