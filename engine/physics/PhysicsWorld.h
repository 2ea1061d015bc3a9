#pragma once

#include <memory>
#include <span>

#include "engine/core/Bounds.h"
#include "engine/core/Object.h"
#include "engine/physics/Physics.h"

namespace engine::detail {

struct ColliderBody;

// The collision world behind the colliders (engine-internal: the collision library stays out of
// every header but the world's own, PhysicsWorld*.h). Its parts: the shapes, the bodies with
// their frames and groups, their placement, keeping them in step with the transforms (Frames),
// the touch tests, the box gathering, the triggers' pass and the queries.
class PhysicsWorld {
public:
    static PhysicsWorld& get();

    // Enable and disable; release frees what add made (the collider's destruction).
    void add(Collider& collider);
    void remove(Collider& collider);
    void release(Collider& collider);
    void rebuildShape(Collider& collider);
    void triggerChanged(Collider& collider);
    Bounds bounds(const Collider& collider) const;

    void syncTransforms();
    void runPass();
    int overlapSphere(Vector3 center, float radius, std::span<Handle<Collider>> results, LayerMask layers,
                      TriggerQuery triggers);
    int count() const;
#if LS_ENGINE_VALIDATION
    // Validation only: each fast path beside the slow one it stands for, with the counts that show
    // which ran. Pairs of a sphere and a solid hull are settled from the hull's faces where that is
    // clear, else by the general distance search (counted); off, every pair goes to the search.
    void setShortcuts(bool on);
    long long searches() const;
    // A group of frames (the rings under a tower) that only turned leaves its frames where they
    // were in its space and works out their placements when first needed, and a frame whose
    // parent's change stamp stayed is not read again; off, every pass reads every parent, places
    // every frame again and queries look at every frame of a group.
    void setGroupsTurnWhole(bool on);
    long long framesPlaced() const;
    long long parentsRead() const;
#endif
    // Forgets the pairs in touch (a test reset; the colliders take their bodies with them).
    void reset();

private:
    PhysicsWorld();
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine::detail
