/*
 * Draws one camera's view of a render frame: clear, opaque meshes, the caller's callback, then
 * blended meshes and particles with depth writes off. create() compiles both shader programs and
 * looks up their uniforms once; drawCamera() then derives a GlView that the mesh passes, the
 * particles and the callback share, so their depths agree. Lights are packed into uniform arrays
 * anew for each mesh pass, and particle places are computed from a seed instead of being stored.
 * The framebuffer and viewport are the caller's to set beforehand, as nothing here touches them.
 */
#include "engine/window/gl/GlSceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

namespace {

// Has to equal the length of uLightPosition and uLightColor in the fragment shader, whose text
// spells out the 4 and cannot see this constant.
constexpr int kMaxLights = 4;
// Billboards drawn per system at most; beyond that more of them add nothing to see.
constexpr int kMaxBillboards = 256;

// The world position goes on to the fragment shader for distances to point lights. A zero normal
// stays zero through uNormalMatrix, and the fragment shader takes that length of 0 as the sign to
// skip lighting.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

// Ambient plus diffuse light; directional lights (w = 0) shine along xyz, point and spot lights
// (w = 1) stand at xyz and fade out over their range (the colour's alpha).
const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform vec4 uEmission;
uniform sampler2D uTexture;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightPosition[4];
uniform vec4 uLightColor[4];
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTexture, vUv);
    vec3 light = vec3(1.0);
    float len = length(vNormal);
    if (len > 0.0) {
        vec3 n = vNormal / len;
        light = uAmbient;
        for (int i = 0; i < uLightCount; ++i) {
            vec3 toLight;
            float fade = 1.0;
            if (uLightPosition[i].w == 0.0) {
                toLight = -uLightPosition[i].xyz;
            } else {
                vec3 d = uLightPosition[i].xyz - vWorld;
                float dist = length(d);
                toLight = d / max(dist, 1e-4);
                fade = clamp(1.0 - dist / max(uLightColor[i].a, 1e-4), 0.0, 1.0);
            }
            light += uLightColor[i].rgb * max(dot(n, toLight), 0.0) * fade;
        }
    }
    fragColor = vec4(base.rgb * light + uEmission.rgb, base.a);
}
)";

// Positions arrive in world space, already turned towards the camera, so there is no model matrix.
// aCorner runs from -1 to 1 across the square, which makes its interpolated length the distance
// from the centre in dot radii.
const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// A round dot with a soft edge.
const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.6, 1.0, r)));
}
)";

// A zero vector comes back unchanged instead of being divided by 0; a directional light without a
// direction then adds nothing, as its dot product with any normal is 0.
Vector3 unit(Vector3 v) {
    const float m = v.magnitude();
    return m > 0 ? v / m : v;
}

// Without lights in the scene: a soft light from above and behind the viewer.
const Vector3 kDefaultLightDirection = unit({0.3f, -0.8f, 0.5f});

// A repeatable spread of points in a ball: the same particle stands at the same place every
// frame, since the model keeps counts, not positions.
Vector3 scatter(uint32_t seed) {
    // An xorshift generator: each call carries the seed on, and a seed of 0 would stay 0 for good.
    // The low 24 bits fit a float exactly and give a value from 0 to 1, both ends included.
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed & 0xffffff) / static_cast<float>(0xffffff);
    };
    // An even height and an even angle spread points evenly over a sphere's surface. The cube root
    // then evens them out through its volume: a draw of 0.125 gives radius 0.5, and the ball of
    // half the radius holds an eighth of the volume.
    const float z = next() * 2 - 1;
    const float angle = next() * 6.2831853f;
    const float r = std::cbrt(next());
    const float s = std::sqrt(std::max(0.0f, 1 - z * z));
    return Vector3(s * std::cos(angle), z, s * std::sin(angle)) * r;
}

}  // namespace

