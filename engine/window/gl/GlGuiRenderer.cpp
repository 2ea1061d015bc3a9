#include "engine/window/gl/GlGuiRenderer.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "engine/gui/Gui.h"

namespace engine {

GlGuiRenderer::~GlGuiRenderer() {
    if (!m_Context) return;
    ImGui::SetCurrentContext(m_Context);
    ImGui_ImplOpenGL3_Shutdown();
}

void GlGuiRenderer::draw() {
    // The draw data stays after a frame without a pass (no drawers): only a new pass is drawn.
    const int pass = Gui::passCount();
    if (pass == m_Pass) return;
    m_Pass = pass;
    const ImDrawData* data = Gui::drawData();
    if (!data || !data->Valid || data->CmdListsCount == 0) return;
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (context != m_Context) {
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return;
        m_Context = context;
        // The GUI closes its context on a reset or at exit: the renderer's part goes first.
        m_Closing = Gui::addClosingListener([this] {
            if (ImGui::GetCurrentContext() != m_Context) return;
            ImGui_ImplOpenGL3_Shutdown();
            m_Context = nullptr;
        });
        // The font texture is made now; this frame's draw data was built before it had a name,
        // so the GUI shows from the next frame on.
        ImGui_ImplOpenGL3_NewFrame();
        return;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(data));
}

}  // namespace engine
