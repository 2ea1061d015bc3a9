/*
 * Works out the 2D closeness, angle and rotation helpers. They keep no state, and
 * RandomOnUnitCircle alone draws on something besides its arguments, the engine's random source.
 */
#include "mantle/Static/Vectors.h"

#include <cmath>

#include "engine/random/Random.h"

namespace Larkspan::Mantle {

engine::Quaternion Vectors::Quat2D(float angleDeg) {
    // A quaternion holds half the angle: 180 degrees makes h about pi/2, whose float cosine is
    // tiny but not 0 until Squeezed.
    const float h = angleDeg * 0.5f * DegToRad;
    return {0.0f, 0.0f, Floats::Squeezed(std::sin(h)), Floats::Squeezed(std::cos(h))};
}

bool Vectors::Approximately(engine::Vector2 self, engine::Vector2 other) {
    const float dx = self.x - other.x, dy = self.y - other.y;
    return dx * dx < Floats::Epsilon2 && dy * dy < Floats::Epsilon2;
}

// Each axis is tested alone: with epsilon 0.1 an offset of (0.09, 0.09) passes though its length
// is about 0.127.
bool Vectors::Approximately(engine::Vector2 self, engine::Vector2 other, float epsilon) {
    const float dx = self.x - other.x, dy = self.y - other.y, e2 = epsilon * epsilon;
    return dx * dx < e2 && dy * dy < e2;
}

float Vectors::NormalAngleRadians(engine::Vector2 normal) {
    // acos gives 0 to pi, so the sign of y picks the half: (0, -1) becomes -pi/2.
    const double a = std::acos(static_cast<double>(normal.x));
    return static_cast<float>(normal.y < 0.0f ? -a : a);
}

float Vectors::NormalAngle(engine::Vector2 normal) {
    const double a = std::acos(static_cast<double>(normal.x)) * static_cast<double>(RadToDeg);
    return static_cast<float>(normal.y < 0.0f ? -a : a);
}

engine::Vector2 Vectors::RandomOnUnitCircle() {
    const float a = 2.0f * engine::Random::value() * Floats::Pi;
    return {std::cos(a), std::sin(a)};
}

void Vectors::RotateRadians(engine::Vector2& v, float radians) {
    const double c = std::cos(static_cast<double>(radians)), s = std::sin(static_cast<double>(radians));
    const double x = v.x, y = v.y;
    v = {static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c)};
}

}  // namespace Larkspan::Mantle
