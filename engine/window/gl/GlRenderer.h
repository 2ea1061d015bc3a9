#pragma once

#include <memory>

#include "engine/render/RenderModel.h"
#include "engine/render/Texture.h"
#include "engine/value/Outcome.h"
#include "engine/window/gl/GlCanvasRenderer.h"
#include "engine/window/gl/GlGuiRenderer.h"
#include "engine/window/gl/GlResources.h"
#include "engine/window/gl/GlSceneRenderer.h"

namespace engine {

// Draws a whole frame with OpenGL 3.3 core, as the scene holds it now: the cameras in depth
// order, each with its meshes, particles and camera canvases, then the overlay canvases and the
// debug GUI over them. Made and used with the window's context current.
class GlRenderer {
public:
    static Outcome<std::unique_ptr<GlRenderer>> create();

    // Into the framebuffer bound now, of that size in pixels.
    void drawFrame(int width, int height);
    // The pixels of the framebuffer read now (the back buffer before it is shown), the lower-left
    // pixel first, opaque.
    static std::shared_ptr<Texture> readPixels(int width, int height);

    const RenderFrame& lastFrame() const { return m_Frame; }

private:
    GlRenderer() = default;
    std::unique_ptr<GlTextures> m_Textures;
    std::unique_ptr<GlSceneRenderer> m_Scene;
    std::unique_ptr<GlCanvasRenderer> m_Canvas;
    GlGuiRenderer m_Gui;
    RenderFrame m_Frame;
};

}  // namespace engine
