/*
 * Builds rotations and inverts 2D affine transforms.
 */
#include "engine/ui/Rect.h"

#include <cmath>
#include <numbers>

namespace engine {

Affine2 Affine2::rotation(float degrees) {
    float r = degrees * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

bool Affine2::invert(Affine2& out) const {
    float det = determinant();
    // A scale of zero on one axis flattens the plane and cannot be undone; out is then left as it
    // was.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    out.a = d * inv;
    out.b = -b * inv;
    out.c = -c * inv;
    out.d = a * inv;
    // The translation goes back through the inverted factors, so those come first.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

}  // namespace engine
