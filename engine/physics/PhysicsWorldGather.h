#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <array>
#include <cstddef>
#include <vector>

#include "engine/physics/PhysicsWorldBodies.h"
#include "engine/physics/PhysicsWorldPlacement.h"
#include "engine/physics/PhysicsWorldShapes.h"

// The bodies a box may meet, found through the world's, the groups' and the frames' trees.
namespace engine::detail::physics {

// The leaves under `node` whose boxes meet `box`. The library's own walk allocates its stack on
// every call; this one keeps it on the call stack.
template <class Visit>
void visitLeaves(const btDbvtNode* node, const btDbvtVolume& box, Visit&& visit) {
    if (!node) return;
    std::array<const btDbvtNode*, 64> stack;
    size_t depth = 0;
    stack[depth++] = node;
    while (depth > 0) {
        const btDbvtNode* n = stack[--depth];
        if (!Intersect(n->volume, box)) continue;
        if (n->isleaf()) {
            visit(n);
        } else if (depth + 2 > stack.size()) {
            // Deeper than a fair tree ever grows: the rest by recursion.
            visitLeaves(n->childs[0], box, visit);
            visitLeaves(n->childs[1], box, visit);
        } else {
            stack[depth++] = n->childs[0];
            stack[depth++] = n->childs[1];
        }
    }
}

// The members whose boxes meet `box` (in the parent's space).
template <class Visit>
void visitMembers(const Frame& f, const btDbvtVolume& box, Visit&& visit) {
    if (f.treed) {
        visitLeaves(f.tree.m_root, box, [&](const btDbvtNode* leaf) { visit(static_cast<ColliderBody*>(leaf->data)); });
        return;
    }
    for (size_t i = 0; i < f.boxes.size(); ++i)
        if (Intersect(f.boxes[i], box)) visit(f.members[i]);
}

// The bodies whose boxes may meet a world box, filtered by group: the frames whose boxes meet it,
// then their members whose boxes meet it taken into the frame's space.
struct BoxGather {
    std::vector<ColliderBody*>* out;
    btDbvtVolume box;
    int mask;
    const ColliderBody* skip = nullptr;
    bool groupBoxes = true;

    void take(ColliderBody* body) {
        if (body != skip && !body->shape->empty && ((body->trigger ? kTrigger : kSolid) & mask)) out->push_back(body);
    }
    void Process(Frame& f) {
        if (current(f).flat) {
            for (ColliderBody* body : f.members)
                if (Intersect(box, worldBox(*body))) take(body);
            return;
        }
        visitMembers(f, mapBox(inverseOf(f), box.Mins(), box.Maxs()), [this](ColliderBody* body) { take(body); });
    }
    void Process(const btDbvtNode* node) {
        Group& g = *static_cast<Group*>(node->data);
        if (g.flat || !groupBoxes) {
            for (Frame* f : g.frames)
                if (Intersect(box, worldBox(*f))) Process(*f);
            return;
        }
        visitLeaves(g.tree.m_root, mapBox(inverseOf(g), box.Mins(), box.Maxs()),
                    [this](const btDbvtNode* leaf) { Process(*static_cast<Frame*>(leaf->data)); });
    }
    void run(const btDbvt& frames) {
        visitLeaves(frames.m_root, box, [this](const btDbvtNode* leaf) { Process(leaf); });
    }
};

}  // namespace engine::detail::physics
