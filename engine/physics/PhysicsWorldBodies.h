#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/physics/Collider.h"

namespace engine::detail {

struct Frame;
struct Group;
struct Shape;

// Broadphase groups, which box queries filter by.
inline constexpr int kSolid = 1 << 0;
inline constexpr int kTrigger = 1 << 1;

struct ColliderBody {
    Collider* owner = nullptr;
    // The owner's transform, which lives as long as its object.
    Transform* transform = nullptr;
    std::shared_ptr<const Shape> shape;
    uint64_t sequence = 0;
    bool inWorld = false;
    bool shapeDirty = true;
    // Its broadphase group, fixed when it joined.
    bool trigger = false;
    Vector3 scale{NAN, NAN, NAN};
    Vector3 center;  // local offset of spheres and boxes

    // Where it is, as of the last pass: its transform's own values then, and its centre in the
    // parent's space; the world placement follows from its frame's.
    Frame* frame = nullptr;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale;
    Vector3 inParent;
    // Placed since its frame was (it joined or was reshaped between passes): its own world
    // placement until the next pass.
    bool loose = false;
    Vector3 loosePosition;
    Quaternion looseRotation;
    // Its place among its frame's members, and its leaf in the frame's tree while there is one.
    size_t slot = 0;
    btDbvtNode* leaf = nullptr;
    // The colliders on one transform share its change listener: the first is the listener's
    // cookie and links the others.
    ColliderBody* nextOnTransform = nullptr;
    // Listed to be looked at in the next pass (its transform changed, or it is loose).
    bool queued = false;
};

// The colliders of one parent. Their boxes are kept in the parent's space, so a turning tower
// moves one box per ring instead of one per segment; world placements are worked out only for
// the bodies a query or a trigger tests.
struct Frame {
    const Transform* parent = nullptr;
    std::vector<ColliderBody*> members;
    // Its place among the world's frames with members, while it has some.
    size_t busyAt = 0;
    // The members' boxes in the parent's space, by slot: a list walked whole while they are few
    // (a ring's dozen segments join and leave without a tree's upkeep), in a tree too once many.
    std::vector<btDbvtVolume> boxes;
    btDbvt tree;
    bool treed = false;
    // While it has members: the group of its parent's parent, its place there and its box in
    // that group's tree.
    Group* group = nullptr;
    size_t groupAt = 0;
    btDbvtNode* groupLeaf = nullptr;
    // The parent's own values as of the last pass, and their matrix; `localSeen` is the parent's
    // change stamp when they were last read, which stays while neither they nor its parent change.
    uint64_t localSeen = 0;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::one();
    Matrix4x4 local;
    // Listed for the pass's second look, and for a box redrawn before the next query.
    bool restaged = false;
    bool stale = false;
    // The parent's placement: its matrix, the product of the turns and of the scales from it up,
    // worked out from the group's and its own values, current while `poseAt` is the group's epoch.
    uint64_t poseAt = 0;
    Matrix4x4 world;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    // Worked out when a query first needs it.
    Matrix4x4 inverse;
    bool inverseFresh = true;
    // K = R(rotation)ᵀ A for the matrix's 3x3 part A: the scales (and skew) under the parent's
    // turn, which turns leave as they are. Members' boxes were drawn with `unturn`, the inverse of
    // `kept`, and hold while K stays within a thousandth of it; `spread` is what they are grown by
    // for that, per unit of a shape's size.
    float kept[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float unturn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float keptSize = 0;
    float spread = 0;
    bool redraw = true;
    // The scales K was last worked out under, with no uneven scale above the parent.
    bool checkedEven = false;
    Vector3 checkedScale;
    // A zero (or nearly zero) scale on the way: nothing maps back into the parent's space, members
    // are tested one by one.
    bool flat = false;
};

// The frames whose parents share a parent, as a tower's rings do. Their boxes are kept in that
// transform's space, so a pass that only turns the tower moves one box for all its rings, and a
// ring's placement is worked out from the tower's only when a query reaches it.
struct Group {
    // Null for the frames of root objects and of no parent, which the world places.
    const Transform* parent = nullptr;
    std::vector<Frame*> frames;
    size_t busyAt = 0;
    btDbvt tree;
    btDbvtNode* leaf = nullptr;  // in the world's tree, while it has frames
    bool stale = false;
    // Its transform's placement as of the last pass.
    Matrix4x4 world;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    // No uneven scale from its transform up: turning it leaves its frames' K as it was.
    bool even = true;
    Matrix4x4 inverse;
    bool inverseFresh = true;
    // Nothing maps back into its space: its frames are tested one by one.
    bool flat = false;
    // A new number for every placement it takes, across all groups.
    uint64_t epoch = 0;
};

}  // namespace engine::detail
