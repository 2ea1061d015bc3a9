#pragma once

#include <memory>
#include <unordered_map>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/window/gl/Gl.h"
#include "engine/window/gl/GlCache.h"

namespace engine {

// A mesh's vertex array: positions, normals and texture coordinates at attributes 0, 1 and 2.
struct GlMesh {
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
};

struct GlTexture {
    GLuint id = 0;
};

struct GlMeshTraits {
    static void upload(const Mesh& mesh, GlMesh& out);
    static void release(GlMesh& mesh);
};

struct GlTextureTraits {
    static void upload(const Texture& texture, GlTexture& out);
    static void release(GlTexture& texture);
};

using GlMeshCache = GlCache<Mesh, GlMesh, GlMeshTraits>;
using GlTextureCache = GlCache<Texture, GlTexture, GlTextureTraits>;

// Binds a texture for drawing (an opaque white one for none) on texture unit 0.
class GlTextures {
public:
    GlTextures();
    ~GlTextures();
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;

    void bind(const std::shared_ptr<Texture>& texture);
    // The texture's object, uploaded when new or changed; the white one for none. A render
    // target's is the picture its camera drew last (clear until one has).
    GLuint id(const std::shared_ptr<Texture>& texture);
    GLuint white() const { return m_White; }
    // Binds a render target's framebuffer (made, or made again at a new size, first).
    void bindTarget(const std::shared_ptr<Texture>& target);
    void sweep();

private:
    struct Target {
        std::weak_ptr<Texture> source;
        GLuint framebuffer = 0;
        GLuint color = 0;
        GLuint depth = 0;
        int width = 0;
        int height = 0;
    };
    Target& target(const std::shared_ptr<Texture>& texture);
    static void release(Target& target);

    GlTextureCache m_Cache;
    std::unordered_map<const Texture*, Target> m_Targets;
    GLuint m_White = 0;
};

}  // namespace engine
