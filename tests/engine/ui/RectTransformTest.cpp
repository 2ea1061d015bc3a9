/*
 * Checks the arithmetic that ties a rectangle's anchors, pivot, anchored position and size delta
 * to its corners, its place in the parent and its place in the world. The first tests use a bare
 * transform with no scene, while those with scene objects create a TestApp first. Several share a
 * panel with a badge pinned to its corner, so one change to the panel can be followed down to what
 * sits in it. Another theme is notice of change: who is told, and how many times.
 */
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// Compares with a tolerance relative to the values, which suits the plain sums of the offset
// tests. A mismatch is reported with the case's name and the loop goes on.
void expectNear(Vector2 got, Vector2 want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
}

// A rectangle 200 x 100 centred 10 right of its anchor point, pivot at the middle: its corners
// sit at (-90, -50) and (110, 50).
TEST(RectTransform, OffsetsFollowFromPositionSizeAndPivotAndMoveOneCornerOnly) {
    // One offset is set per case, and position, size and both offsets are then checked, so a
    // setter that also shifts the opposite corner is caught.
    struct Case {
        std::string what;
        Vector2 pivot;
        bool setMin;  // else the upper-right offset is set
        Vector2 offset;
        Vector2 wantPosition, wantSize, wantMin, wantMax;
    };
    // In the first case the left edge moves from -90 to -50 while the right stays at 110: the
    // width is 160 and the middle pivot lands at (-50 + 110) / 2 = 30. With the pivot at the lower
    // left, the position is that corner itself, -50. With the pivot at the upper right it stays at
    // (110, 50), as that corner has not moved.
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
        // The pivot decides which position puts the corners in the same place: a middle pivot
        // needs (-90 + 100, -50 + 50) = (10, 0), an upper-right one (110, 50).
        rect.setPivot(c.pivot);
        rect.setSizeDelta({200, 100});
        // Places the corners at (-90, -50) and (110, 50) whatever the pivot.
        rect.setAnchoredPosition(Vector2{-90, -50} + Vector2::scale({200, 100}, c.pivot));
        // Confirms the common start first, so that a mismatch further down can be put on the
        // offset setter.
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
    // A fresh transform has a size delta of 100 x 100 and both anchors at one point, so the
    // parent's size does not enter.
    expectNear(rect.sizeIn({800, 600}), {100, 100}, "point anchors keep the size delta");
    // The anchors span the full width and half the height: 800 - 20 = 780 and 300 + 10 = 310.
    rect.setAnchorMin({0, 0.25f});
    rect.setAnchorMax({1, 0.75f});
    rect.setSizeDelta({-20, 10});
    expectNear(rect.sizeIn({800, 600}), {780, 310}, "stretched anchors");
}

TEST(RectTransform, RidesOnAUiObjectAndIsCopiedWithIt) {
    testing::TestApp app;
    SceneObject* panel = SceneObject::create("Panel");
    auto* rect = panel->addComponent<RectTransform>();
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(rect, nullptr);
    rect->setAnchoredPosition({12, -4});
    rect->setAnchorMax({1, 1});
    SceneObject* copy = SceneObject::instantiate(*panel);
    auto* copied = copy->getComponent<RectTransform>();
    ASSERT_NE(copied, nullptr);
    // The copy must have a component of its own. If the two shared one, the value checks below
    // would pass without anything having been copied.
    EXPECT_NE(copied, rect);
    EXPECT_EQ(copied->anchoredPosition(), (Vector2{12, -4}));
    EXPECT_EQ(copied->anchorMax(), (Vector2{1, 1}));
    // The copied component has to point at its new owner and not at the panel it was copied from.
    EXPECT_EQ(&copied->sceneObject(), copy);
}

// Uses an absolute tolerance. Rotation and scaling leave small remainders, and where zero is
// expected a tolerance relative to the value would refuse them.
void expectNear(Vector3 got, Vector3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3) << what;
}

// A 400 x 200 panel centred on the screen, and a 50 x 20 badge pinned 10 in from its top-right
// corner: the badge's pivot sits at (190, 90) in the panel's space.
struct Panel {
    // Members are initialised in the order they are declared, and the badge needs its parent to
    // exist, so the panel's object has to stay first.
    SceneObject* panelObject = SceneObject::create("Panel");
    RectTransform* panel = panelObject->addComponent<RectTransform>();
    SceneObject* badgeObject = SceneObject::create("Badge", panelObject);
    RectTransform* badge = badgeObject->addComponent<RectTransform>();
    Panel() {
        panel->setSizeDelta({400, 200});
        // With both anchors on the same point the size delta is the badge's actual size, and its
        // position is counted from the panel's top-right corner at (200, 100).
        badge->setAnchorMin({1, 1});
        badge->setAnchorMax({1, 1});
        badge->setPivot({1, 1});
        badge->setSizeDelta({50, 20});
        badge->setAnchoredPosition({-10, -10});
    }
};

