/*
 * Pins down the numeric edge cases of the Floats helpers: tolerances, clamping, rounding, signs,
 * NaN and infinity, relative error and easing curves. Where the expected value is a snapped or
 * exact one the comparison is exact, and where a curve brings rounding it is approximate. The
 * tests share only the two special constants and can run in any order.
 */
#include "mantle/Static/Floats.h"

#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <limits>

using Larkspan::Mantle::Floats;

namespace {
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
}  // namespace

TEST(Floats, TolerancesRoundAsFloats) {
    // The test compares squares: 9e-7 squared is 8.1e-13, under the limit of 1e-12, while a gap
    // near 2e-6 gives about 4e-12 and fails.
    EXPECT_TRUE(Floats::Approximately(1.0f, 1.0000009f));
    EXPECT_FALSE(Floats::Approximately(1.0f, 1.000002f));
    EXPECT_FALSE(Floats::ApproximatelyZero(1e-6f)) << "1e-12 is not below 1e-12 once rounded";
    EXPECT_TRUE(Floats::ApproximatelyZero(9e-7f));
    EXPECT_TRUE(Floats::ApproximatelyZero(9e-7));
    EXPECT_TRUE(Floats::Approximately(1.0, 1.0000009));
    EXPECT_TRUE(Floats::Approximately(1.0f, 1.1f, 0.2f));
}

TEST(Floats, ClampsSnapAndSwap) {
    struct Case {
        float in, out;
    };
    // Values within the tolerance of an end snap exactly onto it, so later comparisons with 0 or 1
    // can be exact.
    const Case clamp01[] = {{0.9999995f, 1.0f}, {5e-7f, 0.0f}, {-3.0f, 0.0f}, {0.5f, 0.5f}};
    for (const Case& c : clamp01) {
        EXPECT_EQ(Floats::Clamp01(c.in), c.out) << c.in;
        EXPECT_EQ(Floats::Clamp01(static_cast<double>(c.in)), static_cast<double>(c.out)) << c.in;
    }
    // Bounds given in the wrong order are sorted, so 5 stays inside 10 and 0. Integers::Clamp
    // treats such bounds differently.
    EXPECT_EQ(Floats::Clamp(5, 10, 0), 5);
    EXPECT_EQ(Floats::Clamp(12, 10, 0), 10);
    EXPECT_EQ(Floats::Clamp(-1, 0, 10), 0);
    EXPECT_EQ(Floats::AtMost(5.0f, 3.0f), 3.0f);
    EXPECT_EQ(Floats::AtLeast(5.0f, 3.0f), 5.0f);
}

TEST(Floats, RoundingAndSigns) {
    // Halves go away from zero, in both directions. NaN and values too large for 32 bits give
    // INT32_MIN.
    EXPECT_EQ(Floats::Rounded(2.5f), 3);
    EXPECT_EQ(Floats::Rounded(-2.5f), -3);
    EXPECT_EQ(Floats::Rounded(2.4999f), 2);
    EXPECT_EQ(Floats::Rounded(2.5), 3);
    EXPECT_EQ(Floats::Rounded(-2.5), -3);
    EXPECT_EQ(Floats::Rounded(kNaN), INT32_MIN) << "defined, never undefined behaviour";
    EXPECT_EQ(Floats::Rounded(1e20f), INT32_MIN);
    // Sign treats values inside the zero tolerance as zero; SignNoZero answers 1 for both zero and
    // NaN.
    EXPECT_EQ(Floats::Sign(5e-7f), 0.0f);
    EXPECT_EQ(Floats::Sign(-2.0f), -1.0f);
    EXPECT_EQ(Floats::Sign(kNaN), 0.0f);
    EXPECT_EQ(Floats::SignNoZero(-0.0f), 1.0f);
    EXPECT_EQ(Floats::SignNoZero(kNaN), 1.0f);
    EXPECT_TRUE(std::isnan(Floats::SignOrNaN(kNaN)));
}

