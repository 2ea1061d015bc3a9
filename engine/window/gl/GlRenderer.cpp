/*
 * Runs a frame from the collected render model to the finished picture, and can read that picture
 * back. Cameras with a target texture draw first, then the screen is cleared and the other
 * cameras, the overlay canvases and the GUI draw onto it. Scene and canvas renderers share one
 * texture store, which is swept once all drawing is done.
 */
#include "engine/window/gl/GlRenderer.h"

#include <vector>

namespace engine {

Outcome<std::unique_ptr<GlRenderer>> GlRenderer::create() {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    // Made first, because the canvas renderer keeps a reference to it. It lives on the heap, so
    // its address holds when the owner moves.
    r->m_Textures = std::make_unique<GlTextures>();
    auto scene = GlSceneRenderer::create(*r->m_Textures);
    if (!scene) return Outcome<std::unique_ptr<GlRenderer>>::failure(scene.error());
    auto canvas = GlCanvasRenderer::create(*r->m_Textures);
    if (!canvas) return Outcome<std::unique_ptr<GlRenderer>>::failure(canvas.error());
    r->m_Scene = std::move(*scene);
    r->m_Canvas = std::move(*canvas);
    return r;
}

void GlRenderer::drawFrame(int width, int height) {
    // glClear obeys the scissor box, so one left on by earlier drawing would leave part of the
    // screen uncleared.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    RenderModel::collect(m_Frame);
    // The cameras with a target first, so the screen's raw images show this frame's pictures.
    GLint screen = 0;
    // Binding the targets replaces the caller's framebuffer, so it is noted here and bound again
    // before the screen is drawn.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    for (const CameraView& camera : m_Frame.cameras) {
        if (!camera.target) continue;
        m_Textures->bindTarget(camera.target);
        glViewport(0, 0, camera.target->width(), camera.target->height());
        m_Scene->drawCamera(m_Frame, camera, camera.target->width(), camera.target->height(), {});
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    glViewport(0, 0, width, height);
    m_Canvas->beginFrame(width, height);
    // Nothing clears the screen without a camera: it shows black, not the last frame.
    glClearColor(0, 0, 0, 1);
    // With depth writes off, glClear would leave the old depth values in place.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The overlay stands at depth 0 among the cameras: one of a higher depth draws over it.
    bool overlayDrawn = false;
    for (const CameraView& camera : m_Frame.cameras) {
        if (camera.target) continue;
        if (camera.depth > 0 && !overlayDrawn) {
            m_Canvas->drawOverlayCanvases();
            overlayDrawn = true;
        }
        m_Scene->drawCamera(m_Frame, camera, width, height,
                            [&](const GlView& view) { m_Canvas->drawCameraCanvases(camera.camera, view); });
    }
    // With screen cameras at depths -1, 0 and 2 the overlay went in before the last one; with none
    // above 0 it is drawn here.
    if (!overlayDrawn) m_Canvas->drawOverlayCanvases();
    m_Gui.draw();
    m_Scene->sweep();
    m_Textures->sweep();
}

std::shared_ptr<Texture> GlRenderer::readPixels(int width, int height) {
    auto frame = Texture::create(width, height, "Screen");
    // Sized from the texture itself, so that the buffer, the read and the upload agree.
    std::vector<Color32> pixels(static_cast<size_t>(frame->width()) * static_cast<size_t>(frame->height()));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, frame->width(), frame->height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Blending can leave any alpha in the framebuffer, which would make the picture see-through.
    for (Color32& p : pixels) p.a = 255;
    frame->setPixels32(pixels);
    return frame;
}

}  // namespace engine
