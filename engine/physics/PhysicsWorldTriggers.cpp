#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <utility>

#include "engine/physics/PhysicsWorldGather.h"

// The physics pass: the pairs in touch are found from the triggers' side and compared with the
// last pass's, and the colliders are told of those that met and those that parted.
namespace engine::detail {

using namespace physics;

namespace {

uint64_t pairKey(const ColliderBody& a, const ColliderBody& b) {
    const uint64_t lo = std::min(a.sequence, b.sequence), hi = std::max(a.sequence, b.sequence);
    return (lo << 32) ^ hi;
}

}  // namespace

void PhysicsWorld::runPass() {
    Impl& m = *m_Impl;
    syncTransforms();
    // Boxes redrawn in place leave the tree lopsided over time; a little rebalancing each pass
    // that changed it.
    if (m.treeChanged) {
        m.tree.optimizeIncremental(1 + m.tree.m_leaves / 50);
        m.treeChanged = false;
    }

    // Pairs are found from the triggers' side: a few box queries instead of the broadphase
    // pairing every moving segment with its neighbours.
    m.next.clear();
    for (ColliderBody* trigger : m.triggers) {
        if (trigger->shape->empty) continue;
        const btTransform at = placement(*trigger);
        btVector3 lo, hi;
        trigger->shape->collision->getAabb(at, lo, hi);
        m.hits.clear();
        BoxGather gather;
        gather.out = &m.hits;
        gather.groupBoxes = m.groupsTurnWhole;
        gather.box = btDbvtVolume::FromMM(lo, hi);
        gather.mask = kSolid | kTrigger;
        gather.skip = trigger;
        gather.run(m.tree);
        for (ColliderBody* other : m.hits) {
            // Two triggers meet from both sides; the earlier one keeps the pair.
            if (other->owner->isTrigger() && other->sequence < trigger->sequence) continue;
            if (!m.touches(*trigger->shape, at, *other->shape, placement(*other)))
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

}  // namespace engine::detail
