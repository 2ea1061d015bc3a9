#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gui/Gui.h"
#include "mantle/Static/AABBs.h"
#include "mantle/Types/Color32.h"

namespace Larkspan::Mantle {

// What the core library's debug overlays share on top of the engine's debug GUI: text, button and
// box styles, one scratch text every label reuses, the safe area and cut-outs in GUI coordinates,
// text fitted to the screen's width, the GUI scaled to a reference screen, tap detection, and
// boxes, outlines and lines drawn with the overlay material. GUI pass only (main thread).
class MeGUI {
public:
    static constexpr const char* OVERLAY_SHADER = "Duda Vizoz/Particles (Alpha Blended)";
    static constexpr int OVERLAY_RENDER_QUEUE = 4001;

    // Overwritten by every label just before it is drawn.
    static std::string& Scratch();

    // White text that overflows its rectangle, rich text on.
    static const engine::GuiStyle& TextStyle();
    // The skin's button and box styles with rich text on; the button overflows, the box sits
    // upper-left.
    static const engine::GuiStyle& ButtonStyle();
    static const engine::GuiStyle& BoxStyle();

    // The screen's safe area and cut-outs turned from bottom-up screen coordinates into top-down
    // GUI ones.
    static AABBs::Rect SafeArea();
    static std::vector<AABBs::Rect> Cutouts();

    // The uniform scale that makes the content fill that share of the screen's width (no style:
    // TextStyle).
    static engine::Vector2 CalcContentScale(std::string_view content, const engine::GuiStyle* style, float widthFill);
    // Scales the GUI so that the reference size fits the screen along its matching side; `screen`
    // becomes the screen in scaled units.
    static void NormalizeGUIScale(engine::Vector2 referenceSize, AABBs::Rect& screen);
    // One call per GUI event: true for the release that ends a press begun inside the rectangle
    // and made inside it too (that release is then used up).
    static bool IsTapped(const AABBs::Rect& pos);

    static void BeginGL(Color32 color, engine::GuiPrimitiveMode mode);
    static void BeginLineGL(Color32 color) { BeginGL(color, engine::GuiPrimitiveMode::LineStrip); }
    static void EndGL();
    static void DrawLine(engine::Vector2 from, engine::Vector2 to, Color32 color);
    // Nothing for an empty box; a clear colour skips its part.
    static void DrawOutline(const AABBs::Rect& box, Color32 color, float z = 0);
    static void DrawBox(const AABBs::Rect& box, Color32 fill, Color32 outline, float z = 0);

    static engine::Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
};

}  // namespace Larkspan::Mantle
