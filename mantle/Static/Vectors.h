#pragma once

#include "engine/core/Math.h"
#include "mantle/Static/Floats.h"

namespace Larkspan::Mantle {

// 2D vector tests and rotations, a 2D rotation quaternion and blends.
struct Vectors {
    static constexpr float DegToRad = 0.017453292f;
    static constexpr float RadToDeg = 57.29578f;

    static constexpr engine::Vector4 ToVec4(const engine::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
    // The rotation about z; 180 degrees gives exactly (0, 0, 1, 0).
    static engine::Quaternion Quat2D(float angleDeg);
    static bool Approximately(engine::Vector2 self, engine::Vector2 other);
    static bool Approximately(engine::Vector2 self, engine::Vector2 other, float epsilon);
    static bool ApproximatelyZero(engine::Vector2 v) {
        return v.x * v.x < Floats::Epsilon2 && v.y * v.y < Floats::Epsilon2;
    }
    static float Determinant(engine::Vector2 lhs, engine::Vector2 rhs) { return lhs.x * rhs.y - lhs.y * rhs.x; }
    // Turning from self to other is counter-clockwise.
    static bool IsClockwiseOf(engine::Vector2 self, engine::Vector2 other) {
        return self.y * other.x - self.x * other.y < 0.0f;
    }
    // The signed angle of a unit vector from the positive x axis.
    static float NormalAngleRadians(engine::Vector2 normal);
    static float NormalAngle(engine::Vector2 normal);
    static engine::Vector2 RandomOnUnitCircle();
    static void RotateRadians(engine::Vector2& v, float radians);
    static void Rotate(engine::Vector2& v, float degrees) { RotateRadians(v, degrees * DegToRad); }
    static engine::Vector2 RotatedRadians(engine::Vector2 v, float radians) {
        RotateRadians(v, radians);
        return v;
    }
    static engine::Vector2 Rotated(engine::Vector2 v, float degrees) {
        Rotate(v, degrees);
        return v;
    }
    static engine::Vector2 SinusoidalLoop(engine::Vector2 a, engine::Vector2 b, float t) {
        return a + (b - a) * Floats::SinusoidalParameter(t);
    }
    // Unlike SinusoidalLoop it does not come back to a at t = 1.
    static engine::Vector2 SmoothStepLoop(engine::Vector2 a, engine::Vector2 b, float t) {
        return a + (b - a) * Floats::SmoothStepParameter(t);
    }
};

}  // namespace Larkspan::Mantle
