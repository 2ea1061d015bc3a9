#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/loop/FrameSystems.h"
#include "engine/render/Mesh.h"

// Index of this file
// [SECTION] Bodies and shapes
// [SECTION] Placement
// [SECTION] The world
// [SECTION] Touch tests
// [SECTION] Triggers
// [SECTION] Queries

namespace engine {

namespace detail {

namespace {

// Broadphase groups, which box queries filter by.
constexpr int kSolid = 1 << 0;
constexpr int kTrigger = 1 << 1;

btVector3 bt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Vector3 absolute(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Bodies and shapes

struct ColliderBody {
    Collider* owner = nullptr;
    // The owner's transform, which lives as long as its object.
    const Transform* transform = nullptr;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    // A triangle mesh: the unscaled tree under a scaled wrapper (the wrapper is `shape`).
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    uint64_t sequence = 0;
    bool inWorld = false;
    bool shapeDirty = true;
    // A mesh collider without triangles or vertices: it takes part but touches nothing.
    bool empty = false;
    // Where it is: its centre in the world, its turn and scale (as of the last pass).
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{NAN, NAN, NAN};
    Vector3 center;  // local offset of spheres and boxes
    // Where the broadphase last boxed it, and how far its shape reaches from its centre.
    Vector3 boxedPosition;
    Quaternion boxedRotation;
    float reach = 0;
};

namespace {

// Bullet wants a margin around shapes; boxes keep their outer size whatever the margin, as long
// as it fits inside them.
std::unique_ptr<btCollisionShape> makeBox(Vector3 halfExtents) {
    auto box = std::make_unique<btBoxShape>(bt(halfExtents));
    const float smallest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    box->setMargin(std::min(0.04f, smallest * 0.5f));
    return box;
}

void buildShape(ColliderBody& body, Vector3 scale) {
    const Collider& c = *body.owner;
    body.tree.reset();
    body.triangles.reset();
    body.center = Vector3::zero();
    body.empty = false;
    switch (c.kind()) {
        case Collider::Kind::Sphere: {
            const auto& s = static_cast<const SphereCollider&>(c);
            const float k = std::max({scale.x, scale.y, scale.z});
            body.shape = std::make_unique<btSphereShape>(s.radius() * k);
            body.center = s.center();
            break;
        }
        case Collider::Kind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            body.shape = makeBox(Vector3::scale(b.size() * 0.5f, scale));
            body.center = b.center();
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            const Mesh* mesh = m.mesh().get();
            if (!mesh || mesh->vertexCount() == 0) {
                body.shape = std::make_unique<btSphereShape>(0);
                body.empty = true;
                break;
            }
            if (m.convex()) {
                auto hull = std::make_unique<btConvexHullShape>();
                std::vector<Vector3> points = mesh->vertices();
                std::sort(points.begin(), points.end(), [](Vector3 a, Vector3 b) {
                    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
                });
                points.erase(std::unique(points.begin(), points.end()), points.end());
                for (Vector3 p : points) hull->addPoint(bt(p), false);
                hull->recalcLocalAabb();
                // The hull itself is the surface: a margin would grow it past the mesh.
                hull->setMargin(0);
                hull->setLocalScaling(bt(scale));
                body.shape = std::move(hull);
            } else {
                body.triangles = std::make_unique<btTriangleMesh>();
                const auto& v = mesh->vertices();
                const auto& t = mesh->triangles();
                for (size_t i = 0; i + 2 < t.size(); i += 3)
                    body.triangles->addTriangle(bt(v[static_cast<size_t>(t[i])]), bt(v[static_cast<size_t>(t[i + 1])]),
                                                bt(v[static_cast<size_t>(t[i + 2])]), false);
                if (body.triangles->getNumTriangles() == 0) {
                    body.triangles.reset();
                    body.shape = std::make_unique<btSphereShape>(0);
                    body.empty = true;
                    break;
                }
                body.tree = std::make_unique<btBvhTriangleMeshShape>(body.triangles.get(), true);
                body.shape = std::make_unique<btScaledBvhTriangleMeshShape>(body.tree.get(), bt(scale));
            }
            break;
        }
    }
    body.object.setCollisionShape(body.shape.get());
    body.shapeDirty = false;
    btTransform identity;
    identity.setIdentity();
    btVector3 lo, hi;
    body.shape->getAabb(identity, lo, hi);
    body.reach = std::max(lo.length(), hi.length());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Placement

namespace {

// How far a collider may move before its broadphase box is redrawn: boxes are drawn this much
// larger, so a turning tower redraws its boxes every few steps instead of every step.
constexpr float kSlack = 0.4f;

float dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
float squared(float v) { return v * v; }

// Position, turn and scale of a local point as the transform getters give them (a product of
// the local turns, a product of the local scales, the point through every parent's placement).
struct Pose {
    Vector3 point;
    Quaternion rotation;
    Vector3 scale;
};

// The world placement of the parent last asked for, which the colliders of one ring share: its
// cached matrix, the product of the turns above and of the scales above.
struct ParentPose {
    const Transform* parent = nullptr;
    Matrix4x4 world;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
};

Pose poseOf(const Transform& t, Vector3 local, ParentPose* cache) {
    ParentPose fresh;
    ParentPose& p = cache ? *cache : fresh;
    const Transform* parent = t.parent();
    if (!parent) {
        p = ParentPose{};
    } else if (p.parent != parent || !cache) {
        p.parent = parent;
        p.world = parent->localToWorldMatrix();
        p.rotation = parent->localRotation();
        p.scale = parent->localScale();
        for (const Transform* n = parent->parent(); n; n = n->parent()) {
            p.rotation = n->localRotation() * p.rotation;
            p.scale = Vector3::scale(n->localScale(), p.scale);
        }
    }
    const Vector3 inParent = t.localPosition() + t.localRotation() * Vector3::scale(t.localScale(), local);
    return Pose{p.world.multiplyPoint3x4(inParent), p.rotation * t.localRotation(),
                absolute(Vector3::scale(p.scale, t.localScale()))};
}

// Kept as a pose: the collision library's form is made only for the few bodies a query or a
// trigger tests (and when its box is redrawn).
void place(ColliderBody& body, const Pose& pose) {
    body.position = pose.point;
    body.rotation = pose.rotation;
}

btTransform placement(const ColliderBody& body) { return btTransform(bt(body.rotation), bt(body.position)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The world

struct Contact {
    uint64_t key;
    Handle<Collider> a;  // the earlier of the two
    Handle<Collider> b;
};

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<ColliderBody*> live;
    std::vector<ColliderBody*> triggers;
    uint64_t nextSequence = 1;

    btSphereShape probeShape{1};
    std::vector<ColliderBody*> hits;

    std::vector<Contact> touching;
    std::vector<Contact> next;
    std::vector<Contact> exits;
    std::vector<Contact> enters;

    Impl() {
        world.setForceUpdateAllAabbs(false);
        // The broadphase only answers box queries; it never pairs objects by itself.
        broadphase.m_deferedcollide = true;
        hits.reserve(64);
        touching.reserve(32);
        next.reserve(32);
        exits.reserve(32);
        enters.reserve(32);
    }
};

PhysicsWorld& PhysicsWorld::get() {
    // Never destroyed, like the object world: colliders dying at process exit still find it.
    static PhysicsWorld* world = new PhysicsWorld();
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
}

int PhysicsWorld::count() const { return static_cast<int>(m_Impl->live.size()); }

void PhysicsWorld::add(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body) {
        body = new ColliderBody();
        body->owner = &collider;
        body->transform = &collider.transform();
        body->object.setUserPointer(body);
        collider.m_Body = body;
    }
    if (body->inWorld) return;
    const Pose pose = poseOf(collider.transform(), Vector3::zero(), nullptr);
    // A collider enabled again keeps the shape it had unless its settings or its scale changed
    // meanwhile: pooled objects go off and on all the time, and a hull takes allocations to build.
    if (body->shapeDirty || !body->shape || !(pose.scale == body->scale)) {
        body->scale = pose.scale;
        buildShape(*body, body->scale);
    }
    place(*body, poseOf(collider.transform(), body->center, nullptr));
    body->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    const bool trigger = collider.isTrigger();
    m_Impl->world.addCollisionObject(&body->object, trigger ? kTrigger : kSolid, kSolid | kTrigger);
    box(*body);
    body->inWorld = true;
    body->sequence = m_Impl->nextSequence++;
    m_Impl->live.push_back(body);
    if (trigger) m_Impl->triggers.push_back(body);
}

void PhysicsWorld::remove(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body || !body->inWorld) return;
    m_Impl->world.removeCollisionObject(&body->object);
    body->inWorld = false;
    for (auto* list : {&m_Impl->live, &m_Impl->triggers}) list->erase(std::remove(list->begin(), list->end(), body), list->end());
}

void PhysicsWorld::release(Collider& collider) {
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
    buildShape(*body, body->scale);
    place(*body, poseOf(collider.transform(), body->center, nullptr));
    box(*body);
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
    body->shape->getAabb(placement(*body), lo, hi);
    return Bounds::fromMinMax(fromBt(lo), fromBt(hi));
}

void PhysicsWorld::box(ColliderBody& body) {
    body.object.setWorldTransform(placement(body));
    btVector3 lo, hi;
    body.shape->getAabb(body.object.getWorldTransform(), lo, hi);
    const btVector3 room(kSlack, kSlack, kSlack);
    m_Impl->broadphase.setAabb(body.object.getBroadphaseHandle(), lo - room, hi + room, &m_Impl->dispatcher);
    body.boxedPosition = body.position;
    body.boxedRotation = body.rotation;
}

void PhysicsWorld::syncTransforms() {
    ParentPose parent;
    for (ColliderBody* body : m_Impl->live) {
        const Pose pose = poseOf(*body->transform, body->center, &parent);
        const bool rescaled = !(pose.scale == body->scale);
        if (!rescaled && !body->shapeDirty && pose.point == body->position && pose.rotation == body->rotation)
            continue;
        if (rescaled || body->shapeDirty) {
            body->scale = pose.scale;
            buildShape(*body, pose.scale);
            place(*body, pose);
            box(*body);
            continue;
        }
        place(*body, pose);
        // The box has room to spare: it is redrawn only once the shape may have left it. A turn by
        // an angle a moves a point at distance r from the centre by 2 r sin(a / 2), and sin(a / 2)
        // is the length of the vector part of the turn between the two rotations.
        const float halfSine = std::sqrt(std::max(0.0f, 1 - squared(dot(pose.rotation, body->boxedRotation))));
        if ((pose.point - body->boxedPosition).magnitude() + 2 * body->reach * halfSine > kSlack) box(*body);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Touch tests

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

bool touch(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb) {
    const bool concaveA = a->isConcave(), concaveB = b->isConcave();
    if (!concaveA && !concaveB)
        return convexTouch(static_cast<const btConvexShape*>(a), ta, static_cast<const btConvexShape*>(b), tb);
    // Two triangle meshes have no inside to overlap in.
    if (concaveA && concaveB) return false;
    if (concaveA) return meshTouch(static_cast<const btConcaveShape*>(a), ta, static_cast<const btConvexShape*>(b), tb);
    return meshTouch(static_cast<const btConcaveShape*>(b), tb, static_cast<const btConvexShape*>(a), ta);
}

// Whether a sphere reaches the shape's box in the shape's own frame.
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

// The bodies whose boxes meet a box, filtered by group.
struct BoxGather : btBroadphaseAabbCallback {
    std::vector<ColliderBody*>* out;
    int mask;
    const ColliderBody* skip = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        if (!(proxy->m_collisionFilterGroup & mask)) return true;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* body = static_cast<ColliderBody*>(o->getUserPointer());
        if (body && body != skip && !body->empty) out->push_back(body);
        return true;
    }
};

uint64_t pairKey(const ColliderBody& a, const ColliderBody& b) {
    const uint64_t lo = std::min(a.sequence, b.sequence), hi = std::max(a.sequence, b.sequence);
    return (lo << 32) ^ hi;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Triggers

void PhysicsWorld::runPass() {
    Impl& m = *m_Impl;
    syncTransforms();
    // Boxes redrawn in place leave the tree lopsided over time; a little rebalancing each pass.
    m.broadphase.m_sets[0].optimizeIncremental(1 + m.broadphase.m_sets[0].m_leaves / 50);

    // Pairs are found from the triggers' side: a few box queries instead of the broadphase
    // pairing every moving segment with its neighbours.
    m.next.clear();
    for (ColliderBody* trigger : m.triggers) {
        if (trigger->empty) continue;
        const btTransform at = placement(*trigger);
        btVector3 lo, hi;
        trigger->shape->getAabb(at, lo, hi);
        m.hits.clear();
        BoxGather gather;
        gather.out = &m.hits;
        gather.mask = kSolid | kTrigger;
        gather.skip = trigger;
        m.broadphase.aabbTest(lo, hi, gather);
        for (ColliderBody* other : m.hits) {
            // Two triggers meet from both sides; the earlier one keeps the pair.
            if (other->owner->isTrigger() && other->sequence < trigger->sequence) continue;
            if (!touch(trigger->shape.get(), at, other->shape.get(), placement(*other)))
                continue;
            ColliderBody* a = trigger;
            ColliderBody* b = other;
            if (a->sequence > b->sequence) std::swap(a, b);
            m.next.push_back(Contact{pairKey(*a, *b), Handle<Collider>(a->owner), Handle<Collider>(b->owner)});
        }
    }
    std::sort(m.next.begin(), m.next.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });

    m.exits.clear();
    m.enters.clear();
    size_t i = 0, j = 0;
    while (i < m.touching.size() || j < m.next.size()) {
        if (j == m.next.size() || (i < m.touching.size() && m.touching[i].key < m.next[j].key)) {
            m.exits.push_back(m.touching[i++]);
        } else if (i == m.touching.size() || m.next[j].key < m.touching[i].key) {
            m.enters.push_back(m.next[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    std::swap(m.touching, m.next);

    // Listeners may enable, disable or destroy colliders; nothing of the collision library is
    // walked from here on, and each side is tested before it is told.
    for (Contact& c : m.exits) {
        if (Collider* a = c.a.get()) a->m_Exited.emit(c.b.get());
        if (Collider* b = c.b.get()) b->m_Exited.emit(c.a.get());
    }
    for (Contact& c : m.enters) {
        Collider* a = c.a.get();
        Collider* b = c.b.get();
        if (!a || !b) continue;
        a->m_Entered.emit(b);
        if ((b = c.b.get()) && (a = c.a.get())) b->m_Entered.emit(a);
    }
    m.exits.clear();
    m.enters.clear();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Queries

int PhysicsWorld::overlapSphere(Vector3 center, float radius, std::span<Handle<Collider>> results,
                                LayerMask layers, TriggerQuery triggers) {
    if (results.empty() || !(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) ||
        !std::isfinite(center.y) || !std::isfinite(center.z))
        return 0;
    Impl& m = *m_Impl;
    m.probeShape.setUnscaledRadius(radius);
    btTransform at;
    at.setIdentity();
    at.setOrigin(bt(center));
    const btVector3 reach(radius, radius, radius);
    m.hits.clear();
    BoxGather gather;
    gather.out = &m.hits;
    gather.mask = triggers == TriggerQuery::Collide ? (kSolid | kTrigger) : kSolid;
    m.broadphase.aabbTest(bt(center) - reach, bt(center) + reach, gather);
    std::sort(m.hits.begin(), m.hits.end(), [](const ColliderBody* a, const ColliderBody* b) { return a->sequence < b->sequence; });
    size_t n = 0;
    for (ColliderBody* body : m.hits) {
        if (n == results.size()) break;
        if (!layers.contains(body->transform->sceneObject().layer())) continue;
        const btTransform placed = placement(*body);
        // Turned segments' world boxes overlap their neighbours'; their own boxes do not.
        if (!sphereNearShape(bt(center), radius, *body->shape, placed)) continue;
        if (touch(&m.probeShape, at, body->shape.get(), placed))
            results[n++] = Handle<Collider>(body->owner);
    }
    return static_cast<int>(n);
}

}  // namespace detail

int Physics::overlapSphere(Vector3 center, float radius, std::span<Handle<Collider>> results, LayerMask layers,
                           TriggerQuery triggers) {
    return detail::PhysicsWorld::get().overlapSphere(center, radius, results, layers, triggers);
}

void Physics::syncTransforms() { detail::PhysicsWorld::get().syncTransforms(); }

int Physics::colliderCount() { return detail::PhysicsWorld::get().count(); }

void detail::runPhysicsPass() { detail::PhysicsWorld::get().runPass(); }

}  // namespace engine
