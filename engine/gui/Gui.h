#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/event/Signal.h"

struct ImDrawData;

namespace engine {

// A rectangle in GUI coordinates: pixels from the top-left corner of the screen, y downwards.
struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
    // The minimum edges inclusive, the maximum ones exclusive.
    bool contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const GuiRect&, const GuiRect&) = default;
};

enum class GuiEventType { MouseDown, MouseUp, MouseDrag, Repaint, Used };

// The event the GUI pass is handing out. Mouse events carry where the pointer was, in screen
// GUI coordinates; Gui::mousePosition() gives it in the coordinates of the current GUI matrix.
struct GuiEvent {
    GuiEventType type = GuiEventType::Repaint;
    Vector2 screenPosition;
};

// Uniform or not, a scale and an offset: p' = scale * p + offset (GUI coordinates to screen ones).
struct GuiMatrix {
    Vector2 scale = Vector2::one();
    Vector2 offset;

    static GuiMatrix identity() { return {}; }
    Vector2 apply(Vector2 p) const { return {scale.x * p.x + offset.x, scale.y * p.y + offset.y}; }
    // The point this matrix maps onto `p` (a zero scale maps everything onto its offset).
    Vector2 inverse(Vector2 p) const;
    // This matrix followed by a scale about `pivot` (in screen coordinates).
    GuiMatrix scaledAround(Vector2 by, Vector2 pivot) const;
    friend bool operator==(const GuiMatrix&, const GuiMatrix&) = default;
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// How a label looks. Text is drawn in the GUI's one font, scaled to fontSize; a clipping style
// cuts the text at its rectangle, an overflowing one lets it run over. Rich-text styles are kept
// as a flag for the window's text renderer; headless the text is drawn as given.
struct GuiStyle {
    Color textColor = Color::white();
    // Filled behind the content by box and button styles; clear for a plain label.
    Color background = Color::clear();
    TextAnchor alignment = TextAnchor::UpperLeft;
    float fontSize = 13;
    bool clipping = true;
    bool richText = false;
};

// The built-in styles every debug overlay starts from.
struct GuiSkin {
    GuiStyle label;
    GuiStyle button;
    GuiStyle box;
};

// A shader by name and the queue that orders it among other drawing (lower first). The GUI's
// low-level drawing has one alpha-blended vertex-colour pass that serves any shader name.
struct GuiMaterial {
    std::string shader;
    int renderQueue = 3000;
};

enum class GuiPrimitiveMode { Lines, LineStrip, Triangles };

// What one repaint drew, in screen GUI coordinates, in drawing order; for tests and for a
// backend that draws without the draw data.
struct GuiLabel {
    GuiRect rect;
    std::string text;
    Color color;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float fontSize = 13;
};
struct GuiPrimitive {
    GuiPrimitiveMode mode = GuiPrimitiveMode::LineStrip;
    std::string shader;
    int renderQueue = 0;
    std::vector<Vector3> vertices;
    std::vector<Color> colors;  // one per vertex
};
struct GuiFrame {
    std::vector<GuiLabel> labels;
    std::vector<GuiPrimitive> primitives;
    // The labels' texts in drawing order.
    std::vector<std::string> texts() const;
};

// The engine's immediate-mode debug GUI, over Dear ImGui. Once per frame, at the frame's drawing
// point (FramePoint::Draw), the GUI pass hands every drawer one call per pointer event of the frame (mouse
// down, drag, up) and then one repaint call; drawing happens in the repaint call only. Before
// each call the GUI matrix is the identity and the GUI colour white. The pass runs only while a
// drawer is connected, and needs no renderer: it builds Dear ImGui frames whose draw data the
// window backend shows (drawData()).
//   engine::ScopedConnection m_Draw = engine::Gui::addDrawer([this] { onGui(); });
class Gui {
public:
    static Connection addDrawer(std::function<void()> drawer);
    static int drawerCount();

    // Inside a drawer: the event being handed out.
    static const GuiEvent& currentEvent();
    static GuiEventType eventType() { return currentEvent().type; }
    // The event's pointer position in the coordinates of the current GUI matrix.
    static Vector2 mousePosition();
    // Marks the current event as handled: later drawers see it as Used.
    static void useEvent();

    static const GuiMatrix& matrix();
    static void setMatrix(const GuiMatrix& matrix);
    static void scaleAroundPivot(Vector2 scale, Vector2 pivot);
    // Tints everything drawn after it.
    static Color color();
    static void setColor(Color color);

    static const GuiSkin& skin();
    // The text's size in the style, before the GUI matrix.
    static Vector2 calcSize(std::string_view text, const GuiStyle& style);
    // Draws the text in the rectangle (GUI coordinates), aligned and tinted by the GUI colour; the
    // style's background first when it has one. Repaint only.
    static void label(const GuiRect& rect, std::string_view text, const GuiStyle& style);

    // Low-level drawing in GUI coordinates: a strip, lines or triangles of vertices, each in the
    // colour last set. Repaint only; a begin without an end is dropped at the end of the call.
    static void beginPrimitives(GuiPrimitiveMode mode, const GuiMaterial& material);
    static void primitiveColor(Color color);
    static void vertex(float x, float y, float z = 0);
    static void endPrimitives();

    // Synthetic input for tests: a mouse event at a point in screen GUI coordinates, handed out in
    // the next pass before the platform's pointer events of that frame.
    static void queueEvent(GuiEventType type, Vector2 screenPosition);

    // What the last repaint drew, and its Dear ImGui draw data (none before the first pass).
    static const GuiFrame& lastFrame();
    static const ImDrawData* drawData();
    static int passCount();

    // Runs one pass; a drawing system runs it once per frame.
    static void runPass();

    // Called with the GUI's Dear ImGui context current just before the GUI closes it (a test's
    // reset, the end of the process), for a renderer that keeps its own state in the context.
    static Connection addClosingListener(std::function<void()> listener);
};

}  // namespace engine
