/*
 * Builds triangle meshes in code and keeps a mesh's arrays in step with each other. The shape
 * functions work out corner points and normals, gather them in a Builder or in plain vectors, and
 * pass them to a new mesh through its setters. Vertices have to go in first, because the other
 * setters check their input against the vertex count. An accepted change of geometry raises the
 * mesh's version, while a new name raises the shared show-change counter instead.
 */
#include "engine/render/Mesh.h"

#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// Collects flat faces: each triangle gets its own vertices, wound so that its normal points
// along the face's outward direction.
struct Builder {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;

    // Appends to the three arrays together, so their lengths stay equal and finish() passes the
    // length checks of the setters. The returned index is what triangle() expects.
    int vertex(Vector3 p, Vector3 n, Vector2 t) {
        vertices.push_back(p);
        normals.push_back(n);
        uv.push_back(t);
        return static_cast<int>(vertices.size()) - 1;
    }
    // Callers may give the corners in either order, since only the sign of the dot product counts
    // and `outward` need not have unit length. Corners (0,0,0), (1,0,0), (0,1,0) give the normal
    // (0,0,1); with outward (0,0,-1) the dot product is -1, so b and c trade places and the
    // winding turns over.
    void triangle(int a, int b, int c, Vector3 outward) {
        const Vector3 pa = vertices[static_cast<size_t>(a)];
        const Vector3 n = Vector3::cross(vertices[static_cast<size_t>(b)] - pa, vertices[static_cast<size_t>(c)] - pa);
        if (Vector3::dot(n, outward) < 0) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
    // A flat quad p0 p1 p2 p3 (in order round its edge).
    void quad(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 n) {
        // The four corners share one normal, which keeps the face flat, and the two triangles meet
        // along the diagonal p0 p2.
        int a = vertex(p0, n, {0, 0}), b = vertex(p1, n, {1, 0}), c = vertex(p2, n, {1, 1}), d = vertex(p3, n, {0, 1});
        triangle(a, b, c, n);
        triangle(a, c, d, n);
    }
    // Moves the arrays out, so a builder makes one mesh and is then used up.
    std::shared_ptr<Mesh> finish(std::string name) {
        auto mesh = Mesh::create(std::move(name));
        mesh->setVertices(std::move(vertices));
        mesh->setNormals(std::move(normals));
        mesh->setUv(std::move(uv));
        mesh->setTriangles(std::move(triangles));
        return mesh;
    }
};

Vector3 normalised(Vector3 v) {
    float m = v.magnitude();
    // A zero vector comes back unchanged, as dividing by its length would give NaN.
    return m > 0 ? v / m : v;
}

// The point at angle `deg` on a circle of radius r in the x-z plane, turning the way a positive
// rotation about +y turns (so a ring turned by d degrees moves its segments by d).
Vector3 onCircle(float r, float deg, float y) { return {r * std::cos(deg * kDeg), y, -r * std::sin(deg * kDeg)}; }

}  // namespace

// The constructor is private, which std::make_shared could not reach, hence the plain new.
std::shared_ptr<Mesh> Mesh::create(std::string name) { return std::shared_ptr<Mesh>(new Mesh(std::move(name))); }

void Mesh::setName(std::string name) {
    m_Name = std::move(name);
    detail::noteMeshShowChange();
}

void Mesh::setVertices(std::vector<Vector3> vertices) {
    m_Vertices = std::move(vertices);
    if (m_Normals.size() != m_Vertices.size()) m_Normals.clear();
    if (m_Uv.size() != m_Vertices.size()) m_Uv.clear();
    m_Triangles.erase(std::remove_if(m_Triangles.begin(), m_Triangles.end(),
                                     [&](int i) { return i >= static_cast<int>(m_Vertices.size()); }),
                      m_Triangles.end());
    if (m_Triangles.size() % 3 != 0) m_Triangles.clear();
    // Bounds depend on the vertices alone and this is the one place that replaces them, so no
    // other setter has to refresh the box.
    recalculateBounds();
    ++m_Version;
}

void Mesh::setNormals(std::vector<Vector3> normals) {
    // A list of another length is dropped without a report, leaving the old normals and the
    // version as they were. An empty list therefore counts as a mismatch unless the mesh has no
    // vertices.
    if (normals.size() != m_Vertices.size()) return;
    m_Normals = std::move(normals);
    ++m_Version;
}

void Mesh::setUv(std::vector<Vector2> uv) {
    if (uv.size() != m_Vertices.size()) return;
    m_Uv = std::move(uv);
    ++m_Version;
}

