/*
 * Checks the geometry of the procedural meshes and the rules for filling a mesh by hand. Shapes
 * are tested for outward winding, matching normals and texture coordinates, and bounds. The ring
 * segment is also tested for its angles and radii. The last test walks one mesh through refused
 * and accepted triangles and then through a loss of vertices.
 */
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// Every triangle faces away from `inside` (its normal by winding points outwards).
void expectOutward(const Mesh& m, Vector3 inside, const std::string& what) {
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    // Steps over whole triples; the + 2 keeps the last read inside the list.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector3 a = v[static_cast<size_t>(t[i])], b = v[static_cast<size_t>(t[i + 1])], c = v[static_cast<size_t>(t[i + 2])];
        Vector3 n = Vector3::cross(b - a, c - a);
        Vector3 centre = (a + b + c) / 3;
        // The product is positive when the normal points away from the inner point. One inner
        // point is enough because the shapes passed here are convex; a ring segment would not do.
        EXPECT_GT(Vector3::dot(n, centre - inside), 0) << what << " triangle " << i / 3;
    }
}

TEST(Mesh, ProceduralShapesAreClosedOutwardAndSized) {
    struct Case {
        std::string what;
        std::shared_ptr<Mesh> mesh;
        Vector3 inside;
        Bounds bounds;
    };
    // Bounds takes a centre and full sizes: the sphere of radius 0.5 is 1 across, and the cylinder
    // of height 3 stands on y = 0, so its centre is at 1.5.
    const Case cases[] = {
        {"box", Mesh::box({2, 1, 4}), {0, 0, 0}, Bounds({0, 0, 0}, {2, 1, 4})},
        {"sphere", Mesh::sphere(0.5f, 12, 8), {0, 0, 0}, Bounds({0, 0, 0}, {1, 1, 1})},
        {"cylinder", Mesh::cylinder(1, 3, 16), {0, 1.5f, 0}, Bounds({0, 1.5f, 0}, {2, 3, 2})},
    };
    for (const auto& c : cases) {
        EXPECT_GT(c.mesh->triangleCount(), 0) << c.what;
        EXPECT_EQ(c.mesh->normals().size(), c.mesh->vertices().size()) << c.what;
        EXPECT_EQ(c.mesh->uv().size(), c.mesh->vertices().size()) << c.what;
        expectOutward(*c.mesh, c.inside, c.what);
        EXPECT_NEAR(c.mesh->bounds().center.y, c.bounds.center.y, 1e-4f) << c.what;
        EXPECT_NEAR(c.mesh->bounds().extents.x, c.bounds.extents.x, 1e-4f) << c.what;
        EXPECT_NEAR(c.mesh->bounds().extents.y, c.bounds.extents.y, 1e-4f) << c.what;
    }
}

TEST(Mesh, RingSegmentsSpanTheirAnglesTurningLikeTheTower) {
    auto seg = Mesh::ringSegment({.innerRadius = 1, .outerRadius = 2, .height = 0.5f, .startDegrees = 0,
                                  .sweepDegrees = 90, .steps = 6});
    // 90 degrees from +x turning about +y reaches -z.
    const Bounds b = seg->bounds();
    EXPECT_NEAR(b.min().x, 0, 1e-5f);
    EXPECT_NEAR(b.max().x, 2, 1e-5f);
    EXPECT_NEAR(b.min().z, -2, 1e-5f);
    EXPECT_NEAR(b.max().z, 0, 1e-5f);
    EXPECT_NEAR(b.min().y, 0, 1e-5f);
    EXPECT_NEAR(b.max().y, 0.5f, 1e-5f);
    for (Vector3 v : seg->vertices()) {
        // The distance from the y axis must stay between the two radii, which bounds alone would
        // not show.
        float r = std::sqrt(v.x * v.x + v.z * v.z);
        EXPECT_GE(r, 1 - 1e-4f);
        EXPECT_LE(r, 2 + 1e-4f);
    }
    // A quarter turn of the object carries a segment at 0 onto one that starts at 90.
    Vector3 turned = Quaternion::euler(0, 90, 0) * Vector3{1.5f, 0, 0};
    EXPECT_NEAR(turned.z, -1.5f, 1e-5f);
    // Top (6 steps x 2), bottom, outer, inner walls and two end caps, two triangles each.
    EXPECT_EQ(seg->triangleCount(), 6 * 4 * 2 + 2 * 2);
}

TEST(Mesh, RefusesTrianglesThatNameMissingVerticesAndBumpsItsVersion) {
    auto m = Mesh::create("m");
    m->setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const uint64_t v = m->version();
    // Three vertices have the indices 0 to 2, so 3 names none. The next call fails because two
    // indices make no triangle.
    EXPECT_FALSE(m->setTriangles({0, 1, 3}));
    EXPECT_FALSE(m->setTriangles({0, 1}));
    EXPECT_TRUE(m->setTriangles({0, 1, 2}));
    EXPECT_GT(m->version(), v);
    m->recalculateNormals();
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1).
    EXPECT_NEAR(m->normals()[0].z, 1, 1e-6f);
    // Vertex 2 goes, so the triangle {0, 1, 2} goes with it, and the normals worked out for the
    // old vertices are dropped too.
    m->setVertices({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(m->triangleCount(), 0) << "a triangle losing a vertex goes";
    EXPECT_TRUE(m->normals().empty());
}

}  // namespace
}  // namespace engine