TEST(RectTransform, TheAnchoredPositionDrivesTheLocalPositionAndFollowsDirectMoves) {
    testing::TestApp app;
    Device::setScreen({.width = 1000, .height = 800});
    Panel ui;
    // Nothing has placed the panel, so it sits at its anchor in the middle of the 1000 x 800
    // screen.
    expectNear(ui.panelObject->transform().localPosition(), {500, 400, 0}, "a root's parent is the screen");
    expectNear(ui.badgeObject->transform().localPosition(), {190, 90, 0}, "top-right corner, 10 in");
    // The badge's anchor lies at (200, 100) in the panel, so a local position of (100, 50) reads
    // back as (100 - 200, 50 - 100) = (-100, -50).
    ui.badgeObject->transform().setLocalPosition({100, 50, 3});
    expectNear(Vector3(ui.badge->anchoredPosition()), {-100, -50, 0}, "a direct move moves the anchored position");
    // Goes the other way. Only x and y follow from the anchored position, so the depth of 3 set
    // above has to survive.
    ui.badge->setAnchoredPosition({-10, -10});
    expectNear(ui.badgeObject->transform().localPosition(), {190, 90, 3}, "depth is left alone");
}

TEST(RectTransform, AParentChangingShapeMovesWhatIsPlacedInItAndTellsIt) {
    testing::TestApp app;
    Panel ui;
    SceneObject* barObject = SceneObject::create("Bar", ui.panelObject);
    auto* bar = barObject->addComponent<RectTransform>();
    bar->setAnchorMin({0, 0});
    bar->setAnchorMax({1, 0});
    bar->setPivot({0.5f, 0});
    bar->setSizeDelta({-20, 30});  // the panel's width less 10 on each side, 30 high, along the bottom
    auto* iconObject = SceneObject::create("Icon", barObject);
    auto* icon = iconObject->addComponent<RectTransform>();
    // Pins the icon to the bar's right end at half its height. It hangs two levels below the panel
    // and shows whether a change travels through the bar.
    icon->setAnchorMin({1, 0.5f});
    icon->setAnchorMax({1, 0.5f});
    int panelChanges = 0, badgeChanges = 0, iconChanges = 0;
    // Connected after the setup, so building the tree is not counted. The connections are declared
    // after the counters they refer to and are therefore destroyed before them.
    ScopedConnection a = ui.panel->changed().connect([&] { ++panelChanges; });
    ScopedConnection b = ui.badge->changed().connect([&] { ++badgeChanges; });
    ScopedConnection c = icon->changed().connect([&] { ++iconChanges; });

    // The panel's corner moves to (300, 150), and 10 in from there is (290, 140).
    ui.panel->setSizeDelta({600, 300});
    EXPECT_EQ(ui.badge->anchoredPosition(), (Vector2{-10, -10})) << "anchored positions are kept";
    expectNear(ui.badgeObject->transform().localPosition(), {290, 140, 0}, "the badge follows the corner");
    // The width follows the panel, 600 - 20 = 580, and with the pivot at the middle of the bottom
    // edge the rectangle runs from -290 to 290.
    EXPECT_EQ(bar->rect(), (Rect{-290, 0, 580, 30})) << "the stretched bar grows with the panel";
    expectNear(iconObject->transform().localPosition(), {290, 15, 0}, "and the icon rides its right end");
    EXPECT_EQ(panelChanges, 1);
    EXPECT_EQ(badgeChanges, 1);
    // Nothing was set on the icon: it hears of the change through the bar, and once, though both
    // width and height of the panel changed.
    EXPECT_EQ(iconChanges, 1);
    ui.panel->setSizeDelta({600, 300});
    EXPECT_EQ(panelChanges, 1) << "no change, no notice";
    // Notices go down the tree and not up: moving the badge tells the badge and leaves the panel's
    // count alone.
    ui.badge->setAnchoredPosition({-20, -20});
    EXPECT_EQ(badgeChanges, 2);
    EXPECT_EQ(panelChanges, 1);
}

TEST(RectTransform, ItsRectangleAndCornersComeInItsOwnAndInWorldSpace) {
    testing::TestApp app;
    Panel ui;
    EXPECT_EQ(ui.badge->rect(), (Rect{-50, -20, 50, 20})) << "pivot at the top-right corner";
    // The parent's rectangle is given around the parent's own pivot, in its middle, and not around
    // the badge.
    EXPECT_EQ(ui.badge->parentRect(), (Rect{-200, -100, 400, 200}));
    // Corners run clockwise from the lower left. Callers index into them, so the order is part of
    // the contract.
    auto local = ui.badge->localCorners();
    expectNear(local[0], {-50, -20, 0}, "lower-left");
    expectNear(local[1], {-50, 0, 0}, "upper-left");
    expectNear(local[2], {0, 0, 0}, "upper-right");
    expectNear(local[3], {0, -20, 0}, "lower-right");
    // Puts the panel's pivot on the origin, so that the world corners show the rotation and the
    // scale alone.
    ui.panelObject->transform().setLocalPosition({0, 0, 0});
    ui.panelObject->transform().setLocalScale({2, 2, 1});
    ui.panelObject->transform().setLocalRotation(Quaternion::euler(0, 0, 90));
    auto world = ui.badge->worldCorners();
    // (x, y) in the panel turns to (-y, x) and doubles.
    expectNear(world[2], {-180, 380, 0}, "the badge's pivot corner");
    // The lower-left corner is at (190 - 50, 90 - 20) = (140, 70) in the panel. Turned it is (-70,
    // 140), and doubled (-140, 280).
    expectNear(world[0], {-140, 280, 0}, "its opposite corner");
}

}  // namespace
}  // namespace engine
