/*
 * Gathers stateless helpers that share one pair of tolerances, Epsilon and its square Epsilon2.
 * One-line forms are defined here, and those with more cases or math calls are only declared. The
 * blends compute a parameter from t first and then mix the two end values with it.
 */
#pragma once

#include <cstdint>

namespace Larkspan::Mantle {

// Tolerance tests, clamps, rounding, signs and easing parameters for floats and doubles.
struct Floats {
    static constexpr float Epsilon = 1e-6f;
    // The square of Epsilon, so tests can compare a squared difference and need no absolute value.
    static constexpr float Epsilon2 = 1e-12f;
    // A fraction, not a number of percent: 0.05 allows a deviation of five in a hundred.
    static constexpr float DefaultPValue = 0.05f;
    static constexpr float Sqrt2 = 1.4142135f;
    static constexpr float Sqrt3 = 1.7320508f;
    // The largest float whose square is still finite. The next float up is 2^64, and its square,
    // 2^128, is beyond the float range.
    static constexpr float MaxSqrt = 1.8446743e19f;  // bit pattern 0x5F7FFFFF
    static constexpr float Pi = 3.1415927f;
    static constexpr float InvPi = 0.31830987f;
    // Two pi, one full turn in radians; InvPiPi turns radians back into turns.
    static constexpr float PiPi = 6.2831855f;
    static constexpr float InvPiPi = 0.15915494f;
    // Nine significant digits are enough to get the same float back from its text; a double needs
    // seventeen.
    static constexpr const char* RoundTripFormat = "G9";
    static constexpr const char* DoubleRoundTripFormat = "G17";
    // Kept at double width, so a float must be widened before its bits are compared with it.
    static const uint64_t k_NegativeZero;

    static bool Approximately(float a, float b) { return (a - b) * (a - b) < Epsilon2; }
    // The test is strict, so an epsilon of 0 matches nothing, not even equal values. The sign of
    // epsilon is lost in squaring. NaN on either side gives false, and so do two equal infinities,
    // whose difference is NaN.
    static bool Approximately(float a, float b, float epsilon) { return (a - b) * (a - b) < epsilon * epsilon; }
    static bool ApproximatelyZero(float val) { return val * val < Epsilon2; }
    static bool ApproximatelyZero(float val, float epsilon) { return val * val < epsilon * epsilon; }
    // The double forms widen the float tolerances (9.999999974752427e-7, not 1e-6).
    static bool Approximately(double a, double b) { return (a - b) * (a - b) < static_cast<double>(Epsilon2); }
    static bool Approximately(double a, double b, double epsilon) { return (a - b) * (a - b) < epsilon * epsilon; }
    static bool ApproximatelyZero(double val) { return val * val < static_cast<double>(Epsilon2); }
    static bool ApproximatelyZero(double val, double epsilon) { return val * val < epsilon * epsilon; }

    static bool Relatively(float a, float b, float errorPct = DefaultPValue);
    static float ErrorPercent(float actual, float expected);
    static float ErrorPercent(double actual, double expected);

    static bool IsNaN(float val);
    static bool IsFinite(float val);
    static bool IsSquarable(float val);
    static bool IsExtreme(float val);
    static bool IsNegativeZero(float val);
    static float NoNaN(float val, float fallback = 0.0f);
    static float MakeFinite(float val, float finite);
    static float ClampSquarable(float val);
    // NaN fails the comparison and is returned as it is; SqueezedNoNaN turns it into 0.
    static float Squeezed(float val) { return val * val < Epsilon2 ? 0.0f : val; }
    static float Squeezed(float val, float epsilon) { return val * val < epsilon * epsilon ? 0.0f : val; }
    static float SqueezedNoNaN(float val);
    static float Squeezed01(float val);
    static float Abs(float val);
    static float Sign(float val);
    static float SignOrNaN(float val);
    // Zero, negative zero and NaN all give 1, so the result can be used as a factor that never
    // wipes out the other.
    static float SignNoZero(float val) { return val < 0.0f ? -1.0f : 1.0f; }
    static float Sqrt(float val);
    // Halves round away from zero; NaN and values beyond the range give the type's minimum.
    static int32_t Rounded(float val);
    static int64_t Rounded(double val);
    // Reversed bounds are swapped (the integer clamp does not swap them).
    static float Clamp(float val, float min, float max);
    static float Clamp01(float val);
    static double Clamp01(double val);
    // When either argument is NaN the comparison fails and val is returned. AtLeast behaves the
    // same way.
    static float AtMost(float val, float most) { return most < val ? most : val; }
    static double AtMost(double val, double most) { return most < val ? most : val; }
    static float AtLeast(float val, float least) { return val < least ? least : val; }
    static double AtLeast(double val, double least) { return val < least ? least : val; }
    // t is not limited: from 0 to 10 with t = 2 gives 20.
    static float Lerped(float from, float to, float t) { return from + (to - from) * t; }
    static float SmoothStepParameter(float t);
    // SmoothStepParameter keeps the factor between 0 and 1, so a t beyond the ends stays at the
    // end value, unlike in Lerped.
    static float SmoothStepped(float from, float to, float t) { return from + (to - from) * SmoothStepParameter(t); }
    static float SinusoidalParameter(float t);
    static float InverseSinusoidalParameter(float p);
    // Starts at a, reaches b at t = 0.5 and is back at a at t = 1, so repeated runs join without a
    // jump.
    static float SinusoidalLoop(float a, float b, float t) { return a + (b - a) * SinusoidalParameter(t); }
};

}  // namespace Larkspan::Mantle
