/*
 * Finds the colliders a sphere touches by narrowing in stages: bodies whose boxes meet the
 * sphere's box, then those on the wanted layers, then those sphereNearShape lets through, and last
 * those that pass the touch test. The probe sphere and the list of hits belong to the world and
 * are reused, so queries on it must not overlap.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorldConversions.h"
#include "engine/physics/PhysicsWorldGather.h"
#include "engine/physics/PhysicsWorldTouch.h"

// The colliders a sphere touches.
namespace engine {

namespace detail {

using namespace physics;

int PhysicsWorld::overlapSphere(Vector3 center, float radius, std::span<Handle<Collider>> results,
                                LayerMask layers, TriggerQuery triggers) {
    // Written as a negation so that a NaN radius is refused along with negative ones; a radius of
    // 0 goes on.
    if (results.empty() || !(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) ||
        !std::isfinite(center.y) || !std::isfinite(center.z))
        return 0;
    Impl& m = *m_Impl;
    // Must come before the tree is walked, or bodies would be sought by outdated boxes.
    m.drawStale();
    static_cast<btSphereShape&>(*m.probe.collision).setUnscaledRadius(radius);
    btTransform at;
    at.setIdentity();
    at.setOrigin(bt(center));
    const btVector3 reach(radius, radius, radius);
    m.hits.clear();
    BoxGather gather;
    gather.out = &m.hits;
    gather.groupBoxes = m.groupsTurnWhole;
    gather.box = btDbvtVolume::FromMM(bt(center) - reach, bt(center) + reach);
    gather.mask = triggers == TriggerQuery::Collide ? (kSolid | kTrigger) : kSolid;
    gather.run(m.tree);
    // Makes the order independent of the tree's layout, which also settles who is left out: with
    // room for two and five touching, the two lowest sequences are returned.
    std::sort(m.hits.begin(), m.hits.end(), [](const ColliderBody* a, const ColliderBody* b) { return a->sequence < b->sequence; });
    size_t n = 0;
    for (ColliderBody* body : m.hits) {
        if (n == results.size()) break;
        if (!layers.contains(body->transform->sceneObject().layer())) continue;
        const btTransform placed = placement(*body);
        // Turned segments' world boxes overlap their neighbours'; their own boxes do not.
        if (!sphereNearShape(bt(center), radius, *body->shape->collision, placed)) continue;
        if (m.touches(m.probe, at, *body->shape, placed))
            results[n++] = Handle<Collider>(body->owner);
    }
    return static_cast<int>(n);
}

}  // namespace detail

int Physics::overlapSphere(Vector3 center, float radius, std::span<Handle<Collider>> results, LayerMask layers,
                           TriggerQuery triggers) {
    return detail::PhysicsWorld::get().overlapSphere(center, radius, results, layers, triggers);
}

}  // namespace engine
