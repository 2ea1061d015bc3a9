/*
 * Compares, clamps, rounds and eases floating-point numbers without keeping state between calls.
 * Many functions treat NaN as a case of its own: some replace it, some let it through. The
 * sinusoidal curve ends in Clamp01, which absorbs the rounding error left by a float pi.
 */
#include "mantle/Static/Floats.h"

#include <bit>
#include <cmath>
#include <limits>

#include "engine/text/Number.h"

namespace Larkspan::Mantle {

const uint64_t Floats::k_NegativeZero = std::bit_cast<uint64_t>(-0.0);

// The error is measured against b, so swapping the arguments can change the answer: 110 against
// 100 is off by 0.1, 100 against 110 by about 0.091. With b at zero, a itself is taken as the
// error. Two equal infinities give NaN and so false.
bool Floats::Relatively(float a, float b, float errorPct) {
    const float e = b != 0.0f ? (a - b) / b : a;
    if (std::isnan(e)) return false;
    return std::fabs(e) <= errorPct;
}

float Floats::ErrorPercent(float actual, float expected) {
    return std::fabs(expected != 0.0f ? (actual - expected) / expected : actual);
}

// Divides in double and narrows last, so close large values keep their difference.
float Floats::ErrorPercent(double actual, double expected) {
    return std::fabs(static_cast<float>(expected != 0.0 ? (actual - expected) / expected : actual));
}

bool Floats::IsNaN(float val) { return std::isnan(val); }
bool Floats::IsFinite(float val) { return std::isfinite(val); }
bool Floats::IsSquarable(float val) { return !std::isnan(val) && !std::isinf(val * val); }
bool Floats::IsExtreme(float val) { return std::fabs(val) == std::numeric_limits<float>::max(); }
bool Floats::IsNegativeZero(float val) { return std::bit_cast<uint64_t>(static_cast<double>(val)) == k_NegativeZero; }
float Floats::NoNaN(float val, float fallback) { return std::isnan(val) ? fallback : val; }

float Floats::MakeFinite(float val, float finite) {
    if (std::isnan(val)) return finite;
    if (std::isinf(val)) return val < 0 ? -finite : finite;
    return val;
}

float Floats::ClampSquarable(float val) {
    // The square overflows before val itself does, so large finite values are cut back as well as
    // infinities. NaN passes through.
    if (!std::isnan(val) && std::isinf(val * val)) return val > 0 ? MaxSqrt : -MaxSqrt;
    return val;
}

float Floats::SqueezedNoNaN(float val) { return (std::isnan(val) || val * val < Epsilon2) ? 0.0f : val; }

float Floats::Squeezed01(float val) {
    const float sq = val * val;
    if (sq < Epsilon2) return 0.0f;
    if (sq > 1.0f) return 1.0f;
    return val;
}

float Floats::Abs(float val) { return std::fabs(val); }

// Values within Epsilon of zero count as zero. NaN fails both tests and also gives 0, which is why
// SignOrNaN checks for it first.
float Floats::Sign(float val) {
    if (val > Epsilon) return 1.0f;
    if (val < -Epsilon) return -1.0f;
    return 0.0f;
}

float Floats::SignOrNaN(float val) { return std::isnan(val) ? val : Sign(val); }

float Floats::Sqrt(float val) { return std::sqrt(val); }

int32_t Floats::Rounded(float val) {
    // Moves half a unit away from zero, then truncates: 2.5 becomes 3.0 and gives 3, -2.5 becomes
    // -3.0 and gives -3.
    const float r = val >= 0.0f ? val + 0.5f : val - 0.5f;
    return engine::castToInt32(static_cast<double>(std::trunc(r)));
}

int64_t Floats::Rounded(double val) {
    const double r = val >= 0.0 ? val + 0.5 : val - 0.5;
    return engine::castToInt64(std::trunc(r));
}

float Floats::Clamp(float val, float min, float max) {
    if (max < min) {
        const float t = min;
        min = max;
        max = t;
    }
    if (val < min) return min;
    if (val > max) return max;
    return val;
}

// Values within Epsilon of either end snap onto it, so 0.9999995 gives exactly 1. NaN fails both
// tests and is returned.
float Floats::Clamp01(float val) {
    if (val < Epsilon) return 0.0f;
    if (val + Epsilon > 1.0f) return 1.0f;
    return val;
}

double Floats::Clamp01(double val) {
    const auto eps = static_cast<double>(Epsilon);
    if (val < eps) return 0.0;
    if (val + eps > 1.0) return 1.0;
    return val;
}

float Floats::SmoothStepParameter(float t) {
    if (t < Epsilon) return 0.0f;
    if (t + Epsilon > 1.0f) return 1.0f;
    // Flat at both ends: t = 0.25 gives 0.0625 * 2.5 = 0.15625.
    return t * t * (3.0f - 2.0f * t);
}

// One full cosine turn: 0 at t = 0, 1 at t = 0.5 and 0 again at t = 1.
float Floats::SinusoidalParameter(float t) {
    const float angle = t * PiPi;
    const auto p = static_cast<float>((std::cos(static_cast<double>(angle)) - 1.0) * -0.5);
    return Clamp01(p);
}

// Returns the t on the rising half only, from 0 to 0.5; p = 0.5 gives 0.25. A p outside 0 to 1
// makes acos return NaN.
float Floats::InverseSinusoidalParameter(float p) {
    return static_cast<float>(std::acos(1.0 - 2.0 * static_cast<double>(p)) * static_cast<double>(InvPiPi));
}

}  // namespace Larkspan::Mantle
