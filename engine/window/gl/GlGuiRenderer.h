#pragma once

#include "engine/event/Signal.h"

struct ImGuiContext;

namespace engine {

// Draws the debug GUI's frame (its Dear ImGui draw data) over everything else with Dear ImGui's
// OpenGL 3 renderer, set up on the GUI's context the first time there is something to draw.
// Needs the window's OpenGL context current, as the rest of the drawing does.
class GlGuiRenderer {
public:
    GlGuiRenderer() = default;
    ~GlGuiRenderer();
    GlGuiRenderer(const GlGuiRenderer&) = delete;
    GlGuiRenderer& operator=(const GlGuiRenderer&) = delete;

    void draw();

private:
    // The GUI context the renderer is set up on, until it closes.
    ImGuiContext* m_Context = nullptr;
    ScopedConnection m_Closing;
    // The GUI's pass drawn last.
    int m_Pass = 0;
};

}  // namespace engine
