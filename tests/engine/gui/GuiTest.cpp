/*
 * Runs whole frames of a test application and checks what the GUI hands to its drawers and what it
 * keeps of their drawing. Input is queued first, either as platform pointer events or directly as
 * GUI events; a step then calls the drawers once for each event and once more for the repaint.
 * Drawers note what they see in local vectors, while drawn output is read afterwards from the last
 * frame and the Dear ImGui draw data. The GUI is shared static state, so each drawer is held by a
 * scoped connection that ends with its test.
 */
#include "engine/gui/Gui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Short names keep the expected lists readable; a value outside the enumeration gives "?" and so
// fails the comparison.
const char* typeName(GuiEventType type) {
    switch (type) {
        case GuiEventType::MouseDown: return "down";
        case GuiEventType::MouseUp: return "up";
        case GuiEventType::MouseDrag: return "drag";
        case GuiEventType::Repaint: return "repaint";
        case GuiEventType::Used: return "used";
    }
    return "?";
}

class GuiTest : public ::testing::Test {
protected:
    // The height of 800 is what the flipped coordinates below depend on: a pointer at y 790
    // becomes GUI y 800 - 790 = 10.
    void SetUp() override { Device::setScreen({.width = 400, .height = 800, .dpi = 320, .refreshRate = 60}); }

    // Records every event a drawer is handed, with its position in GUI coordinates.
    ScopedConnection recordEvents(std::vector<std::string>& into) {
        // The vector is captured by reference and must outlive the connection, so tests declare it
        // first. Coordinates are cut to whole numbers to make the text exact.
        return Gui::addDrawer([&into] {
            const Vector2 p = Gui::mousePosition();
            into.push_back(std::string(typeName(Gui::eventType())) + " " + std::to_string(static_cast<int>(p.x)) + "," +
                           std::to_string(static_cast<int>(p.y)));
        });
    }

    testing::TestApp app;
};

TEST_F(GuiTest, EveryPointerEventOfTheFrameComesBeforeTheRepaintInGuiCoordinates) {
    std::vector<std::string> seen;
    ScopedConnection drawer = recordEvents(seen);
    app.platform().queuePointer({PointerEvent::Phase::Move, 10, 790});  // not pressed: no event
    app.platform().queuePointer({PointerEvent::Phase::Down, 10, 790});
    // A move counts as a drag here because the pointer went down before it; the same phase above
    // gave nothing.
    app.platform().queuePointer({PointerEvent::Phase::Move, 20, 780});
    app.platform().queuePointer({PointerEvent::Phase::Up, 30, 770});
    app.step();
    EXPECT_THAT(seen, ElementsAre("down 10,10", "drag 20,20", "up 30,30", "repaint 30,30"))
        << "pointer events count from the bottom, the GUI from the top";

    seen.clear();
    // Events queued this way are already in GUI coordinates, so (5, 6) arrives unflipped.
    Gui::queueEvent(GuiEventType::MouseDown, {5, 6});
    app.step();
    EXPECT_THAT(seen, ElementsAre("down 5,6", "repaint 5,6"));
    seen.clear();
    app.step();
    EXPECT_THAT(seen, ElementsAre("repaint 0,0")) << "a quiet frame has only the repaint";
}

TEST_F(GuiTest, AUsedEventReachesLaterDrawersAsUsed) {
    std::vector<std::string> seen;
    // Registered first, so it has marked the event before the recorder sees it. Only the type
    // changes; the position stays, and the repaint is unaffected.
    ScopedConnection first = Gui::addDrawer([] {
        if (Gui::eventType() == GuiEventType::MouseUp) Gui::useEvent();
    });
    ScopedConnection second = recordEvents(seen);
    Gui::queueEvent(GuiEventType::MouseUp, {1, 2});
    app.step();
    EXPECT_THAT(seen, ElementsAre("used 1,2", "repaint 1,2"));
}

TEST_F(GuiTest, TheMatrixScalesDrawingAndMapsThePointerBackAndEachCallStartsFromIdentity) {
    std::vector<Vector2> pointer;
    std::vector<GuiMatrix> atStart;
    ScopedConnection drawer = Gui::addDrawer([&] {
        atStart.push_back(Gui::matrix());
        // Also holds in the second call, although the first one left the colour red: colour is
        // reset along with the matrix.
        EXPECT_EQ(Gui::color(), Color::white());
        // Maps p to 10 + 2 * (p - 10) on both axes; the pointer goes through the inverse.
        Gui::scaleAroundPivot({2, 2}, {10, 10});
        Gui::setColor(Color(1, 0, 0, 0.5f));
        pointer.push_back(Gui::mousePosition());
        GuiStyle style;
        style.textColor = Color(1, 1, 1, 1);
        Gui::label({10, 10, 50, 20}, "hello", style);
    });
    Gui::queueEvent(GuiEventType::MouseDown, {30, 50});
    app.step();

    ASSERT_EQ(atStart.size(), 2u);
    EXPECT_EQ(atStart[0], GuiMatrix::identity());
    EXPECT_EQ(atStart[1], GuiMatrix::identity()) << "reset before every call";
    EXPECT_FLOAT_EQ(pointer[0].x, 20);  // 10 + (30 - 10) / 2
    EXPECT_FLOAT_EQ(pointer[0].y, 30);
    const GuiFrame& frame = Gui::lastFrame();
    ASSERT_EQ(frame.labels.size(), 1u) << "only the repaint draws";
    const GuiLabel& label = frame.labels[0];
    EXPECT_EQ(label.text, "hello");
    EXPECT_EQ(label.rect, (GuiRect{10, 10, 100, 40})) << "scaled about (10, 10)";
    // Twice the default size of 13, as the font grows with the matrix.
    EXPECT_FLOAT_EQ(label.fontSize, 26);
    EXPECT_EQ(label.color, Color(1, 0, 0, 0.5f)) << "tinted by the GUI colour";
    EXPECT_EQ(Gui::matrix(), GuiMatrix::identity()) << "outside a pass";
}

