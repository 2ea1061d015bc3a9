/*
 * Runs an immediate-mode GUI on top of Dear ImGui. Events collected between frames are replayed
 * once per frame, each to the whole set of drawers, followed by one repaint event in which labels
 * and primitives are really drawn. Drawing goes both to ImGui's foreground list and to a recorded
 * frame that can be read back afterwards. Everything but the closing listeners lives in a single
 * state object that a test reset replaces.
 */
#include "engine/gui/Gui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <exception>
#include <optional>
#include <utility>

#include "engine/core/ProcessRegistry.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/Time.h"

namespace engine {

namespace {

// Dear ImGui's built-in font is drawn at this size; other sizes scale it.
constexpr float kFontPixels = 13.0f;

GuiSkin defaultSkin() {
    GuiSkin skin;
    skin.label.textColor = Color(0.9f, 0.9f, 0.9f, 1);
    skin.label.clipping = false;
    skin.button.textColor = Color(0.9f, 0.9f, 0.9f, 1);
    skin.button.background = Color(0.25f, 0.25f, 0.25f, 0.9f);
    skin.button.alignment = TextAnchor::MiddleCenter;
    skin.box.textColor = Color(0.9f, 0.9f, 0.9f, 1);
    skin.box.background = Color(0.1f, 0.1f, 0.1f, 0.6f);
    skin.box.alignment = TextAnchor::UpperCenter;
    return skin;
}

// The matrix, color and open primitive belong to one dispatch and start afresh with the next;
// building is filled during a pass and becomes last when it ends. The context stays null until
// text is measured or a pass needs it.
struct GuiState {
    Signal<> drawers;
    // Scoped, so replacing the state also detaches its pointer listener.
    ScopedConnection pointer;
    bool pointerDown = false;
    std::vector<GuiEvent> queued;
    std::vector<GuiEvent> fromPlatform;

    bool inPass = false;
    GuiEvent current;
    GuiMatrix matrix;
    Color color = Color::white();
    GuiFrame building;
    GuiFrame last;
    // Has a value only between beginPrimitives and endPrimitives of a repaint.
    std::optional<GuiPrimitive> open;
    Color primitiveColor = Color::white();
    int passes = 0;

    GuiSkin skin = defaultSkin();
    ImGuiContext* context = nullptr;

