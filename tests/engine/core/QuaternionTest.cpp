/*
 * Compares the engine's euler conversions with slower reference versions written out here, bit for
 * bit, over edge values and seeded random turns. One reference multiplies three axis turns, the
 * other reads angles back from a quaternion and wraps them with a remainder. A last table of
 * hand-worked turns checks the round trip against plain numbers, so that engine and reference
 * cannot simply agree on a wrong answer.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace engine {
namespace {

// Degrees times this give radians; dividing radians by it gives degrees again.
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The same bits, or NaN for NaN: a NaN's sign is whichever operand the compiler put first.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }
// Comparing with == would not do: it takes 0.0 and -0.0 as equal and NaN as different from itself.
bool sameFloats(Quaternion a, Quaternion b) {
    return sameFloat(a.x, b.x) && sameFloat(a.y, b.y) && sameFloat(a.z, b.z) && sameFloat(a.w, b.w);
}
bool sameFloats(Vector3 a, Vector3 b) { return sameFloat(a.x, b.x) && sameFloat(a.y, b.y) && sameFloat(a.z, b.z); }

// The turn as three general axis turns, each axis normalised: what the engine's euler turn is
// worked out to the bit as.
Quaternion eulerThroughAxisTurns(float x, float y, float z) {
    // Neither the order nor the grouping may change: quaternion products do not commute, and float
    // rounding makes even a regrouped product differ in its last bits.
    return Quaternion::angleAxis(y, Vector3::up()) * Quaternion::angleAxis(x, Vector3::right()) *
           Quaternion::angleAxis(z, Vector3::forward());
}

// The angles read back with each one wrapped by a remainder, as they were first written.
Vector3 eulerAnglesWithRemainders(Quaternion q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Rounding, or a quaternion that is not unit, can push the sine past 1, where asin would
    // return NaN. A NaN passes through the clamp unchanged.
    float sinX = std::clamp(2.0f * (w * x - y * z), -1.0f, 1.0f);
    const float ex = std::asin(sinX);
    float ey, ez;
    if (std::fabs(sinX) < 0.9999f) {
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        // Close to straight up or down, y and z turn about the same axis and cannot be told apart,
        // so the whole turn goes to y and z reads 0. A NaN sine fails the comparison above and
        // lands here too.
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0;
    }
    // The remainder keeps the sign of its input: 370 gives 10, while -10 stays -10 and becomes 350
    // by the addition.
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        return deg < 0 ? deg + 360.0f : deg;
    };
    return {wrap(ex / kDeg), wrap(ey / kDeg), wrap(ez / kDeg)};
}

std::vector<float> edgeAngles() {
    // Signed zeros, quarter turns, both sides of 90, magnitudes far beyond a turn, and values that
    // are not finite, where a shortcut would most likely part from the reference.
    std::vector<float> angles = {0.0f, -0.0f, 90.0f, -90.0f, 180.0f, -180.0f, 270.0f, 360.0f, 720.0f, 45.0f, 1e-30f,
                                 -1e-30f, 89.99f, 90.01f, 1e7f, -3e9f, 1e30f, 3.4e38f, kInf, -kInf, kNaN,
                                 std::numeric_limits<float>::denorm_min()};
    return angles;
}

TEST(Quaternion, EulerTurnsAreTheThreeAxisTurnsToTheBit) {
    std::vector<Vector3> turns;
    const std::vector<float> edges = edgeAngles();
    for (float a : edges)
        for (float b : edges) turns.push_back({a, b, edges[turns.size() % edges.size()]});
    std::mt19937 random(5);
    std::uniform_real_distribution<float> wide(-720.0f, 720.0f);
    for (int i = 0; i < 20000; ++i) turns.push_back({wide(random), wide(random), wide(random)});
    for (Vector3 t : turns)
        ASSERT_TRUE(sameFloats(Quaternion::euler(t), eulerThroughAxisTurns(t.x, t.y, t.z))) << t.x << " " << t.y << " " << t.z;
}

TEST(Quaternion, EulerAnglesReadBackToTheBitAsWithARemainderPerAngle) {
    std::vector<Quaternion> turns;
    const std::vector<float> edges = edgeAngles();
    for (float a : edges)
        for (float b : edges) turns.push_back(Quaternion::euler(a, b, edges[turns.size() % edges.size()]));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> wide(-720.0f, 720.0f), part(-1.5f, 1.5f);
    for (int i = 0; i < 20000; ++i) turns.push_back(Quaternion::euler(wide(random), wide(random), wide(random)));
    // Turns straight up and down (the second branch), and quaternions that are not unit at all.
    for (float x : {90.0f, -90.0f, 89.9999f, 270.0f}) turns.push_back(Quaternion::euler(x, 33.0f, 12.0f));
    for (int i = 0; i < 5000; ++i) turns.push_back({part(random), part(random), part(random), part(random)});
    for (Quaternion q : {Quaternion{0, 0, 0, 0}, Quaternion{kNaN, 0, 0, 1}, Quaternion{kInf, 0, 0, 1},
                         Quaternion{0, -kInf, 0, 1}, Quaternion{1e30f, 1e30f, 0, 1}, Quaternion{-0.0f, -0.0f, -0.0f, -1.0f}})
        turns.push_back(q);
    for (Quaternion q : turns)
        ASSERT_TRUE(sameFloats(q.eulerAngles(), eulerAnglesWithRemainders(q))) << q.x << " " << q.y << " " << q.z << " " << q.w;
}

TEST(Quaternion, EulerAnglesReadTheTurnBackWithinATurn) {
    struct Case {
        Vector3 turn;
        Vector3 read;
    };
    // The x angle comes from an arcsine, so before wrapping it lies between -90 and 90. A turn of
    // 120 about x therefore reads as 60, with y and z both at 180.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},           {{10, 20, 30}, {10, 20, 30}},     {{-10, 0, 0}, {350, 0, 0}},
        {{0, 370, 0}, {0, 10, 0}},        {{0, -90, 0}, {0, 270, 0}},       {{0, 0, -45}, {0, 0, 315}},
        // Past straight up, the same turn reads as its other triple.
        {{120, 0, 0}, {60, 180, 180}},
    };
    for (const Case& c : cases) {
        const Vector3 read = Quaternion::euler(c.turn).eulerAngles();
        for (int i = 0; i < 3; ++i) {
            const float got = i == 0 ? read.x : i == 1 ? read.y : read.z;
            const float want = i == 0 ? c.read.x : i == 1 ? c.read.y : c.read.z;
            EXPECT_GE(got, 0.0f) << c.turn.x << " " << c.turn.y << " " << c.turn.z;
            EXPECT_LT(got, 360.0f);
            // The difference is taken around the circle: 359.999 read where 0 is wanted is off by
            // 0.001, not by almost a full turn.
            EXPECT_NEAR(std::remainder(got - want, 360.0f), 0.0f, 2e-3f) << c.turn.x << " " << c.turn.y << " " << c.turn.z << " axis " << i;
        }
    }
}

}  // namespace
}  // namespace engine
