#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/render/RenderModel.h"
#include "engine/value/Outcome.h"
#include "engine/window/gl/GlProgram.h"
#include "engine/window/gl/GlResources.h"

namespace engine {

// One camera's view of the world in OpenGL's terms. The engine's cameras look along +z with +y
// up; OpenGL's along -z, so the view mirrors z on the way.
struct GlView {
    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 viewProjection;
    Vector3 position;
    Vector3 right;
    Vector3 up;

    static GlView of(const CameraView& camera, float aspect);
    // The depth buffer's value (-1 near to 1 far) of a point this far in front of the camera.
    float depthAt(float distance) const;
};

// Draws the meshes and particles of a render frame, camera by camera, each showing those on the
// layers of its culling mask: opaque meshes with simple lighting, then what the caller draws at
// the camera's own depths (its canvases), then the transparent queues and the particles as
// billboards.
class GlSceneRenderer {
public:
    static constexpr int kTransparentQueue = 2501;

    static Outcome<std::unique_ptr<GlSceneRenderer>> create(GlTextures& textures);
    ~GlSceneRenderer();
    GlSceneRenderer(const GlSceneRenderer&) = delete;
    GlSceneRenderer& operator=(const GlSceneRenderer&) = delete;

    void drawCamera(const RenderFrame& frame, const CameraView& camera, int width, int height,
                    const std::function<void(const GlView&)>& afterOpaque);
    // Frees what belongs to meshes that are gone.
    void sweep() { m_Meshes.sweep(); }

private:
    explicit GlSceneRenderer(GlTextures& textures) : m_Textures(textures) {}
    void setLights(const RenderFrame& frame);
    void drawMeshes(const RenderFrame& frame, const CameraView& camera, const GlView& view, bool transparent);
    void drawParticles(const RenderFrame& frame, const CameraView& camera, const GlView& view);

    GlTextures& m_Textures;
    GlMeshCache m_Meshes;
    GlProgram m_MeshProgram;
    GlProgram m_ParticleProgram;
    struct {
        GLint model, viewProjection, normalMatrix, color, emission, texture, ambient, lightCount, lightPosition,
            lightColor;
    } m_Mesh{};
    GLint m_ParticleViewProjection = -1;
    GLuint m_ParticleArray = 0;
    GLuint m_ParticleBuffer = 0;
    std::vector<float> m_ParticleVertices;
};

}  // namespace engine
