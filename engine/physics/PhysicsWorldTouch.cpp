#include "engine/physics/PhysicsWorldTouch.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorldConversions.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine::detail {

namespace physics {

namespace {

// Whether two convex shapes touch: the distance between their cores (shapes without margins) is
// within their margins, or the cores overlap. No contact points are made, so a deep overlap
// costs no more than a near miss.
bool convexTouch(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
    btGjkEpaSolver2::sResults r;
    btVector3 guess = tb.getOrigin() - ta.getOrigin();
    if (guess.fuzzyZero()) guess.setValue(1, 0, 0);
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r))
        return r.distance <= a->getMargin() + b->getMargin() + 1e-6f;
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
}

// Tests a convex shape against the triangles of a mesh near it, in the mesh's own space.
struct TriangleTouch : btTriangleCallback {
    const btConvexShape* convex;
    btTransform convexInMesh;
    bool touching = false;
    void processTriangle(btVector3* v, int, int) override {
        if (touching) return;
        btTriangleShape triangle(v[0], v[1], v[2]);
        triangle.setMargin(0);
        btTransform identity;
        identity.setIdentity();
        touching = convexTouch(convex, convexInMesh, &triangle, identity);
    }
};

bool meshTouch(const btConcaveShape* mesh, const btTransform& tm, const btConvexShape* convex, const btTransform& tc) {
    TriangleTouch test;
    test.convex = convex;
    test.convexInMesh = tm.inverse() * tc;
    btVector3 lo, hi;
    convex->getAabb(test.convexInMesh, lo, hi);
    mesh->processAllTriangles(&test, lo, hi);
    return test.touching;
}

// Whether a sphere touches a solid hull, told from the hull's faces and edges where the answer is
// clear by `band`: 1 or 0, or -1 where only the general search can tell (near the touching
// distance). `centre` is in the hull's frame; `reach` is the distance from it to the hull at
// which the search counts a touch.
int sphereOnHull(const Shape& hull, const btVector3& centre, float reach, float band) {
    float top = -BT_LARGE_FLOAT;
    for (const Plane& face : hull.faces) {
        const float out = face.normal.dot(centre) - face.offset;
        // A face it is further out from than it reaches: the hull lies behind that plane.
        if (out > reach + band) return 0;
        top = std::max(top, out);
    }
    if (top <= -band) return 1;
    if (top <= 0) return reach > 2 * band ? 1 : -1;
    // Outside: the hull's nearest point is the foot on a face it stands over, or on an edge. The
    // answer is 1 as soon as one of them is nearer than the band, whatever the others give.
    float nearest = BT_LARGE_FLOAT;
    for (const Plane& face : hull.faces) {
        const float out = face.normal.dot(centre) - face.offset;
        if (out <= 0 || out * out >= nearest) continue;
        const btVector3 foot = centre - face.normal * out;
        bool over = true;
        for (const Plane& other : hull.faces)
            if (&other != &face && other.normal.dot(foot) - other.offset > 0) {
                over = false;
                break;
            }
        if (over) nearest = out * out;
    }
    if (std::sqrt(nearest) < reach - band) return 1;
    // The hull lies behind the plane `top` was measured from, so no edge is nearer than `top`,
    // less what rounding takes off an edge's measure (a far smaller share of the coordinates than
    // `room`). A foot within the band then leaves the answer to the general search whatever the
    // edges give, as a ball resting on a face does.
    const float size = maxAbs(fromBt(centre)) + maxAbs(hull.centre) + maxAbs(hull.extents);
    const float room = 1e-5f * (1 + size);
    if (std::sqrt(nearest) <= reach + band && top - room >= reach - band) return -1;
    for (const auto& [a, b] : hull.edges) {
        const btVector3 along = b - a;
        const float t = std::clamp(along.dot(centre - a) / along.length2(), 0.0f, 1.0f);
        nearest = std::min(nearest, (a + along * t - centre).length2());
        if (std::sqrt(nearest) < reach - band) return 1;
    }
    const float distance = std::sqrt(nearest);
    if (distance > reach + band) return 0;
    if (distance < reach - band) return 1;
    return -1;
}

// The general search stops within a ten-thousandth of the distance it measures, calls shapes
// under a ten-thousandth apart touching, and its placements round with their distance from the
// origin: answers this far from its own are left to it.
float searchBand(float reach, float far) { return 2e-4f + 2e-4f * reach + 1e-5f * far; }

bool isSphere(const Shape& s) { return s.collision->getShapeType() == SPHERE_SHAPE_PROXYTYPE; }

int sphereShortcut(const Shape& sphere, const btTransform& ts, const Shape& hull, const btTransform& th) {
    if (hull.faces.empty()) return -1;
    // As the general test sums them: a sphere is its centre grown by its margin.
    const float reach = sphere.collision->getMargin() + hull.collision->getMargin() + 1e-6f;
    const btVector3& centre = ts.getOrigin();
    const float far = maxAbs(fromBt(centre)) + maxAbs(hull.centre) + maxAbs(hull.extents) + reach;
    return sphereOnHull(hull, th.invXform(centre), reach, searchBand(reach, far));
}

}  // namespace

bool touch(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb) {
    const bool concaveA = a->isConcave(), concaveB = b->isConcave();
    if (!concaveA && !concaveB)
        return convexTouch(static_cast<const btConvexShape*>(a), ta, static_cast<const btConvexShape*>(b), tb);
    // Two triangle meshes have no inside to overlap in.
    if (concaveA && concaveB) return false;
    if (concaveA) return meshTouch(static_cast<const btConcaveShape*>(a), ta, static_cast<const btConvexShape*>(b), tb);
    return meshTouch(static_cast<const btConcaveShape*>(b), tb, static_cast<const btConvexShape*>(a), ta);
}

int shortcut(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb) {
    if (isSphere(a)) return sphereShortcut(a, ta, b, tb);
    if (isSphere(b)) return sphereShortcut(b, tb, a, ta);
    return -1;
}

bool sphereNearShape(const btVector3& center, float radius, const btCollisionShape& shape, const btTransform& placed) {
    btTransform identity;
    identity.setIdentity();
    btVector3 lo, hi;
    shape.getAabb(identity, lo, hi);
    const btVector3 local = placed.invXform(center);
    btVector3 nearest = local;
    nearest.setMax(lo);
    nearest.setMin(hi);
    return (nearest - local).length2() <= radius * radius + 1e-6f;
}

}  // namespace physics

using namespace physics;

bool PhysicsWorld::Impl::touches(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb) {
    const int settled = shortcuts ? shortcut(a, ta, b, tb) : -1;
    if (settled >= 0) return settled == 1;
#if LS_ENGINE_VALIDATION
    ++searches;
#endif
    return touch(a.collision.get(), ta, b.collision.get(), tb);
}

}  // namespace engine::detail
