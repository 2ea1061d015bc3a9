/*
 * Builds the collision shape of a body's collider at a given scale and measures its box. Boxes and
 * spheres get a shape of their own with the scale worked into their sizes, while mesh shapes are
 * sought in the cache first and kept there once built. A convex mesh becomes a hull, with its
 * faces and edges when it has an inside; other meshes become a triangle tree under a scaling
 * wrapper. The centre of a box or sphere goes to the body, and its placement applies it.
 */
#include "engine/physics/PhysicsWorldShapes.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorldBodies.h"
#include "engine/physics/PhysicsWorldConversions.h"

namespace engine::detail::physics {

namespace {

// Bullet wants a margin around shapes; boxes keep their outer size whatever the margin, as long
// as it fits inside them.
std::unique_ptr<btCollisionShape> makeBox(Vector3 halfExtents) {
    auto box = std::make_unique<btBoxShape>(bt(halfExtents));
    const float smallest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    // Half sizes (1, 1, 1) get a margin of 0.04, while a plate of (1, 1, 0.02) gets 0.01, half its
    // thinnest side.
    box->setMargin(std::min(0.04f, smallest * 0.5f));
    return box;
}

// Hulls with more faces than this are left to the general search.
constexpr int kMostFaces = 256;

// A hull's faces, as planes each through the points furthest along its normal, and its edges;
// none for a hull without an inside (flat, a line or a point).
void findFeatures(Shape& shape, const btConvexHullShape& hull) {
    std::vector<btVector3> points(static_cast<size_t>(hull.getNumPoints()));
    for (size_t i = 0; i < points.size(); ++i) points[i] = hull.getScaledPoint(static_cast<int>(i));
    if (points.size() < 4) return;
    btConvexHullComputer computer;
    computer.compute(points[0].m_floats, sizeof(btVector3), static_cast<int>(points.size()), 0, 0);
    const int corners = computer.vertices.size();
    if (corners < 4 || computer.faces.size() > kMostFaces) return;
    btVector3 middle(0, 0, 0);
    for (int i = 0; i < corners; ++i) middle += computer.vertices[i];
    middle /= static_cast<float>(corners);
    float size = 0;
    for (const btVector3& p : points) size = std::max(size, (p - middle).length());
    // Gathered apart and handed over at the end, so giving up on any face leaves the shape with no
    // faces or edges instead of part of them.
    std::vector<Plane> faces;
    faces.reserve(static_cast<size_t>(computer.faces.size()));
    for (int f = 0; f < computer.faces.size(); ++f) {
        // The polygon's normal summed over its edges (Newell), pointing away from the middle.
        const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
        const btConvexHullComputer::Edge* edge = first;
        btVector3 normal(0, 0, 0);
        do {
            const btVector3& a = computer.vertices[edge->getSourceVertex()];
            const btVector3& b = computer.vertices[edge->getTargetVertex()];
            normal += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()),
                                (a.x() - b.x()) * (a.y() + b.y()));
            edge = edge->getNextEdgeOfFace();
        } while (edge != first);
        // The summed normal is twice the polygon's area long, so the limit goes with the square of
        // the size; a sliver below it has no direction worth using.
        if (!(normal.length() > 1e-12f * size * size)) return;
        normal.normalize();
        if (normal.dot(computer.vertices[first->getSourceVertex()] - middle) < 0) normal = -normal;
        float offset = -BT_LARGE_FLOAT;
        // Taken over all the points, not just this face's corners, so rounding in the computed
        // hull cannot leave a point outside the plane.
        for (const btVector3& p : points) offset = std::max(offset, normal.dot(p));
        // The middle well inside every face, or the hull has no inside to speak of.
        if (!(offset - normal.dot(middle) > 1e-3f * size)) return;
        faces.push_back({normal, offset});
    }
    for (int e = 0; e < computer.edges.size(); ++e) {
        const btConvexHullComputer::Edge& edge = computer.edges[e];
        // The computer lists an edge once in each direction; of 2 to 5 and 5 to 2 only the first
        // is kept.
        if (edge.getSourceVertex() < edge.getTargetVertex())
            shape.edges.emplace_back(computer.vertices[edge.getSourceVertex()], computer.vertices[edge.getTargetVertex()]);
    }
    shape.faces = std::move(faces);
}

