/*
 * Runs the GUI helpers inside simulated frames and checks the matrix, the tap answers and the
 * primitives that were drawn. A test queues input events, adds a drawer and steps the app, which
 * calls the drawer once for each GUI event of the frame. Screen size, safe area and cutouts come
 * from the shared device state, so tests set them before they draw or measure. Taps, scaling and
 * rectangles use coordinates that grow downwards from the top left.
 */
#include "mantle/Static/MeGUI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/testing/TestApp.h"
#include "mantle/Static/Colors.h"

namespace Larkspan::Mantle {
namespace {

using engine::Gui;
using engine::GuiEventType;
using ::testing::ElementsAre;

// Runs `draw` in every GUI event of one frame.
class MeGUITest : public ::testing::Test {
protected:
    // Puts back a portrait screen before each test, since several tests change the shared device
    // screen. The app is a member and so exists by the time this runs.
    void SetUp() override { engine::Device::setScreen({.width = 1080, .height = 1920}); }
    void Frame(const std::function<void()>& draw) {
        // The connection lives until this function returns, so the drawer is gone before the
        // caller's captured locals are.
        engine::ScopedConnection drawer = Gui::addDrawer(draw);
        app.step();
    }
    engine::testing::TestApp app;
};

TEST_F(MeGUITest, TheGuiIsScaledToTheReferenceAlongTheMatchingSide) {
    struct Case {
        int width, height;
        engine::Vector2 reference;
        float scale;
        AABBs::Rect screen;
    };
    // The first case scales by width, 1080 / 362, or about 2.98. A landscape screen with a
    // portrait reference scales by height, 1080 / 643, or about 1.68. With a landscape reference
    // it is width again, 1920 / 640 = 3. The side that was matched keeps its reference length and
    // the other follows the screen's shape, so the second screen is about 1143 units wide.
    const Case cases[] = {
        {1080, 1920, {362, 643}, 1080.0f / 362, {0, 0, 362, 362.0f * 1920 / 1080}},
        {1920, 1080, {362, 643}, 1080.0f / 643, {0, 0, 643.0f * 1920 / 1080, 643}},
        {1920, 1080, {640, 360}, 1920.0f / 640, {0, 0, 640, 360}},
    };
    for (const Case& c : cases) {
        engine::Device::setScreen({.width = c.width, .height = c.height});
        AABBs::Rect screen;
        Frame([&] {
            // The matrix is checked inside the drawer, straight after the call that changes it,
            // while the rectangle is carried out and checked after the frame.
            MeGUI::NormalizeGUIScale(c.reference, screen);
            EXPECT_FLOAT_EQ(Gui::matrix().scale.x, c.scale) << c.width << "x" << c.height;
            EXPECT_FLOAT_EQ(Gui::matrix().scale.y, c.scale);
        });
        EXPECT_FLOAT_EQ(screen.width, c.screen.width);
        EXPECT_FLOAT_EQ(screen.height, c.screen.height);
    }
}

TEST_F(MeGUITest, ATapIsAPressAndAReleaseBothInsideAndItsReleaseIsUsedUp) {
    const AABBs::Rect button{10, 10, 100, 50};
    struct Case {
        const char* name;
        engine::Vector2 press, release;
        bool tapped;
    };
    // The button covers x from 10 up to 110 and y from 10 up to 60, with the far edges left out. A
    // release at x = 110 or at y = 60 is therefore outside.
    const Case cases[] = {{"inside", {20, 20}, {100, 50}, true},
                          {"released outside", {20, 20}, {110, 20}, false},
                          {"pressed outside", {5, 20}, {20, 20}, false},
                          {"on the far edge", {20, 20}, {20, 60}, false}};
    for (const Case& c : cases) {
        std::vector<bool> answers;
        std::vector<GuiEventType> later;
        engine::ScopedConnection second;
        Gui::queueEvent(GuiEventType::MouseDown, c.press);
        Gui::queueEvent(GuiEventType::MouseUp, c.release);
        // This drawer is added before the second one and sees the events first. If the release
        // counts as a tap, the second drawer finds the event already used.
        engine::ScopedConnection first = Gui::addDrawer([&] { answers.push_back(MeGUI::IsTapped(button)); });
        second = Gui::addDrawer([&] { later.push_back(Gui::eventType()); });
        app.step();
        // One answer comes from the press, one from the release and one from a further event of
        // the frame. The release is the single event that can answer true, and it has index 1 in
        // both lists.
        EXPECT_THAT(answers, ElementsAre(false, c.tapped, false)) << c.name;
        EXPECT_EQ(later.at(1), c.tapped ? GuiEventType::Used : GuiEventType::MouseUp) << c.name;
    }
}

TEST_F(MeGUITest, TapsAreJudgedInTheScaledCoordinates) {
    Gui::queueEvent(GuiEventType::MouseDown, {60, 60});
    Gui::queueEvent(GuiEventType::MouseUp, {70, 70});
    std::vector<bool> answers;
    Frame([&] {
        // The scale has to be set before the tap is judged. The press at 60 becomes 20 and the
        // release at 70 becomes about 23.3, both within 10 to 30. Unscaled, both points would miss
        // the rectangle.
        Gui::scaleAroundPivot({3, 3}, {0, 0});
        answers.push_back(MeGUI::IsTapped({10, 10, 20, 20}));  // (30..90) on the screen
    });
    EXPECT_THAT(answers, ElementsAre(false, true, false));
}

TEST_F(MeGUITest, BoxesDrawTheirFillAndOutlineWithTheOverlayMaterial) {
    Frame([] {
        MeGUI::DrawBox({0, 0, 0, 0}, Colors::Background, Colors::White);
        MeGUI::DrawBox({1, 2, 10, 20}, Colors::Clear, Colors::Green, 0.5f);
        MeGUI::DrawBox({0, 0, 4, 4}, Colors::Background, Colors::None);
    });
    const auto& drawn = Gui::lastFrame().primitives;
    // Three boxes give two primitives. The first is the outline of the second box, whose fill is
    // clear, and the second is the fill of the third box, which has no outline colour.
    ASSERT_EQ(drawn.size(), 2u) << "nothing for the empty box; the clear fill and the missing outline are skipped";
    const auto& outline = drawn[0];
    EXPECT_EQ(outline.mode, engine::GuiPrimitiveMode::LineStrip);
    EXPECT_EQ(outline.shader, MeGUI::OVERLAY_SHADER);
    EXPECT_EQ(outline.renderQueue, 4001);
    // The strip needs a fifth point equal to the first to close the outline. The far corner is at
    // x = 1 + 10 and y = 2 + 20, and the last argument of DrawBox becomes the z of these points.
    EXPECT_THAT(outline.vertices, ElementsAre(engine::Vector3(1, 2, 0.5f), engine::Vector3(1, 22, 0.5f),
                                              engine::Vector3(11, 22, 0.5f), engine::Vector3(11, 2, 0.5f),
                                              engine::Vector3(1, 2, 0.5f)));
    EXPECT_EQ(outline.colors[0], engine::Color(0, 1, 0, 1));
    const auto& fill = drawn[1];
    EXPECT_EQ(fill.mode, engine::GuiPrimitiveMode::Triangles);
    // The fill is two triangles of three points. Its z is 0 because the call left the depth out.
    EXPECT_EQ(fill.vertices.size(), 6u);
    EXPECT_EQ(fill.vertices[2], engine::Vector3(4, 4, 0));
    EXPECT_FLOAT_EQ(fill.colors[0].a, 219.0f / 255);
}

TEST_F(MeGUITest, TheSafeAreaAndCutoutsAreInTopDownCoordinates) {
    // The device rectangles count y from the bottom, so the result is height - y - rect height.
    // For the safe area that is 2400 - 80 - 2240 = 80, and for the cutout 2400 - 2320 - 80 = 0.
    engine::Device::setScreen({.width = 1080, .height = 2400, .safeArea = engine::ScreenRect{0, 80, 1080, 2240},
                               .cutouts = {engine::ScreenRect{490, 2320, 100, 80}}});
    EXPECT_EQ(MeGUI::SafeArea(), (AABBs::Rect{0, 80, 1080, 2240}));
    EXPECT_THAT(MeGUI::Cutouts(), ElementsAre(AABBs::Rect{490, 0, 100, 80})) << "the notch is at the top";
    // The first safe area had equal margins above and below, so a missing flip would not show
    // there. Here the margin is at one end, and y must change from 0 to 2400 - 2300 = 100.
    engine::Device::setScreen({.width = 1080, .height = 2400, .safeArea = engine::ScreenRect{0, 0, 1080, 2300}});
    EXPECT_EQ(MeGUI::SafeArea(), (AABBs::Rect{0, 100, 1080, 2300})) << "clear of a notch at the top";
}

TEST_F(MeGUITest, TextFitsAShareOfTheScreenWidthAndTheStylesAreShared) {
    const engine::GuiStyle& text = MeGUI::TextStyle();
    EXPECT_EQ(text.textColor, engine::Color::white());
    EXPECT_FALSE(text.clipping);
    EXPECT_TRUE(text.richText);
    // Comparing addresses proves that the same style object is handed out again. A change made to
    // it would reach its other users.
    EXPECT_EQ(&text, &MeGUI::TextStyle()) << "made once";
    EXPECT_FALSE(MeGUI::ButtonStyle().clipping);
    EXPECT_TRUE(MeGUI::ButtonStyle().richText);
    EXPECT_EQ(MeGUI::BoxStyle().alignment, engine::TextAnchor::UpperLeft);
    EXPECT_EQ(MeGUI::Scratch(), "fef");

    const float measured = Gui::calcSize("System Used Memory: max=1.0", text).x;
    // The text should fill 85% of the width, 1080 * 0.85 = 918 pixels, so a text measured at 459
    // would get a scale of 2. The null style measures like TextStyle(), and y takes the same
    // factor to keep the letters in proportion.
    const engine::Vector2 scale = MeGUI::CalcContentScale("System Used Memory: max=1.0", nullptr, 0.85f);
    EXPECT_FLOAT_EQ(scale.x, 1080 * 0.85f / measured);
    EXPECT_FLOAT_EQ(scale.y, scale.x);
}

}  // namespace
}  // namespace Larkspan::Mantle
