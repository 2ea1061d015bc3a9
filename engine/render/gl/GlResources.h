#pragma once

#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/Gl.h"
#include "engine/render/gl/GlCache.h"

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
    // The texture's object, uploaded when new or changed; the white one for none.
    GLuint id(const std::shared_ptr<Texture>& texture) { return texture ? m_Cache.get(texture).id : m_White; }
    GLuint white() const { return m_White; }
    void sweep() { m_Cache.sweep(); }

private:
    GlTextureCache m_Cache;
    GLuint m_White = 0;
};

}  // namespace engine