GlView GlView::of(const CameraView& c, float aspect) {
    GlView v;
    const Matrix4x4 cameraToWorld = Matrix4x4::trs(c.position, c.rotation, Vector3::one());
    // The mirroring has to follow the inverse, so that it acts on camera space: a point 5 in front
    // of the camera is at z = 5 after the inverse and at -5 after the scale. The camera's matrix
    // is built with scale one, so no object scale reaches the view.
    v.view = Matrix4x4::scale({1, 1, -1}) * cameraToWorld.inverse();
    if (c.orthographic) {
        // The size is half the height: 5 at an aspect of 1.5 shows -7.5 to 7.5 across and -5 to 5
        // up.
        const float h = c.orthographicSize, w = h * aspect;
        v.projection = Matrix4x4::ortho(-w, w, -h, h, c.nearClip, c.farClip);
    } else {
        v.projection = Matrix4x4::perspective(c.fieldOfView, aspect, c.nearClip, c.farClip);
    }
    v.viewProjection = v.projection * v.view;
    v.position = c.position;
    // World directions of the screen's axes, from which drawParticles() builds squares that face
    // the camera.
    v.right = c.rotation * Vector3::right();
    v.up = c.rotation * Vector3::up();
    return v;
}

float GlView::depthAt(float distance) const {
    // In front means negative z here, hence the sign. The divide turns clip space into the depth
    // range; a perspective distance of 0 has w = 0 and yields 0 instead of a division by zero.
    const Vector4 clip = projection * Vector4(0, 0, -distance, 1);
    return clip.w != 0 ? clip.z / clip.w : 0;
}

Outcome<std::unique_ptr<GlSceneRenderer>> GlSceneRenderer::create(GlTextures& textures) {
    // The constructor is private, out of make_unique's reach. Owning the renderer from the start
    // lets the failure returns below destroy it half built; its buffer names are still 0 then,
    // which OpenGL ignores on deletion.
    std::unique_ptr<GlSceneRenderer> r(new GlSceneRenderer(textures));
    if (auto built = GlProgram::build(r->m_MeshProgram, kMeshVertex, kMeshFragment); !built)
        return Outcome<std::unique_ptr<GlSceneRenderer>>::failure("mesh shader: " + built.error());
    if (auto built = GlProgram::build(r->m_ParticleProgram, kParticleVertex, kParticleFragment); !built)
        return Outcome<std::unique_ptr<GlSceneRenderer>>::failure("particle shader: " + built.error());
    const GlProgram& p = r->m_MeshProgram;
    // Filled by position: the order must follow the members of m_Mesh in the header, since all of
    // them are GLint and a swap would compile.
    r->m_Mesh = {p.uniform("uModel"),   p.uniform("uViewProjection"), p.uniform("uNormalMatrix"),
                 p.uniform("uColor"),   p.uniform("uEmission"),       p.uniform("uTexture"),
                 p.uniform("uAmbient"), p.uniform("uLightCount"),     p.uniform("uLightPosition"),
                 p.uniform("uLightColor")};
    r->m_ParticleViewProjection = r->m_ParticleProgram.uniform("uViewProjection");

    glGenVertexArrays(1, &r->m_ParticleArray);
    glGenBuffers(1, &r->m_ParticleBuffer);
    glBindVertexArray(r->m_ParticleArray);
    glBindBuffer(GL_ARRAY_BUFFER, r->m_ParticleBuffer);
    // Nine floats a vertex: position 3, corner 2, colour 4. drawParticles() writes this order and
    // divides by 9 to count vertices. The attribute pointers record the buffer bound now, so it
    // has to be bound before them.
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    return r;
}

// The textures are held by reference and are not freed here; the GlTextures given to create() has
// to outlive any drawing.
GlSceneRenderer::~GlSceneRenderer() {
    m_Meshes.clear();
    glDeleteBuffers(1, &m_ParticleBuffer);
    glDeleteVertexArrays(1, &m_ParticleArray);
}

