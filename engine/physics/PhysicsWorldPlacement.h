#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btTransform.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/physics/PhysicsWorldBodies.h"

// Where bodies, frames and groups are: their parents' placements, taken when a pass finds them
// changed and worked out for a frame only when a query first needs it, and the boxes drawn around
// them.
namespace engine::detail::physics {

// How far a box may be outgrown before it is redrawn: boxes are drawn this much larger, so a
// moving frame redraws its box every few steps instead of every step.
inline constexpr float kSlack = 0.4f;
// How far a member's box may be outgrown in its frame before it is redrawn.
inline constexpr float kLeafSlack = 0.05f;
// How far K may drift from the one members' boxes were drawn with, relative to its size.
inline constexpr float kTurnFreeDrift = 1e-3f;
// Members' boxes kept in a list up to this many.
inline constexpr size_t kListedMost = 32;

// A parent's placement as the transform getters give it: its cached matrix, the product of the
// turns from it up and of the scales from it up. No parent: the world's own.
struct ParentPose {
    Matrix4x4 world;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    // No scale above the parent stretches one axis more than another: K is then the parent's
    // scales alone, whatever the turns.
    bool evenAbove = false;
};

ParentPose parentPose(const Transform* parent);
// A frame's parent's placement from its group's and the parent's own values as of the last pass,
// worked out as the transform getters do.
ParentPose derivedPose(const Frame& f);
// The frame with its placement brought up to its group's.
Frame& current(Frame& f);
// Takes the parent's own values now (always when `fresh`); true when they changed.
bool takeLocal(Frame& f, bool fresh);
Vector3 worldScale(Vector3 parentScale, const Transform& t);
// The collision library's form is made only for the few bodies a query or a trigger tests.
btTransform placement(const ColliderBody& body);
const Matrix4x4& inverseOf(Frame& f);
const Matrix4x4& inverseOf(Group& g);
// Takes its transform's values now, placed by `p` (the parent's placement now).
void settle(ColliderBody& body, const ParentPose& p);

// 3x3 matrices, row by row.
using Matrix3 = std::array<float, 9>;
Matrix3 linearPart(const Matrix4x4& m);
Matrix3 product(const float* a, const float* b);

// Takes the parent's placement; false when it is the one kept.
bool adopt(Frame& f, const ParentPose& p);
// Takes its transform's placement; false when it is the one kept.
bool adopt(Group& g, const ParentPose& p, uint64_t epoch);

// The box around a box taken through an affine matrix, with room for rounding.
btDbvtVolume mapBox(const Matrix4x4& m, const btVector3& lo, const btVector3& hi);
// A shape's box (centre and half sizes in its own frame) through a 3x3 matrix, placed at `at`,
// grown by `grow` per unit of its size and with room for rounding.
btDbvtVolume shapeBox(Vector3 at, const Matrix3& m, Vector3 centre, Vector3 extents, float grow);
// Its box in the world where it is now.
btDbvtVolume worldBox(const ColliderBody& body);
// The box around a frame's members in its parent's space.
btDbvtVolume membersBox(const Frame& f);
// The box around a frame's members in the world.
btDbvtVolume worldBox(Frame& f);

}  // namespace engine::detail::physics