TEST(Floats, SpecialValues) {
    // The replacement takes the sign of the infinity, and NaN gets it unchanged.
    EXPECT_EQ(Floats::MakeFinite(-kInf, 7), -7);
    EXPECT_EQ(Floats::MakeFinite(kNaN, 7), 7);
    EXPECT_EQ(Floats::MakeFinite(3, 7), 3);
    // The limit is the largest magnitude whose square is still finite: 1e19 squared is 1e38 and
    // fits, 1e20 squared is 1e40 and doesn't.
    EXPECT_EQ(Floats::ClampSquarable(1e20f), 1.8446743e19f);
    EXPECT_EQ(Floats::ClampSquarable(-1e20f), -1.8446743e19f);
    EXPECT_EQ(Floats::ClampSquarable(1e19f), 1e19f);
    EXPECT_TRUE(Floats::IsNegativeZero(-0.0f));
    EXPECT_FALSE(Floats::IsNegativeZero(0.0f));
    EXPECT_FALSE(Floats::IsExtreme(kInf));
    EXPECT_TRUE(Floats::IsExtreme(-std::numeric_limits<float>::max()));
    EXPECT_TRUE(Floats::IsSquarable(1e19f));
    EXPECT_FALSE(Floats::IsSquarable(1e20f));
    EXPECT_EQ(Floats::NoNaN(kNaN, 2), 2);
    EXPECT_EQ(Floats::SqueezedNoNaN(kNaN), 0);
    EXPECT_EQ(Floats::MaxSqrt, std::bit_cast<float>(0x5F7FFFFFu));
    struct Case {
        float in, out;
    };
    // Beyond one in either direction the result is plus one, so -2 gives 1, while -0.5 passes
    // through with its sign.
    const Case squeezed01[] = {{1.5f, 1.0f}, {-2.0f, 1.0f}, {-0.5f, -0.5f}, {1e-7f, 0.0f}};
    for (const Case& c : squeezed01) EXPECT_EQ(Floats::Squeezed01(c.in), c.out) << c.in;
}

TEST(Floats, RelativeErrors) {
    EXPECT_TRUE(Floats::Relatively(104, 100));
    EXPECT_FALSE(Floats::Relatively(106, 100));
    // A reference of zero allows no ratio, so the difference itself is measured.
    EXPECT_TRUE(Floats::Relatively(0.04f, 0));
    EXPECT_FALSE(Floats::Relatively(kNaN, 1));
    // Despite the name the result is a fraction: 10 off 100 gives 0.1.
    EXPECT_FLOAT_EQ(Floats::ErrorPercent(110.0f, 100.0f), 0.1f);
    EXPECT_FLOAT_EQ(Floats::ErrorPercent(-3.0, 0.0), 3.0f);
}

TEST(Floats, EasingParameters) {
    // The curve rises from 0 to 1 at the middle and falls back, so its inverse returns the
    // first-half answer, 0.25, for 0.5. Input outside the curve's range gives NaN.
    EXPECT_EQ(Floats::SinusoidalParameter(0), 0.0f);
    EXPECT_EQ(Floats::SinusoidalParameter(1), 0.0f);
    EXPECT_EQ(Floats::SinusoidalParameter(0.5f), 1.0f);
    EXPECT_NEAR(Floats::SinusoidalParameter(0.25f), 0.5f, 1e-6);
    EXPECT_NEAR(Floats::InverseSinusoidalParameter(0.5f), 0.25f, 1e-6);
    EXPECT_TRUE(std::isnan(Floats::InverseSinusoidalParameter(2.0f)));
    EXPECT_EQ(Floats::SmoothStepParameter(0.9999995f), 1.0f);
    EXPECT_EQ(Floats::SmoothStepParameter(5e-7f), 0.0f);
    EXPECT_FLOAT_EQ(Floats::SmoothStepParameter(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Floats::SmoothStepped(10, 20, 0.5f), 15.0f);
    EXPECT_FLOAT_EQ(Floats::SinusoidalLoop(2, 4, 0.5f), 4.0f);
    // The parameter isn't clamped: 1.5 runs past the end to 15.
    EXPECT_FLOAT_EQ(Floats::Lerped(0, 10, 1.5f), 15.0f);
}
