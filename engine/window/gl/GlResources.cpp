/*
 * Turns engine meshes and textures into OpenGL objects and resolves a texture to the name that
 * drawing code binds. The two traits structs supply the upload and release steps of the caches,
 * while GlTextures puts three sources behind id(): a white texel for null, a framebuffer's colour
 * texture for render targets, and the cache for the rest. Render targets sit in a map keyed by raw
 * address with a weak pointer beside it, so that a reused address can be told from the texture it
 * was made for. An OpenGL context must be current throughout, in the destructor too.
 */
#include "engine/window/gl/GlResources.h"

#include <vector>

namespace engine {

void GlMeshTraits::upload(const Mesh& mesh, GlMesh& out) {
    // The names are made once; a later upload of a changed mesh refills the same three objects.
    if (!out.vertexArray) {
        glGenVertexArrays(1, &out.vertexArray);
        glGenBuffers(1, &out.vertexBuffer);
        glGenBuffers(1, &out.indexBuffer);
    }
    const auto& positions = mesh.vertices();
    const auto& normals = mesh.normals();
    const auto& uv = mesh.uv();
    // A mesh without normals reads as unlit (a zero normal), one without coordinates samples
    // the texture's corner.
    std::vector<float> data;
    // Eight floats a vertex: position at 0, normal at 3, coordinates at 6. The stride and the
    // three attribute offsets below repeat this layout and must change with it.
    data.reserve(positions.size() * 8);
    for (size_t i = 0; i < positions.size(); ++i) {
        // A shorter array is padded with zeros, so normals and coordinates need not match the
        // positions in number.
        const Vector3 n = i < normals.size() ? normals[i] : Vector3::zero();
        const Vector2 t = i < uv.size() ? uv[i] : Vector2::zero();
        data.insert(data.end(), {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z, t.x, t.y});
    }
    std::vector<GLuint> indexes(mesh.triangles().begin(), mesh.triangles().end());
    glBindVertexArray(out.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, out.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it has to be made while the array is bound; the
    // draw call then finds its indexes without binding them again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexes.size() * sizeof(GLuint)), indexes.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    out.indexCount = static_cast<GLsizei>(indexes.size());
}

void GlMeshTraits::release(GlMesh& mesh) {
    glDeleteBuffers(1, &mesh.indexBuffer);
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteVertexArrays(1, &mesh.vertexArray);
    // Zeroed names let a later upload generate new objects. Deleting name 0 is ignored by OpenGL,
    // so a mesh that was never uploaded can pass through here.
    mesh = {};
}

void GlTextureTraits::upload(const Texture& texture, GlTexture& out) {
    if (!out.id) glGenTextures(1, &out.id);
    glBindTexture(GL_TEXTURE_2D, out.id);
    // Rows from the bottom, as OpenGL reads them; Color32 is four bytes, red first.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.pixels32().data());
    // Only level 0 is uploaded, so the minifying filter has to be one without mipmaps: OpenGL's
    // default expects them and would leave the texture incomplete. Modes other than Point filter
    // linearly, and modes other than Clamp repeat.
    const GLint filter = texture.filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = texture.wrapMode() == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void GlTextureTraits::release(GlTexture& texture) {
    glDeleteTextures(1, &texture.id);
    texture = {};
}

GlTextures::GlTextures() {
    const Color32 white{255, 255, 255, 255};
    glGenTextures(1, &m_White);
    glBindTexture(GL_TEXTURE_2D, m_White);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlTextures::~GlTextures() {
    m_Cache.clear();
    // A Target holds bare names and frees nothing when the map is destroyed, so this has to be
    // done by hand.
    for (auto& [key, t] : m_Targets) release(t);
    glDeleteTextures(1, &m_White);
}

GLuint GlTextures::id(const std::shared_ptr<Texture>& texture) {
    if (!texture) return m_White;
    if (texture->isRenderTarget()) return target(texture).color;
    return m_Cache.get(texture).id;
}

// The reference stays good while other targets are added, since an unordered_map does not move its
// elements; it ends when sweep() erases the entry.
GlTextures::Target& GlTextures::target(const std::shared_ptr<Texture>& texture) {
    Target& t = m_Targets[texture.get()];
    // Same address, another texture: the old one went away.
    if (t.source.lock() != texture) {
        // A new entry comes through here too, as its weak pointer is empty; release() skips names
        // that are 0.
        release(t);
        t.source = texture;
    }
    // A resize, say from 256x256 to 512x256, falls through and rebuilds the attachments, as their
    // storage has a fixed size.
    if (t.framebuffer && t.width == texture->width() && t.height == texture->height()) return t;
    release(t);
    t.source = texture;
    t.width = texture->width();
    t.height = texture->height();
    // Asking for a texture's id can build a target while another framebuffer is being drawn to, so
    // the current binding is remembered and put back at the end.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    // A null pointer reserves storage without filling it; the clear below gives the picture its
    // first defined content.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const GLint filter = texture->filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width, t.height);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    // Clear until its camera draws: a raw image over it shows what lies behind.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return t;
}

void GlTextures::bindTarget(const std::shared_ptr<Texture>& texture) {
    glBindFramebuffer(GL_FRAMEBUFFER, target(texture).framebuffer);
}

// Source and size are left as they are: the zero framebuffer is what tells target() to build
// again.
void GlTextures::release(Target& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.color) glDeleteTextures(1, &t.color);
    t.framebuffer = t.depth = t.color = 0;
}

void GlTextures::sweep() {
    m_Cache.sweep();
    for (auto it = m_Targets.begin(); it != m_Targets.end();) {
        if (!it->second.source.expired()) {
            ++it;
            continue;
        }
        release(it->second);
        // erase() returns the next entry; advancing the erased iterator would be undefined.
        it = m_Targets.erase(it);
    }
}

void GlTextures::bind(const std::shared_ptr<Texture>& texture) {
    glActiveTexture(GL_TEXTURE0);
    // id() runs before the bind and may bind a texture of its own while uploading, so this call
    // has the last word on unit 0.
    glBindTexture(GL_TEXTURE_2D, id(texture));
}

}  // namespace engine
