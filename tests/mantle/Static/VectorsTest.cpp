/*
 * Checks the 2D vector helpers against values that can be worked out by hand. Angles are in
 * degrees unless the name says radians, start at the positive x axis and grow counter-clockwise.
 * The cases share no state, apart from the engine's random generator, which the last part of the
 * blend test seeds.
 */
#include "mantle/Static/Vectors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/random/Random.h"

using namespace Larkspan::Mantle;
using engine::Vector2;

TEST(Vectors, Quat2DIsExactAtTheQuarterTurns) {
    // The rotation is about z by half the angle: 180 degrees gives z = sin 90 = 1 and w = cos 90 =
    // 0.
    EXPECT_EQ(Vectors::Quat2D(0), (engine::Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(Vectors::Quat2D(180), (engine::Quaternion{0, 0, 1, 0}));
    const engine::Quaternion q = Vectors::Quat2D(90);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);
}

TEST(Vectors, RotationsAndAngles) {
    const Vector2 r = Vectors::Rotated({1, 0}, 90);
    EXPECT_TRUE(Vectors::Approximately(r, {0, 1}));
    Vector2 v{1, 0};
    Vectors::RotateRadians(v, Floats::Pi);
    EXPECT_TRUE(Vectors::Approximately(v, {-1, 0}));
    EXPECT_EQ(Vectors::Rotated({2, 3}, 0), (Vector2{2, 3}));
    EXPECT_NEAR(Vectors::NormalAngle({0, -1}), -90.0f, 1e-4);
    EXPECT_NEAR(Vectors::NormalAngle({-1, 0}), 180.0f, 1e-4);
    EXPECT_NEAR(Vectors::NormalAngleRadians({0, 1}), Floats::Pi / 2, 1e-6);
}

TEST(Vectors, TestsAndBlends) {
    // The default tolerance excludes its own edge: 9e-7 still counts as zero, 1e-6 no longer does.
    EXPECT_TRUE(Vectors::ApproximatelyZero({9e-7f, -9e-7f}));
    EXPECT_FALSE(Vectors::ApproximatelyZero({1e-6f, 0}));
    EXPECT_TRUE(Vectors::Approximately({1, 1}, {1.1f, 1}, 0.2f));
    EXPECT_FLOAT_EQ(Vectors::Determinant({1, 0}, {0, 1}), 1.0f);
    EXPECT_TRUE(Vectors::IsClockwiseOf({1, 0}, {0, 1})) << "turning from x to y is counter-clockwise";
    EXPECT_FALSE(Vectors::IsClockwiseOf({0, 1}, {1, 0}));
    // The two loops have different periods: the sinusoidal one peaks at 0.5 and is back at 1, the
    // smooth-step one has just reached its far end at 1.
    EXPECT_EQ(Vectors::SinusoidalLoop({0, 0}, {2, 4}, 0.5f), (Vector2{2, 4}));
    EXPECT_EQ(Vectors::SinusoidalLoop({0, 0}, {2, 4}, 1.0f), (Vector2{0, 0}));
    EXPECT_EQ(Vectors::SmoothStepLoop({0, 0}, {2, 4}, 1.0f), (Vector2{2, 4}));
    engine::Random::seed(4);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(Vectors::RandomOnUnitCircle().magnitude(), 1.0f, 1e-5);
}

TEST(Vectors, ToVec4CopiesTheQuaternionInOrder) {
    const engine::Quaternion q{0.25f, -0.5f, 0.75f, -1.0f};
    EXPECT_EQ(Vectors::ToVec4(q), (engine::Vector4{0.25f, -0.5f, 0.75f, -1.0f}));
    EXPECT_EQ(Vectors::ToVec4(engine::Quaternion::identity()), (engine::Vector4{0, 0, 0, 1}));
    EXPECT_EQ(Vectors::ToVec4(Vectors::Quat2D(180)), (engine::Vector4{0, 0, 1, 0}));
}