TEST_F(GuiTest, PrimitivesAreRecordedAndReachTheDrawData) {
    GuiMaterial overlay{"Overlay", 4001};
    ScopedConnection drawer = Gui::addDrawer([&] {
        Gui::scaleAroundPivot({2, 2}, {0, 0});
        Gui::beginPrimitives(GuiPrimitiveMode::LineStrip, overlay);
        Gui::primitiveColor(Color::green());
        // Vertices pass through the matrix when recorded: (1, 2) becomes (2, 4). Depth is not
        // scaled, so 0.5 below stays 0.5, and a colour holds until the next one is set.
        Gui::vertex(1, 2);
        Gui::vertex(3, 4, 0.5f);
        Gui::primitiveColor(Color::red());
        Gui::vertex(5, 6);
        Gui::endPrimitives();
        Gui::beginPrimitives(GuiPrimitiveMode::Triangles, overlay);
        Gui::vertex(0, 0);
        Gui::vertex(10, 0);
        Gui::vertex(10, 10);
        // no end: dropped
    });
    Gui::queueEvent(GuiEventType::MouseDown, {1, 1});
    EXPECT_EQ(Gui::drawData(), nullptr) << "no pass yet";
    app.step();

    const GuiFrame& frame = Gui::lastFrame();
    ASSERT_EQ(frame.primitives.size(), 1u) << "the mouse event drew nothing, the open triangles were dropped";
    const GuiPrimitive& strip = frame.primitives[0];
    EXPECT_EQ(strip.renderQueue, 4001);
    EXPECT_EQ(strip.shader, "Overlay");
    EXPECT_THAT(strip.vertices, ElementsAre(Vector3(2, 4, 0), Vector3(6, 8, 0.5f), Vector3(10, 12, 0)));
    EXPECT_THAT(strip.colors, ElementsAre(Color::green(), Color::green(), Color::red()));
    const ImDrawData* data = Gui::drawData();
    ASSERT_NE(data, nullptr);
    // Only a lower bound, since the number of vertices a line becomes is the renderer's affair.
    EXPECT_GT(data->TotalVtxCount, 0);
    EXPECT_FLOAT_EQ(data->DisplaySize.x, 400);
}

TEST_F(GuiTest, WithoutDrawersNoPassRunsAndQueuedEventsAreDropped) {
    Gui::queueEvent(GuiEventType::MouseDown, {1, 1});
    app.runFrames(2);
    EXPECT_EQ(Gui::passCount(), 0);
    std::vector<std::string> seen;
    {
        ScopedConnection drawer = recordEvents(seen);
        app.step();
        EXPECT_EQ(Gui::drawerCount(), 1);
    }
    // The mouse event queued before any drawer existed is not delivered late.
    EXPECT_THAT(seen, ElementsAre("repaint 0,0"));
    app.step();
    // Still one: leaving the block disconnected the drawer, so this last frame ran no pass.
    EXPECT_EQ(Gui::passCount(), 1);
}

TEST_F(GuiTest, AFailingDrawerIsLoggedAndTheNextEventStillComes) {
    LogCapture log;
    std::vector<std::string> types;
    ScopedConnection drawer = Gui::addDrawer([&] {
        // Noted before the throw, so the failing call is in the list too.
        types.push_back(typeName(Gui::eventType()));
        if (Gui::eventType() == GuiEventType::MouseDown) throw std::runtime_error("boom");
    });
    Gui::queueEvent(GuiEventType::MouseDown, {1, 1});
    app.step();
    EXPECT_THAT(types, ElementsAre("down", "repaint"));
    EXPECT_TRUE(log.contains("Gui: a drawer failed: boom"));
}

TEST_F(GuiTest, TextIsMeasuredInTheStylesSizeAndAlignedInItsRectangle) {
    GuiStyle small;
    GuiStyle large;
    large.fontSize = 26;
    const Vector2 a = Gui::calcSize("perf", small);
    const Vector2 b = Gui::calcSize("perf", large);
    EXPECT_GT(a.x, 0);
    // 26 is twice the default font size, and measured text grows in proportion.
    EXPECT_FLOAT_EQ(b.x, 2 * a.x);
    EXPECT_FLOAT_EQ(b.y, 2 * a.y);

    GuiStyle centred;
    centred.alignment = TextAnchor::MiddleCenter;
    ScopedConnection drawer = Gui::addDrawer([&] { Gui::label({0, 0, 100, 100}, "perf", centred); });
    app.step();
    const ImDrawData* data = Gui::drawData();
    ASSERT_NE(data, nullptr);
    ASSERT_GT(data->CmdListsCount, 0);
    // The glyph quads sit around the rectangle's centre.
    float minX = 1e9f, maxX = -1e9f;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            // Collects the horizontal extent over all draw lists. With no vertices the start
            // values would give a middle of 0, which fails the check below.
            minX = std::min(minX, v.pos.x);
            maxX = std::max(maxX, v.pos.x);
        }
    // The rectangle spans 0 to 100, so its centre is 50; the tolerance leaves room for uneven
    // space around the glyphs.
    EXPECT_NEAR((minX + maxX) / 2, 50, 2);
    EXPECT_EQ(Gui::skin().button.alignment, TextAnchor::MiddleCenter);
}

}  // namespace
}  // namespace engine
