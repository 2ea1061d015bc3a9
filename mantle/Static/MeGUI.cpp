/*
 * Supplies debug overlays with cached styles, screen geometry, tap tests and simple shapes. One
 * state object, reached through S(), holds the scratch text, last press position, styles and
 * overlay material, and it has no locking. Shapes open a primitive batch with BeginGL, send their
 * vertices and close it with EndGL.
 */
#include "mantle/Static/MeGUI.h"

#include <memory>
#include <optional>

#include "engine/core/ProcessRegistry.h"
#include "engine/device/Device.h"
#include "mantle/Static/Colors.h"

namespace Larkspan::Mantle {

namespace {

struct MeGUIState {
    std::string Scratch = "fef";
    engine::Vector2 s_LastTapStart;
    std::optional<engine::GuiStyle> s_TextStyle;
    std::optional<engine::GuiStyle> s_ButtonStyle;
    std::optional<engine::GuiStyle> s_BoxStyle;
    std::optional<engine::GuiMaterial> s_OverlayMat;
};

MeGUIState& S() {
    static MeGUIState s;
    // Registered once, on the first call to S(). A reset empties the optionals, so a style
    // reference taken earlier no longer refers to a live object and must be fetched again.
    static engine::ResetOnTestReset reset{"Mantle.MeGUI", [] { s = MeGUIState{}; }};
    return s;
}

AABBs::Rect FromScreen(const engine::ScreenRect& r) { return {r.x, r.y, r.width, r.height}; }

float HalfScreenHeight() { return static_cast<float>(engine::Device::screen().height) * 0.5f; }

// Left and top edges count as inside, right and bottom ones do not: with x = 10 and width = 20, 10
// is in and 30 is out. Rectangles that merely touch share no point.
bool Inside(const AABBs::Rect& r, engine::Vector2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace

std::string& MeGUI::Scratch() { return S().Scratch; }

const engine::GuiStyle& MeGUI::TextStyle() {
    auto& style = S().s_TextStyle;
    if (!style) {
        style.emplace();
        style->textColor = ToColor(Colors::White);
        style->clipping = false;
        style->richText = true;
    }
    return *style;
}

const engine::GuiStyle& MeGUI::ButtonStyle() {
    auto& style = S().s_ButtonStyle;
    if (!style) {
        // Copies the skin's style on first use, so the edits below leave the skin alone and later
        // skin changes do not show here until a reset.
        style = engine::Gui::skin().button;
        style->clipping = false;
        style->richText = true;
    }
    return *style;
}

const engine::GuiStyle& MeGUI::BoxStyle() {
    auto& style = S().s_BoxStyle;
    if (!style) {
        style = engine::Gui::skin().box;
        style->alignment = engine::TextAnchor::UpperLeft;
        style->richText = true;
    }
    return *style;
}

AABBs::Rect MeGUI::SafeArea() { return AABBs::FlipY(FromScreen(engine::Device::safeArea()), HalfScreenHeight()); }

std::vector<AABBs::Rect> MeGUI::Cutouts() {
    std::vector<AABBs::Rect> out;
    const float half = HalfScreenHeight();
    for (const engine::ScreenRect& cutout : engine::Device::screen().cutouts)
        out.push_back(AABBs::FlipY(FromScreen(cutout), half));
    return out;
}

engine::Vector2 MeGUI::CalcContentScale(std::string_view content, const engine::GuiStyle* style, float widthFill) {
    const float measured = engine::Gui::calcSize(content, style ? *style : TextStyle()).x;
    // On a screen 1000 wide, widthFill 0.5 and a measured width of 250 give 1000 * 0.5 / 250 = 2.
    // Content without width keeps scale 1, avoiding a division by zero.
    const float s = measured > 0 ? static_cast<float>(engine::Device::screen().width) * widthFill / measured : 1.0f;
    return {s, s};
}

void MeGUI::NormalizeGUIScale(engine::Vector2 referenceSize, AABBs::Rect& screen) {
    const engine::ScreenInfo info = engine::Device::screen();
    const float w = static_cast<float>(info.width);
    const float h = static_cast<float>(info.height);
    const bool landscapeReference = referenceSize.x >= referenceSize.y;
    const bool portraitScreen = w < h;
    float scale = 1;
    // True when both orientations agree (a square counts as landscape); then widths are matched,
    // otherwise heights. Reference 1920x1080 on a 960x600 screen gives scale 0.5 and a 1920x1200
    // area; on 1080x2160 it gives scale 2 and 540x1080.
    if (landscapeReference != portraitScreen) {
        scale = referenceSize.x > 0 ? w / referenceSize.x : 1;
        screen = {0, 0, referenceSize.x, w > 0 ? referenceSize.x * h / w : 0};
    } else {
        scale = referenceSize.y > 0 ? h / referenceSize.y : 1;
        screen = {0, 0, h > 0 ? referenceSize.y * w / h : 0, referenceSize.y};
    }
    engine::GuiMatrix matrix;
    matrix.scale = {scale, scale};
    engine::Gui::setMatrix(matrix);
}

bool MeGUI::IsTapped(const AABBs::Rect& pos) {
    auto& s = S();
    switch (engine::Gui::eventType()) {
        case engine::GuiEventType::MouseDown:
            // One position serves all rectangles, and the press is not used up, so each rectangle
            // tested during this event just stores the same point again.
            s.s_LastTapStart = engine::Gui::mousePosition();
            return false;
        case engine::GuiEventType::MouseUp: {
            // A miss leaves the event and the stored press untouched, so a rectangle tested later
            // can still claim this release.
            if (!Inside(pos, s.s_LastTapStart) || !Inside(pos, engine::Gui::mousePosition())) return false;
            s.s_LastTapStart = {};
            engine::Gui::useEvent();
            return true;
        }
        default:
            return false;
    }
}

void MeGUI::BeginGL(Color32 color, engine::GuiPrimitiveMode mode) {
    auto& material = S().s_OverlayMat;
    if (!material) material = engine::GuiMaterial{OVERLAY_SHADER, OVERLAY_RENDER_QUEUE};
    engine::Gui::beginPrimitives(mode, *material);
    engine::Gui::primitiveColor(ToColor(color));
}

void MeGUI::EndGL() { engine::Gui::endPrimitives(); }

void MeGUI::DrawLine(engine::Vector2 from, engine::Vector2 to, Color32 color) {
    BeginLineGL(color);
    engine::Gui::vertex(from.x, from.y, 0);
    engine::Gui::vertex(to.x, to.y, 0);
    EndGL();
}

void MeGUI::DrawOutline(const AABBs::Rect& box, Color32 color, float z) {
    if (AABBs::ApproximatelyZero(box)) return;
    BeginLineGL(color);
    engine::Gui::vertex(box.x, box.y, z);
    engine::Gui::vertex(box.x, box.y + box.height, z);
    engine::Gui::vertex(box.x + box.width, box.y + box.height, z);
    engine::Gui::vertex(box.x + box.width, box.y, z);
    // A line strip does not close itself, so the first corner is sent again.
    engine::Gui::vertex(box.x, box.y, z);
    EndGL();
}

void MeGUI::DrawBox(const AABBs::Rect& box, Color32 fill, Color32 outline, float z) {
    if (AABBs::ApproximatelyZero(box)) return;
    if (!Colors::IsClear(fill)) {
        BeginGL(fill, engine::GuiPrimitiveMode::Triangles);
        const float x = box.x, y = box.y, w = box.width, h = box.height;
        // Two triangles share the diagonal from (x, y) to (x + w, y + h) and run the same way
        // round.
        engine::Gui::vertex(x, y, z);
        engine::Gui::vertex(x + w, y, z);
        engine::Gui::vertex(x + w, y + h, z);
        engine::Gui::vertex(x + w, y + h, z);
        engine::Gui::vertex(x, y + h, z);
        engine::Gui::vertex(x, y, z);
        EndGL();
    }
    if (!Colors::IsClear(outline)) DrawOutline(box, outline, z);
}

}  // namespace Larkspan::Mantle