void GlSceneRenderer::drawCamera(const RenderFrame& frame, const CameraView& camera, int width, int height,
                                 const std::function<void(const GlView&)>& afterOpaque) {
    // A height of 0 gets a square aspect instead of a division by zero.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const GlView view = GlView::of(camera, aspect);

    GLbitfield clear = 0;
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        // A target keeps the background's alpha: a raw image over it shows through where it is clear.
        glClearColor(camera.background.r, camera.background.g, camera.background.b, camera.target ? camera.background.a : 1);
        clear |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        clear |= GL_DEPTH_BUFFER_BIT;
    }
    // glClear obeys the depth mask, so writes must be on before it or the old depths would remain.
    glDepthMask(GL_TRUE);
    if (clear) glClear(clear);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    drawMeshes(frame, camera, view, false);
    // The callback may be empty. It runs with the opaque depths in place and before anything
    // blended, and gets the view so that it can place its drawing at matching depths.
    if (afterOpaque) afterOpaque(view);

    // Set again because the callback is free to change this state.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that a target gathers coverage: a half transparent surface
    // over a clear pixel leaves alpha 0.5, where the colour factors would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still hidden by opaque ones but do not hide each other. They are drawn
    // in the frame's order, with no sorting here.
    glDepthMask(GL_FALSE);
    drawMeshes(frame, camera, view, true);
    drawParticles(frame, camera, view);
    glDepthMask(GL_TRUE);
}

// The mesh program must be in use already, since glUniform calls write to the current program.
void GlSceneRenderer::setLights(const RenderFrame& frame) {
    float positions[kMaxLights * 4] = {};
    float colors[kMaxLights * 4] = {};
    int count = 0;
    for (const LightData& l : frame.lights) {
        // Lights past the fourth are left out, in the frame's order and not by brightness or
        // distance.
        if (count == kMaxLights) break;
        float* p = positions + count * 4;
        float* c = colors + count * 4;
        if (l.type == LightType::Directional) {
            const Vector3 d = unit(l.direction);
            p[0] = d.x, p[1] = d.y, p[2] = d.z, p[3] = 0;
        } else {
            p[0] = l.position.x, p[1] = l.position.y, p[2] = l.position.z, p[3] = 1;
        }
        // The fourth component carries the range in place of the colour's alpha. With a range of
        // 10, a surface 4 away gets 1 - 4/10 = 0.6 of the light; directional lights ignore it.
        c[0] = l.color.r * l.intensity, c[1] = l.color.g * l.intensity, c[2] = l.color.b * l.intensity, c[3] = l.range;
        ++count;
    }
    float ambient = 0.4f;
    // Without lights one directional light stands in: a surface facing it gets 0.5 + 0.55 = 1.05
    // of its colour, one turned away 0.5.
    if (count == 0) {
        positions[0] = kDefaultLightDirection.x, positions[1] = kDefaultLightDirection.y;
        positions[2] = kDefaultLightDirection.z, positions[3] = 0;
        colors[0] = colors[1] = colors[2] = 0.55f;
        ambient = 0.5f;
        count = 1;
    }
    glUniform3f(m_Mesh.ambient, ambient, ambient, ambient);
    GlProgram::set(m_Mesh.lightCount, count);
    glUniform4fv(m_Mesh.lightPosition, kMaxLights, positions);
    glUniform4fv(m_Mesh.lightColor, kMaxLights, colors);
}