    GuiState() = default;
    GuiState(const GuiState&) = delete;
    GuiState& operator=(const GuiState&) = delete;
    ~GuiState();
};

// Outlives every state, the one destroyed at exit included.
Signal<>& closingListeners() {
    // Never deleted, and not part of the state, so a test reset leaves the listeners connected.
    static auto* listeners = new Signal<>();
    return *listeners;
}

// Listeners run while the context is still alive and current, so they can release what they
// attached to it. A state that never made a context tells them nothing.
GuiState::~GuiState() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    closingListeners().emit();
    ImGui::DestroyContext(context);
}

std::unique_ptr<GuiState>& statePtr() {
    static std::unique_ptr<GuiState> s = std::make_unique<GuiState>();
    // Assigning a new state destroys the old one, so a reference taken from state() must not be
    // kept across a reset.
    static ResetOnTestReset reset{"engine.Gui", [] { s = std::make_unique<GuiState>(); }};
    return s;
}

GuiState& state() { return *statePtr(); }

// Makes the context on first use and selects it on every call, since ImGui works on whichever
// context is current.
ImGuiContext* context() {
    GuiState& s = state();
    if (!s.context) {
        s.context = ImGui::CreateContext();
        // CreateContext leaves an already current context selected, so GetIO needs this switch to
        // reach the new one.
        ImGui::SetCurrentContext(s.context);
        ImGuiIO& io = ImGui::GetIO();
        // Null names keep ImGui from writing its settings and log files.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        // Headless nobody uploads the font texture; building the atlas is all a frame needs.
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Building the atlas adds the built-in font when there is none, which is why font() can
        // take the first entry.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ImGui::SetCurrentContext(s.context);
    return s.context;
}

ImFont* font() {
    context();
    return ImGui::GetIO().Fonts->Fonts[0];
}

ImU32 toImColor(Color c) {
    const Color32 b = Color32::from(c);
    return IM_COL32(b.r, b.g, b.b, b.a);
}

bool repainting() {
    const GuiState& s = state();
    return s.inPass && s.current.type == GuiEventType::Repaint;
}

// Only stores events for the next pass. On a screen 1920 high, y = 1900 from below becomes 20 from
// the top. Moves count as drags, so those without a press are left out.
void onPointer(const PointerEvent& event) {
    GuiState& s = state();
    // Pointer events count from the lower-left corner, the GUI from the top-left one.
    const Vector2 at(event.x, static_cast<float>(Device::screen().height) - event.y);
    switch (event.phase) {
        case PointerEvent::Phase::Down:
            s.pointerDown = true;
            s.fromPlatform.push_back({GuiEventType::MouseDown, at});
            break;
        case PointerEvent::Phase::Move:
            if (s.pointerDown) s.fromPlatform.push_back({GuiEventType::MouseDrag, at});
            break;
        case PointerEvent::Phase::Up:
            s.pointerDown = false;
            s.fromPlatform.push_back({GuiEventType::MouseUp, at});
            break;
    }
}

// Runs all drawers for one event. They share s.current, so an event one drawer uses reads as Used
// to those after it. A throwing drawer ends the round for this event, but the pass goes on with
// the next.
void dispatch(const GuiEvent& event) {
    GuiState& s = state();
    s.current = event;
    s.matrix = GuiMatrix::identity();
    s.color = Color::white();
    s.open.reset();
    try {
        s.drawers.emit();
    } catch (const std::exception& e) {
        Log::error(std::string("Gui: a drawer failed: ") + e.what());
    } catch (...) {
        Log::error("Gui: a drawer failed");
    }
    // Drops a primitive that a drawer began and did not end.
    s.open.reset();
}

// Needs anchors numbered row by row from 0, so that 4 means column 1, row 1. The free space is
// shared by halves: text 40 wide in a rectangle at x = 10, width 100, starts at 10, 40 or 70.
Vector2 alignedOrigin(const GuiRect& rect, Vector2 size, TextAnchor anchor) {
    const int column = static_cast<int>(anchor) % 3;
    const int row = static_cast<int>(anchor) / 3;
    const float x = rect.x + (rect.width - size.x) * 0.5f * static_cast<float>(column);
    const float y = rect.y + (rect.height - size.y) * 0.5f * static_cast<float>(row);
    return {x, y};
}

// Each line or triangle takes the color of its first vertex, and z plays no part. Leftover
// vertices are ignored: five in Lines mode give two lines, seven in Triangles mode two triangles.
void drawPrimitive(const GuiPrimitive& p) {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const auto& v = p.vertices;
    auto at = [&](size_t i) { return ImVec2(v[i].x, v[i].y); };
    switch (p.mode) {
        case GuiPrimitiveMode::LineStrip:
            for (size_t i = 1; i < v.size(); ++i) list->AddLine(at(i - 1), at(i), toImColor(p.colors[i - 1]));
            break;
        case GuiPrimitiveMode::Lines:
            for (size_t i = 1; i < v.size(); i += 2) list->AddLine(at(i - 1), at(i), toImColor(p.colors[i - 1]));
            break;
        case GuiPrimitiveMode::Triangles:
            for (size_t i = 2; i < v.size(); i += 3)
                list->AddTriangleFilled(at(i - 2), at(i - 1), at(i), toImColor(p.colors[i - 2]));
            break;
    }
}

// Drawing, after the UI's layout: the pass hands its drawers the frame's events and the repaint.
const FrameSystem s_Pass{FramePoint::Draw, "Gui.runPass", [] { Gui::runPass(); }};

}  // namespace

// With scale 2 and offset 10, screen position 50 comes back as 20. An axis scaled to 0 has no
// inverse and gives 0.
Vector2 GuiMatrix::inverse(Vector2 p) const {
    auto undo = [](float value, float s, float o) { return s == 0 ? 0.0f : (value - o) / s; };
    return {undo(p.x, scale.x, offset.x), undo(p.y, scale.y, offset.y)};
}

// Applies the new scale after the existing matrix, so the pivot is in screen coordinates and stays
// put. Doubling around 100 from identity gives offset -100: 100 stays 100 and 110 becomes 120.
GuiMatrix GuiMatrix::scaledAround(Vector2 by, Vector2 pivot) const {
    GuiMatrix out;
    out.scale = {by.x * scale.x, by.y * scale.y};
    out.offset = {pivot.x + by.x * (offset.x - pivot.x), pivot.y + by.y * (offset.y - pivot.y)};
    return out;
}

std::vector<std::string> GuiFrame::texts() const {
    std::vector<std::string> out;
    out.reserve(labels.size());
    for (const GuiLabel& l : labels) out.push_back(l.text);
    return out;
}

Connection Gui::addDrawer(std::function<void()> drawer) {
    GuiState& s = state();
    // The first drawer attaches the pointer listener, and so does the first one after a test
    // reset.
    if (!s.pointer.connected()) s.pointer = Application::addPointerListener(onPointer);
    return s.drawers.connect(std::move(drawer));
}

int Gui::drawerCount() { return static_cast<int>(state().drawers.size()); }

const GuiEvent& Gui::currentEvent() { return state().current; }

// Undoes the matrix set at the moment of the call, so a drawer can compare the result with its own
// untransformed rectangles.
Vector2 Gui::mousePosition() {
    const GuiState& s = state();
    return s.matrix.inverse(s.current.screenPosition);
}

void Gui::useEvent() {
    GuiState& s = state();
    // A repaint cannot be used up, as that would stop the remaining drawers from drawing.
    if (s.inPass && s.current.type != GuiEventType::Repaint) s.current.type = GuiEventType::Used;
}

const GuiMatrix& Gui::matrix() { return state().matrix; }
void Gui::setMatrix(const GuiMatrix& matrix) { state().matrix = matrix; }
void Gui::scaleAroundPivot(Vector2 scale, Vector2 pivot) { state().matrix = state().matrix.scaledAround(scale, pivot); }
Color Gui::color() { return state().color; }
void Gui::setColor(Color color) { state().color = color; }

const GuiSkin& Gui::skin() { return state().skin; }

// Works outside a pass too, because font() makes the context. The text is not wrapped, and the
// matrix scale is not included.
Vector2 Gui::calcSize(std::string_view text, const GuiStyle& style) {
    const float size = style.fontSize > 0 ? style.fontSize : kFontPixels;
    const ImVec2 measured = font()->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
    return {measured.x, measured.y};
}

// Draws only in a repaint. The font follows the vertical scale alone: the default 13 pixels at
// scale.y = 2 become 26, whatever scale.x is.
void Gui::label(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
    if (!repainting()) return;
    GuiState& s = state();
    const Vector2 min = s.matrix.apply({rect.x, rect.y});
    const Vector2 max = s.matrix.apply({rect.x + rect.width, rect.y + rect.height});
    const GuiRect onScreen{min.x, min.y, max.x - min.x, max.y - min.y};
    const float fontSize = (style.fontSize > 0 ? style.fontSize : kFontPixels) * s.matrix.scale.y;
    const Color tint = style.textColor * s.color;

    ImDrawList* list = ImGui::GetForegroundDrawList();
    if (style.background.a > 0)
        list->AddRectFilled(ImVec2(min.x, min.y), ImVec2(max.x, max.y), toImColor(style.background * s.color));
    ImFont* f = font();
    const ImVec2 measured = f->CalcTextSizeA(fontSize, FLT_MAX, 0, text.data(), text.data() + text.size());
    const Vector2 origin = alignedOrigin(onScreen, {measured.x, measured.y}, style.alignment);
    const ImVec4 clip(min.x, min.y, max.x, max.y);
    list->AddText(f, fontSize, ImVec2(origin.x, origin.y), toImColor(tint), text.data(), text.data() + text.size(), 0,
                  style.clipping ? &clip : nullptr);
    // Recorded as drawn, with the matrix and tint already applied.
    s.building.labels.push_back({onScreen, std::string(text), tint, style.alignment, fontSize});
}

void Gui::beginPrimitives(GuiPrimitiveMode mode, const GuiMaterial& material) {
    GuiState& s = state();
    // Beginning again discards an unfinished primitive. Outside a repaint nothing is opened, which
    // turns vertex and endPrimitives into no-ops.
    s.open.reset();
    if (!repainting()) return;
    s.open = GuiPrimitive{mode, material.shader, material.renderQueue, {}, {}};
    s.primitiveColor = Color::white();
}

void Gui::primitiveColor(Color color) { state().primitiveColor = color; }

// The matrix and both colors are applied now, so changing them between vertices affects only the
// later ones.
void Gui::vertex(float x, float y, float z) {
    GuiState& s = state();
    if (!s.open) return;
    const Vector2 p = s.matrix.apply({x, y});
    s.open->vertices.emplace_back(p.x, p.y, z);
    s.open->colors.push_back(s.primitiveColor * s.color);
}

void Gui::endPrimitives() {
    GuiState& s = state();
    if (!s.open) return;
    drawPrimitive(*s.open);
    s.building.primitives.push_back(std::move(*s.open));
    s.open.reset();
}

void Gui::queueEvent(GuiEventType type, Vector2 screenPosition) {
    state().queued.push_back({type, screenPosition});
}

const GuiFrame& Gui::lastFrame() { return state().last; }

const ImDrawData* Gui::drawData() {
    GuiState& s = state();
    // ImGui has draw data only once a pass has rendered.
    if (!s.context || s.passes == 0) return nullptr;
    ImGui::SetCurrentContext(s.context);
    return ImGui::GetDrawData();
}

int Gui::passCount() { return state().passes; }

Connection Gui::addClosingListener(std::function<void()> listener) { return closingListeners().connect(std::move(listener)); }

// Scripted events go before those of the platform. Without drawers both are thrown away, and the
// last frame and pass count stay as they were.
void Gui::runPass() {
    GuiState& s = state();
    // Taking the list first leaves an event queued by a drawer for the next pass.
    std::vector<GuiEvent> events = std::exchange(s.queued, {});
    for (GuiEvent& e : s.fromPlatform) events.push_back(e);
    s.fromPlatform.clear();
    if (s.drawers.empty()) return;

    context();
    ImGuiIO& io = ImGui::GetIO();
    const ScreenInfo screen = Device::screen();
    io.DisplaySize = ImVec2(static_cast<float>(std::max(screen.width, 0)), static_cast<float>(std::max(screen.height, 0)));
    // ImGui requires a time step above zero, even when the clock has not moved.
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
    if (!events.empty()) {
        io.MousePos = ImVec2(events.back().screenPosition.x, events.back().screenPosition.y);
        // This is the state after all events, so a press and release within one frame read as up.
        io.MouseDown[0] = s.pointerDown;
    }
    // Must come before the drawers run, since they add to this frame's draw list, which Render
    // closes below.
    ImGui::NewFrame();

    s.inPass = true;
    s.building = GuiFrame{};
    for (const GuiEvent& e : events) dispatch(e);
    // The repaint goes last, so that it shows what the events changed. Without events its position
    // is (0, 0).
    dispatch({GuiEventType::Repaint, events.empty() ? Vector2() : events.back().screenPosition});
    s.inPass = false;
    // Published after the drawers finish, so lastFrame() called inside one still gives the
    // previous frame.
    s.last = std::move(s.building);
    s.building = GuiFrame{};
    s.matrix = GuiMatrix::identity();
    s.color = Color::white();

    ImGui::Render();
    ++s.passes;
}

}  // namespace engine