bool Mesh::setTriangles(std::vector<int> triangles) {
    // Everything is checked before the first write, so a refusal leaves the mesh untouched. An
    // empty list passes and removes all triangles.
    if (triangles.size() % 3 != 0) return false;
    for (int i : triangles)
        if (i < 0 || i >= vertexCount()) return false;
    m_Triangles = std::move(triangles);
    ++m_Version;
    return true;
}

void Mesh::recalculateNormals() {
    std::vector<Vector3> normals(m_Vertices.size());
    // Writing t + 2 < size avoids size - 2, which would wrap round to a huge unsigned number for
    // an empty list.
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3) {
        const auto a = static_cast<size_t>(m_Triangles[t]), b = static_cast<size_t>(m_Triangles[t + 1]),
                   c = static_cast<size_t>(m_Triangles[t + 2]);
        // The cross product is left at its full length, twice the triangle's area, so larger faces
        // weigh more in the average: a right triangle with legs of 1 adds a vector of length 1,
        // one with legs of 2 adds length 4.
        const Vector3 n = Vector3::cross(m_Vertices[b] - m_Vertices[a], m_Vertices[c] - m_Vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = normalised(n);
    m_Normals = std::move(normals);
    ++m_Version;
}

void Mesh::recalculateBounds() {
    if (m_Vertices.empty()) {
        m_Bounds = {};
        return;
    }
    // Starts from a real vertex rather than zero, or a mesh lying away from the origin would get a
    // box stretched to reach it.
    Vector3 lo = m_Vertices.front(), hi = lo;
    for (const Vector3& v : m_Vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    m_Bounds = Bounds::fromMinMax(lo, hi);
}

std::shared_ptr<Mesh> Mesh::ringSegment(const RingSegmentDef& def, std::string name) {
    const int steps = std::max(def.steps, 1);
    // Forces the outer radius past the inner one, so swapped or equal radii still leave a thin
    // ring.
    const float ri = std::max(def.innerRadius, 0.0f), ro = std::max(def.outerRadius, ri + 1e-4f);
    const float h = def.height;
    Builder b;
    for (int i = 0; i < steps; ++i) {
        // With start 0, sweep 30 and 4 steps, piece i = 1 runs from 7.5 to 15 degrees, and its
        // walls face along mid = 11.25.
        const float a0 = def.startDegrees + def.sweepDegrees * static_cast<float>(i) / static_cast<float>(steps);
        const float a1 = def.startDegrees + def.sweepDegrees * static_cast<float>(i + 1) / static_cast<float>(steps);
        const float mid = (a0 + a1) * 0.5f;
        b.quad(onCircle(ri, a0, h), onCircle(ro, a0, h), onCircle(ro, a1, h), onCircle(ri, a1, h), Vector3::up());
        b.quad(onCircle(ri, a0, 0), onCircle(ro, a0, 0), onCircle(ro, a1, 0), onCircle(ri, a1, 0), -Vector3::up());
        b.quad(onCircle(ro, a0, 0), onCircle(ro, a1, 0), onCircle(ro, a1, h), onCircle(ro, a0, h), onCircle(1, mid, 0));
        // At inner radius 0 this wall would shrink to a line on the axis, so it is left out.
        if (ri > 0)
            b.quad(onCircle(ri, a0, 0), onCircle(ri, a1, 0), onCircle(ri, a1, h), onCircle(ri, a0, h),
                   -onCircle(1, mid, 0));
    }
    const float a0 = def.startDegrees, a1 = def.startDegrees + def.sweepDegrees;
    // End caps face away from the wedge, along the tangent of the circle.
    const float turn = def.sweepDegrees >= 0 ? 90.0f : -90.0f;
    b.quad(onCircle(ri, a0, 0), onCircle(ro, a0, 0), onCircle(ro, a0, h), onCircle(ri, a0, h), onCircle(1, a0 - turn, 0));
    b.quad(onCircle(ri, a1, 0), onCircle(ro, a1, 0), onCircle(ro, a1, h), onCircle(ri, a1, h), onCircle(1, a1 + turn, 0));
    return b.finish(std::move(name));
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int sectors, int stacks, std::string name) {
    sectors = std::max(sectors, 3);
    stacks = std::max(stacks, 2);
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
    for (int j = 0; j <= stacks; ++j) {
        const float v = static_cast<float>(j) / static_cast<float>(stacks);
        const float polar = v * 180.0f;
        // Runs one column past the last sector: the first and last columns share their positions
        // but carry u = 0 and u = 1, so the texture does not run backwards across the seam.
        for (int i = 0; i <= sectors; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(sectors);
            const float s = std::sin(polar * kDeg);
            // Already of unit length, so it serves as the normal and, scaled by the radius, as the
            // position. Row 0 is the bottom pole.
            const Vector3 n{s * std::cos(u * 360.0f * kDeg), -std::cos(polar * kDeg), s * std::sin(u * 360.0f * kDeg)};
            vertices.push_back(n * radius);
            normals.push_back(n);
            uv.push_back({u, v});
        }
    }
    const int row = sectors + 1;
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < sectors; ++i) {
            // a and b lie on row j, c and d above them on the next row. With 24 sectors a row
            // holds 25 vertices, so j = 1, i = 0 gives 25, 26, 50 and 51.
            const int a = j * row + i, b = a + 1, c = a + row, d = c + 1;
            // Outward winding: (a, c, b) and (b, c, d) seen from outside.
            if (j > 0) triangles.insert(triangles.end(), {a, c, b});
            // On the last stack c and d meet at the top pole and this triangle would have no area;
            // the j > 0 test drops its counterpart at the bottom.
            if (j < stacks - 1) triangles.insert(triangles.end(), {b, c, d});
        }
    auto mesh = create(std::move(name));
    mesh->setVertices(std::move(vertices));
    mesh->setNormals(std::move(normals));
    mesh->setUv(std::move(uv));
    mesh->setTriangles(std::move(triangles));
    return mesh;
}

std::shared_ptr<Mesh> Mesh::box(Vector3 size, std::string name) {
    // Half the size on each side of the origin. Each corner is stored three times, once per face,
    // to keep the edges hard.
    const Vector3 e = size * 0.5f;
    Builder b;
    b.quad({-e.x, -e.y, e.z}, {e.x, -e.y, e.z}, {e.x, e.y, e.z}, {-e.x, e.y, e.z}, Vector3::forward());
    b.quad({-e.x, -e.y, -e.z}, {e.x, -e.y, -e.z}, {e.x, e.y, -e.z}, {-e.x, e.y, -e.z}, -Vector3::forward());
    b.quad({e.x, -e.y, -e.z}, {e.x, -e.y, e.z}, {e.x, e.y, e.z}, {e.x, e.y, -e.z}, Vector3::right());
    b.quad({-e.x, -e.y, -e.z}, {-e.x, -e.y, e.z}, {-e.x, e.y, e.z}, {-e.x, e.y, -e.z}, -Vector3::right());
    b.quad({-e.x, e.y, -e.z}, {e.x, e.y, -e.z}, {e.x, e.y, e.z}, {-e.x, e.y, e.z}, Vector3::up());
    b.quad({-e.x, -e.y, -e.z}, {e.x, -e.y, -e.z}, {e.x, -e.y, e.z}, {-e.x, -e.y, e.z}, -Vector3::up());
    return b.finish(std::move(name));
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int sides, std::string name) {
    sides = std::max(sides, 3);
    Builder b;
    const float step = 360.0f / static_cast<float>(sides);
    for (int i = 0; i < sides; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = a0 + step;
        // Normals at the side's two edges point straight out from the axis, so neighbouring sides
        // agree where they meet and the wall shades as round.
        const Vector3 n0 = onCircle(1, a0, 0), n1 = onCircle(1, a1, 0);
        const int p = b.vertex(onCircle(radius, a0, 0), n0, {a0 / 360.0f, 0});
        const int q = b.vertex(onCircle(radius, a1, 0), n1, {a1 / 360.0f, 0});
        const int r = b.vertex(onCircle(radius, a1, height), n1, {a1 / 360.0f, 1});
        const int s = b.vertex(onCircle(radius, a0, height), n0, {a0 / 360.0f, 1});
        // Used for winding only; the stored normals stay n0 and n1.
        const Vector3 out = onCircle(1, (a0 + a1) * 0.5f, 0);
        b.triangle(p, q, r, out);
        b.triangle(p, r, s, out);
        for (float y : {0.0f, height}) {
            const Vector3 n = y > 0 ? Vector3::up() : -Vector3::up();
            // Caps need vertices of their own because their normals differ from the wall's. Their
            // texture coordinates all sit at the centre of the texture.
            const int c = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
            const int e0 = b.vertex(onCircle(radius, a0, y), n, {0.5f, 0.5f});
            const int e1 = b.vertex(onCircle(radius, a1, y), n, {0.5f, 0.5f});
            b.triangle(c, e0, e1, n);
        }
    }
    return b.finish(std::move(name));
}

std::shared_ptr<Mesh> Mesh::quad(Vector2 size, std::string name) {
    const Vector2 e = size * 0.5f;
    Builder b;
    // In this order the corners wind towards +z, so the builder swaps both triangles to face -z.
    // Positions and texture coordinates stay as given, with (0, 0) at the lowest x and y.
    b.quad({-e.x, -e.y, 0}, {e.x, -e.y, 0}, {e.x, e.y, 0}, {-e.x, e.y, 0}, -Vector3::forward());
    return b.finish(std::move(name));
}

}  // namespace engine