void GlSceneRenderer::drawMeshes(const RenderFrame& frame, const CameraView& camera, const GlView& view,
                                 bool transparent) {
    m_MeshProgram.use();
    GlProgram::set(m_Mesh.viewProjection, view.viewProjection);
    GlProgram::set(m_Mesh.texture, 0);
    setLights(frame);
    for (const MeshDraw& d : frame.meshes) {
        // The same test splits the meshes between the two passes: queue 2500 is drawn in the
        // opaque one, 2501 in the transparent one, and none in both.
        if ((d.renderQueue >= kTransparentQueue) != transparent || !camera.cullingMask.contains(d.layer)) continue;
        std::shared_ptr<Mesh> mesh = d.renderer->mesh();
        if (!mesh || mesh->triangleCount() == 0) continue;
        const GlMesh& gl = m_Meshes.get(mesh);
        const Matrix4x4& model = d.localToWorld;
        // The inverse transpose keeps normals perpendicular under uneven scaling: a mesh stretched
        // by 2 along x needs its normals' x halved, not doubled.
        const Matrix4x4 normal = model.inverse().transpose();
        // The upper left 3x3, column by column as OpenGL expects; entries 3 and 7 belong to the
        // fourth row and are skipped.
        const float normal3[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                                  normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        GlProgram::set(m_Mesh.model, model);
        glUniformMatrix3fv(m_Mesh.normalMatrix, 1, GL_FALSE, normal3);
        GlProgram::set(m_Mesh.color, d.color);
        GlProgram::set(m_Mesh.emission, d.emission);
        // No material or no main texture binds the white texel, so the draw's colour comes through
        // unchanged.
        m_Textures.bind(d.material ? d.material->mainTexture() : nullptr);
        // Bound only after the cache lookup, because an upload ends by unbinding the vertex array.
        glBindVertexArray(gl.vertexArray);
        glDrawElements(GL_TRIANGLES, gl.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
}

void GlSceneRenderer::drawParticles(const RenderFrame& frame, const CameraView& camera, const GlView& view) {
    // Keeps its capacity, so later cameras and frames seldom allocate.
    m_ParticleVertices.clear();
    for (const ParticleDraw& p : frame.particles) {
        if (!camera.cullingMask.contains(p.layer)) continue;
        // The emission colour, when the material has one, tints the start colour.
        Color tint = p.color;
        if (p.emission.r > 0 || p.emission.g > 0 || p.emission.b > 0)
            tint = {tint.r * p.emission.r, tint.g * p.emission.g, tint.b * p.emission.b, tint.a};
        const float radius = 0.5f, half = 0.06f;
        const int count = std::min(p.count, kMaxBillboards);
        // Draws without a system share id 0 and therefore the same scatter.
        const auto id = static_cast<uint32_t>(p.system ? p.system->instanceId() : 0);
        for (int i = 0; i < count; ++i) {
            // Unsigned arithmetic wraps, so a large id is harmless to the seed. The 1 keeps the
            // first particle of id 0 from a seed of 0, which the generator could never leave.
            const Vector3 centre = p.position + scatter(id * 2654435761u + static_cast<uint32_t>(i) * 40503u + 1) * radius;
            // A square 0.12 wide in the camera's own plane, wound from lower left; uv below lists
            // its corners in the same order.
            const Vector3 corners[4] = {centre + (-view.right - view.up) * half, centre + (view.right - view.up) * half,
                                        centre + (view.right + view.up) * half, centre + (-view.right + view.up) * half};
            const float uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k : {0, 1, 2, 0, 2, 3})
                m_ParticleVertices.insert(m_ParticleVertices.end(), {corners[k].x, corners[k].y, corners[k].z, uv[k][0],
                                                                     uv[k][1], tint.r, tint.g, tint.b, tint.a});
        }
    }
    if (m_ParticleVertices.empty()) return;
    m_ParticleProgram.use();
    GlProgram::set(m_ParticleViewProjection, view.viewProjection);
    glBindVertexArray(m_ParticleArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_ParticleBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_ParticleVertices.size() * sizeof(float)),
                 m_ParticleVertices.data(), GL_STREAM_DRAW);
    // Six vertices a billboard, two triangles sharing the diagonal from corner 0 to 2: 108 floats
    // are 12 vertices, or two billboards.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_ParticleVertices.size() / 9));
    glBindVertexArray(0);
}

}  // namespace engine
