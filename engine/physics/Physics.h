#pragma once

#include <span>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"

namespace engine {

// Whether a query reports triggers.
enum class TriggerQuery { Collide, Ignore };

// Queries against the colliders that take part. The engine's order of results is the order in
// which the colliders joined (were last enabled), earliest first.
class Physics {
public:
    // Colliders on the layers of `layers` touching the sphere (surfaces touching count), at most
    // results.size() of them, written from the start of `results`; returns how many. A radius
    // below 0, a non-finite value or an empty buffer finds nothing. Allocates nothing once warm.
    static int overlapSphere(Vector3 center, float radius, std::span<Handle<Collider>> results,
                             LayerMask layers = LayerMask::everything(), TriggerQuery triggers = TriggerQuery::Collide);
    // Places every collider where its object is now (the physics pass does it each fixed step).
    static void syncTransforms();
    // Colliders taking part.
    static int colliderCount();
};

namespace detail {
// The physics pass: colliders follow their objects, then trigger enters and exits are reported.
void runPhysicsPass();
}  // namespace detail

}  // namespace engine
