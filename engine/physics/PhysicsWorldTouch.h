#pragma once

#include <btBulletCollisionCommon.h>

#include "engine/physics/PhysicsWorldShapes.h"

// Whether two placed shapes touch.
namespace engine::detail::physics {

// The general test: the distance search between convex shapes, a convex shape against the
// triangles of a mesh near it.
bool touch(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb);
// Pairs of a sphere and a solid hull are mostly settled from the hull's faces.
// 1 or 0 where it is clear, -1 where only the general test can tell.
int shortcut(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb);
// Whether a sphere reaches the shape's box in the shape's own frame.
bool sphereNearShape(const btVector3& center, float radius, const btCollisionShape& shape, const btTransform& placed);

}  // namespace engine::detail::physics
