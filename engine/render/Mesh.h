#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace engine {

// The shape of a ring segment: a wedge of an annulus, standing on y = 0 and `height` tall,
// from `startDegrees` counter-clockwise (seen from above) over `sweepDegrees`, its arc in
// `steps` straight pieces.
struct RingSegmentDef {
    float innerRadius = 0.5f;
    float outerRadius = 1.5f;
    float height = 0.3f;
    float startDegrees = 0;
    float sweepDegrees = 30;
    int steps = 4;
};

// Vertices, normals, texture coordinates and triangles (three vertex indexes each, counter-
// clockwise seen from outside). Shared by every filter and collider that uses it; the version
// rises with every change so that a drawing backend takes the new data.
class Mesh {
public:
    static std::shared_ptr<Mesh> create(std::string name = {});

    // Made in code: nothing is loaded from files.
    static std::shared_ptr<Mesh> ringSegment(const RingSegmentDef& def, std::string name = "RingSegment");
    // A UV sphere around the origin; at least 3 sectors and 2 stacks.
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int sectors = 24, int stacks = 16,
                                        std::string name = "Sphere");
    // A box centred on the origin.
    static std::shared_ptr<Mesh> box(Vector3 size = Vector3::one(), std::string name = "Box");
    // An upright cylinder standing on y = 0; at least 3 sides.
    static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1, int sides = 24,
                                          std::string name = "Cylinder");
    // A square in the x-y plane facing -z (towards a camera looking along +z).
    static std::shared_ptr<Mesh> quad(Vector2 size = Vector2::one(), std::string name = "Quad");

    const std::string& name() const { return m_Name; }
    // A new name changes which queries of the render model take the mesh.
    void setName(std::string name);

    const std::vector<Vector3>& vertices() const { return m_Vertices; }
    const std::vector<Vector3>& normals() const { return m_Normals; }
    const std::vector<Vector2>& uv() const { return m_Uv; }
    const std::vector<int>& triangles() const { return m_Triangles; }
    // Replaces the vertices and recomputes the bounds; normals and uv of another length are
    // dropped.
    void setVertices(std::vector<Vector3> vertices);
    void setNormals(std::vector<Vector3> normals);
    void setUv(std::vector<Vector2> uv);
    // Refused (false, nothing changed) unless a whole number of triangles names existing
    // vertices.
    bool setTriangles(std::vector<int> triangles);
    // Face normals averaged at each vertex.
    void recalculateNormals();

    const Bounds& bounds() const { return m_Bounds; }
    int vertexCount() const { return static_cast<int>(m_Vertices.size()); }
    int triangleCount() const { return static_cast<int>(m_Triangles.size() / 3); }
    uint64_t version() const { return m_Version; }

private:
    explicit Mesh(std::string name) : m_Name(std::move(name)) {}
    void recalculateBounds();

    std::string m_Name;
    std::vector<Vector3> m_Vertices;
    std::vector<Vector3> m_Normals;
    std::vector<Vector2> m_Uv;
    std::vector<int> m_Triangles;
    Bounds m_Bounds;
    uint64_t m_Version = 0;
};

}  // namespace engine
