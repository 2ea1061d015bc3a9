/*
 * Copies values component by component, with no change of axes or units.
 */
#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

// Between the engine's vectors and turns and the collision library's.
namespace engine::detail::physics {

inline btVector3 bt(Vector3 v) { return {v.x, v.y, v.z}; }
// The library's constructor also takes w last, so the order carries over.
inline btQuaternion bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Vector3 absolute(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
// The largest magnitude, sign ignored: (-3, 1, 2) gives 3.
inline float maxAbs(Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

}  // namespace engine::detail::physics
