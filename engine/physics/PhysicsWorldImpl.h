#pragma once

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldBodies.h"
#include "engine/physics/PhysicsWorldPlacement.h"
#include "engine/physics/PhysicsWorldShapes.h"

namespace engine::detail {

struct Contact {
    uint64_t key;
    Handle<Collider> a;  // the earlier of the two
    Handle<Collider> b;
};

// Frames or groups by their transform, empty ones too (pooled objects leave and come back under
// the same parents), sorted; those let go wait in `spare`. None is made again once a level's rings
// all had their turn.
template <class T>
struct ByTransform {
    std::vector<std::pair<const Transform*, T*>> entries;
    std::vector<std::unique_ptr<T>> store;
    std::vector<T*> spare;

    ByTransform() {
        entries.reserve(256);
        store.reserve(256);
        spare.reserve(256);
    }
    T& find(const Transform* key) {
        auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const auto& entry, const Transform* k) { return std::less<>()(entry.first, k); });
        if (at != entries.end() && at->first == key) return *at->second;
        if (spare.empty()) {
            store.push_back(std::make_unique<T>());
            spare.push_back(store.back().get());
        }
        T* made = spare.back();
        spare.pop_back();
        made->parent = key;
        entries.insert(at, {key, made});
        return *made;
    }
    // Those left empty by a scene that went are let go once they are many.
    template <class Empty>
    void dropEmpty(size_t busy, Empty empty) {
        const size_t idle = entries.size() - busy;
        if (idle <= 64 || idle * 2 <= entries.size()) return;
        std::erase_if(entries, [&](const auto& entry) {
            if (!empty(*entry.second)) return false;
            spare.push_back(entry.second);
            return true;
        });
    }
};

struct PhysicsWorld::Impl {
    // The groups' boxes in the world; each group keeps its frames' boxes in its own space, each
    // frame its members' boxes in its parent's space.
    btDbvt tree;
    bool treeChanged = false;
    ByTransform<Frame> frames;
    ByTransform<Group> groups;
    uint64_t nextEpoch = 1;
    // The frames and groups with members, which each pass brings to their parents.
    std::vector<Frame*> busy;
    std::vector<Group*> busyGroups;
    // Boxes to redraw before the next query: a level's build adds hundreds of colliders to a few
    // frames between two passes.
    std::vector<Frame*> staleFrames;
    std::vector<Group*> staleGroups;
    // Bodies to look at in the next pass (the first on each changed transform), and the pass's
    // scratch lists.
    std::vector<ColliderBody*> queued;
    std::vector<ColliderBody*> looking;
    std::vector<ColliderBody*> touched;
    std::vector<ColliderBody*> reparented;
    std::vector<Frame*> moving;
    std::vector<Frame*> restaged;
    int live = 0;
    physics::ShapeCache shapes;
    std::vector<ColliderBody*> triggers;
    uint64_t nextSequence = 1;

    // The queries' sphere.
    Shape probe;
#if LS_ENGINE_VALIDATION
    // Whether pairs may be settled from faces, and how many went to the general search; whether
    // groups that only turned leave their frames alone, and how many frames were placed and
    // parents read (validation compares both ways).
    bool shortcuts = true;
    long long searches = 0;
    bool groupsTurnWhole = true;
    long long framesPlaced = 0;
    long long parentsRead = 0;
#else
    static constexpr bool shortcuts = true;
    static constexpr bool groupsTurnWhole = true;
#endif
    std::vector<ColliderBody*> hits;

    std::vector<Contact> touching;
    std::vector<Contact> next;
    std::vector<Contact> exits;
    std::vector<Contact> enters;

    Impl() {
        probe.collision = std::make_unique<btSphereShape>(1);
        for (auto* list : {&queued, &looking, &touched, &reparented, &hits}) list->reserve(64);
        for (auto* list : {&busy, &moving, &restaged, &staleFrames}) list->reserve(256);
        busyGroups.reserve(64);
        staleGroups.reserve(64);
        touching.reserve(32);
        next.reserve(32);
        exits.reserve(32);
        enters.reserve(32);
    }

    static void changed(void* cookie);
    bool touches(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb);

    void enqueue(ColliderBody& body) {
        if (body.queued) return;
        body.queued = true;
        queued.push_back(&body);
    }

    void restage(Frame& f) {
        if (f.restaged) return;
        f.restaged = true;
        restaged.push_back(&f);
    }
    void staleFrame(Frame& f) {
        if (f.stale) return;
        f.stale = true;
        staleFrames.push_back(&f);
    }
    void staleGroup(Group& g) {
        if (g.stale) return;
        g.stale = true;
        staleGroups.push_back(&g);
    }

    // A frame taking its first member joins the group of its parent's parent now.
    void joinGroup(Frame& f);
    void leaveGroup(Frame& f);
    // Its box in the frame's space: where its shape's box is taken by its own turn in the frame
    // (a loose one: by the inverse of the frame's matrix).
    void drawLeaf(Frame& f, ColliderBody& body);
    // Members' boxes are redrawn when the frame's scales or skew changed.
    void redraw(Frame& f);
    // A frame's box in its group's space: its members' box through its parent's own matrix,
    // which a turn of the group leaves alone.
    void drawFrame(Frame& f);
    void drawGroup(Group& g);
    // Boxes changed since the last query are redrawn, frames first.
    void drawStale();
    // Into the frame of its parent now, placed where it is now.
    void join(ColliderBody& body, const physics::ParentPose& p);
    void leave(ColliderBody& body);
    // Brings a group to where its transform is now. Where that only turns it, its frames' scales
    // and skew stay as they were (see adopt): their placements follow when first needed.
    void sync(Group& g);
    // Brings a frame to where its parent is now, and its members with it.
    void sync(Frame& f);
    // Brings a body whose transform changed to its values now, in its frame as of this pass.
    void resettle(ColliderBody& body);
    void syncAll();
};

}  // namespace engine::detail