std::shared_ptr<Shape> buildMeshShape(const MeshCollider& m, Vector3 scale) {
    auto shape = std::make_shared<Shape>();
    const Mesh* mesh = m.mesh().get();
    if (!mesh || mesh->vertexCount() == 0) {
        // A point stands in so that `collision` is never null and can be measured; `empty` is what
        // keeps the body out of the gathered hits.
        shape->collision = std::make_unique<btSphereShape>(0);
        shape->empty = true;
        return shape;
    }
    shape->mesh = m.mesh();
    shape->meshVersion = mesh->version();
    if (m.convex()) {
        auto hull = std::make_unique<btConvexHullShape>();
        std::vector<Vector3> points = mesh->vertices();
        // Sorted because unique drops only neighbouring duplicates, and vertices shared by several
        // triangles may be repeated far apart.
        std::sort(points.begin(), points.end(), [](Vector3 a, Vector3 b) {
            return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
        });
        points.erase(std::unique(points.begin(), points.end()), points.end());
        for (Vector3 p : points) hull->addPoint(bt(p), false);
        // The points were added without updating the box, so it is brought up to date once here.
        hull->recalcLocalAabb();
        // The hull itself is the surface: a margin would grow it past the mesh.
        hull->setMargin(0);
        // Must come before findFeatures, which reads scaled points: planes and edges found earlier
        // would fit the unscaled mesh.
        hull->setLocalScaling(bt(scale));
        findFeatures(*shape, *hull);
        shape->collision = std::move(hull);
        return shape;
    }
    shape->triangles = std::make_unique<btTriangleMesh>();
    const auto& v = mesh->vertices();
    const auto& t = mesh->triangles();
    // Indices left over at the end are ignored: eight of them make two triangles.
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        shape->triangles->addTriangle(bt(v[static_cast<size_t>(t[i])]), bt(v[static_cast<size_t>(t[i + 1])]),
                                      bt(v[static_cast<size_t>(t[i + 2])]), false);
    if (shape->triangles->getNumTriangles() == 0) {
        shape->triangles.reset();
        shape->collision = std::make_unique<btSphereShape>(0);
        shape->empty = true;
        return shape;
    }
    // The library keeps plain pointers here, from the wrapper to the tree and from the tree to the
    // triangles, so the shape holds all three for as long as it lives.
    shape->tree = std::make_unique<btBvhTriangleMeshShape>(shape->triangles.get(), true);
    shape->collision = std::make_unique<btScaledBvhTriangleMeshShape>(shape->tree.get(), bt(scale));
    return shape;
}

void measure(Shape& shape) {
    btTransform identity;
    identity.setIdentity();
    btVector3 lo, hi;
    // Measured with no turn or offset, so whoever uses the box must add the body's placement.
    // Bounds of -1 and 3 on an axis give centre 1 and half size 2.
    shape.collision->getAabb(identity, lo, hi);
    shape.centre = fromBt((lo + hi) * 0.5f);
    shape.extents = fromBt((hi - lo) * 0.5f);
}

}  // namespace

void buildShape(ColliderBody& body, Vector3 scale, ShapeCache& cache) {
    const Collider& c = *body.owner;
    // Mesh colliders keep this zero, also when a shared shape is returned early. Since settle
    // reads the centre, a changed one reaches the placement only when the body is settled
    // afterwards.
    body.center = Vector3::zero();
    body.shapeDirty = false;
    if (c.kind() == Collider::Kind::Mesh) {
        const auto& m = static_cast<const MeshCollider&>(c);
        if (m.mesh() && m.mesh()->vertexCount() > 0) {
            if (auto shared = cache.find(m, scale)) {
                body.shape = std::move(shared);
                return;
            }
        }
        auto shape = buildMeshShape(m, scale);
        measure(*shape);
        if (!shape->mesh.expired()) cache.keep(m, scale, shape);
        body.shape = std::move(shape);
        return;
    }
    auto shape = std::make_shared<Shape>();
    if (c.kind() == Collider::Kind::Sphere) {
        const auto& s = static_cast<const SphereCollider&>(c);
        // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at (1, 3,
        // 2) becomes 1.5.
        const float k = std::max({scale.x, scale.y, scale.z});
        shape->collision = std::make_unique<btSphereShape>(s.radius() * k);
        body.center = s.center();
    } else {
        // Every kind other than mesh and sphere lands here and is cast to a box, so a new kind
        // needs its own branch first.
        const auto& b = static_cast<const BoxCollider&>(c);
        shape->collision = makeBox(Vector3::scale(b.size() * 0.5f, scale));
        body.center = b.center();
    }
    measure(*shape);
    body.shape = std::move(shape);
}

}  // namespace engine::detail::physics
