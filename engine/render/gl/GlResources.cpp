/*
 * Copies meshes and textures from main memory into OpenGL objects and deletes those objects again.
 * The upload functions create the objects on first use and refill the same ones later, so their
 * ids stay the same across changes. GlTextures reaches the texture functions through its cache and
 * adds a one-pixel white texture for draws that have none. Every function here calls OpenGL, so a
 * context must be current, also when GlTextures is destroyed.
 */
#include "engine/render/gl/GlResources.h"

#include <vector>

namespace engine {

void GlMeshTraits::upload(const Mesh& mesh, GlMesh& out) {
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
    // Eight floats a vertex: three of position, three of normal, two of texture coordinates.
    data.reserve(positions.size() * 8);
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vector3 n = i < normals.size() ? normals[i] : Vector3::zero();
        const Vector2 t = i < uv.size() ? uv[i] : Vector2::zero();
        data.insert(data.end(), {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z, t.x, t.y});
    }
    std::vector<GLuint> indexes(mesh.triangles().begin(), mesh.triangles().end());
    // The vertex array comes first because it records the index buffer binding and the attribute
    // setup made while it is bound.
    glBindVertexArray(out.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, out.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexes.size() * sizeof(GLuint)), indexes.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    // Each attribute takes its data from the buffer bound to GL_ARRAY_BUFFER at this call. The
    // stride is 32 bytes, with normals at byte 12 and texture coordinates at byte 24.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    // Unbound so that a later index buffer binding doesn't change this mesh's vertex array.
    glBindVertexArray(0);
    out.indexCount = static_cast<GLsizei>(indexes.size());
}

void GlMeshTraits::release(GlMesh& mesh) {
    glDeleteBuffers(1, &mesh.indexBuffer);
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteVertexArrays(1, &mesh.vertexArray);
    // Zeroed ids make a later upload create new objects instead of filling deleted ones.
    mesh = {};
}

void GlTextureTraits::upload(const Texture& texture, GlTexture& out) {
    if (!out.id) glGenTextures(1, &out.id);
    glBindTexture(GL_TEXTURE_2D, out.id);
    // Rows from the bottom, as OpenGL reads them; Color32 is four bytes, red first.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.pixels32().data());
    const GLint filter = texture.filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = texture.wrapMode() == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    // Only level 0 is uploaded, and OpenGL's default minifying filter expects mipmaps, so the
    // filter must be set for the texture to be complete.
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
    glDeleteTextures(1, &m_White);
}

void GlTextures::bind(const std::shared_ptr<Texture>& texture) {
    // The unit is chosen before id() is called, since that may upload and so bind the texture on
    // whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id(texture));
}

}  // namespace engine
