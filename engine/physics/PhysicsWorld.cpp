/*
 * Gives each collider a body, which ties it to its transform, shape and place in the world. add
 * creates the body on first use and joins it to its parent's frame, remove takes it out but keeps
 * it for the next enable, and release deletes it. The live count, the trigger list and inWorld
 * change together in add and remove, so both return early when there is nothing to do.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <memory>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/FrameSystems.h"
#include "engine/physics/PhysicsWorldConversions.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

namespace detail {

using namespace physics;

PhysicsWorld& PhysicsWorld::get() {
    // Never destroyed, like the object world: colliders dying at process exit still find it.
    static PhysicsWorld* world = new PhysicsWorld();
    // Set up after the world, which both callbacks use, and once only, on the first call.
    static ResetOnTestReset reset{"PhysicsWorld", [] { world->reset(); }};
    static FrameSystem pass{FramePoint::FixedStep, "physics", [] { world->runPass(); }};
    return *world;
}

PhysicsWorld::PhysicsWorld() : m_Impl(std::make_unique<Impl>()) {}

void PhysicsWorld::reset() {
    m_Impl->touching.clear();
    m_Impl->next.clear();
    m_Impl->exits.clear();
    m_Impl->enters.clear();
#if LS_ENGINE_VALIDATION
    // Both fast paths come back on, so a test that turned one off does not affect the next.
    m_Impl->shortcuts = true;
    m_Impl->groupsTurnWhole = true;
#endif
}

int PhysicsWorld::count() const { return m_Impl->live; }
#if LS_ENGINE_VALIDATION
void PhysicsWorld::setShortcuts(bool on) { m_Impl->shortcuts = on; }
long long PhysicsWorld::searches() const { return m_Impl->searches; }
void PhysicsWorld::setGroupsTurnWhole(bool on) { m_Impl->groupsTurnWhole = on; }
long long PhysicsWorld::framesPlaced() const { return m_Impl->framesPlaced; }
long long PhysicsWorld::parentsRead() const { return m_Impl->parentsRead; }
#endif

void PhysicsWorld::add(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body) {
        body = new ColliderBody();
        body->owner = &collider;
        body->transform = &collider.transform();
        collider.m_Body = body;
    }
    if (body->inWorld) return;
    const ParentPose p = parentPose(collider.transform().parent());
    const Vector3 scale = worldScale(p.scale, collider.transform());
    // A collider enabled again keeps the shape it had unless its settings or its scale changed
    // meanwhile: pooled objects go off and on all the time, and a hull takes allocations to build.
    if (body->shapeDirty || !body->shape || !(scale == body->scale)) {
        body->scale = scale;
        // Must come before the join, which draws the body's box from the shape's extents.
        buildShape(*body, body->scale, m_Impl->shapes);
    }
    body->trigger = collider.isTrigger();
    m_Impl->join(*body, p);
    body->inWorld = true;
    // A fresh number on each join puts the collider last in the result order: if A and B hold 5
    // and 6, A enabled again gets 7 and follows B.
    body->sequence = m_Impl->nextSequence++;
    ++m_Impl->live;
    if (body->trigger) m_Impl->triggers.push_back(body);
}

void PhysicsWorld::remove(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body || !body->inWorld) return;
    m_Impl->leave(*body);
    body->inWorld = false;
    --m_Impl->live;
    // Asks the body, not the collider: in triggerChanged the collider's flag has already flipped,
    // while the body still tells which list it is in.
    if (body->trigger) std::erase(m_Impl->triggers, body);
}

void PhysicsWorld::release(Collider& collider) {
    // Frames and lists hold plain pointers to the body, so it leaves them before it is deleted.
    remove(collider);
    delete collider.m_Body;
    collider.m_Body = nullptr;
}

void PhysicsWorld::rebuildShape(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body) return;
    if (!body->inWorld) {
        body->shapeDirty = true;
        return;
    }
    buildShape(*body, body->scale, m_Impl->shapes);
    // Placed where it is now, as when it joined.
    m_Impl->leave(*body);
    // Only the placement is redone, so the body keeps its sequence number and its place in the
    // result order. The parent is read afresh, as it may have changed since the last pass.
    m_Impl->join(*body, parentPose(collider.transform().parent()));
}

void PhysicsWorld::triggerChanged(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body || !body->inWorld) return;
    // Its pairs were formed under the old groups: leave and join again.
    remove(collider);
    add(collider);
}

Bounds PhysicsWorld::bounds(const Collider& collider) const {
    const ColliderBody* body = collider.m_Body;
    if (!body || !body->inWorld) return {};
    btVector3 lo, hi;
    body->shape->collision->getAabb(placement(*body), lo, hi);
    return Bounds::fromMinMax(fromBt(lo), fromBt(hi));
}

void PhysicsWorld::syncTransforms() { m_Impl->syncAll(); }


}  // namespace detail

void Physics::syncTransforms() { detail::PhysicsWorld::get().syncTransforms(); }

int Physics::colliderCount() { return detail::PhysicsWorld::get().count(); }

void detail::runPhysicsPass() { detail::PhysicsWorld::get().runPass(); }
}  // namespace engine
