/*
 * Checks vector arithmetic, interpolation, lengths, conversion between two and three components,
 * and the stepping of moveTowards. Expected values are worked by hand from small inputs. Computed
 * components are mostly compared with EXPECT_FLOAT_EQ, while EXPECT_EQ goes through the vector's
 * own equality where the result should be plain whole numbers.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(Vector2, ArithmeticWorksPerComponent) {
    struct Case {
        std::string what;
        Vector2 got;
        Vector2 want;
    };
    const Vector2 a{1.5f, -2}, b{0.5f, 4};
    // The three compound operators run in turn on one copy, so the final value depends on all of
    // them: {1.5, -2} becomes {2, 2}, then {1, 1}, then {2, 2}.
    Vector2 accumulated = a;
    accumulated += b;
    accumulated -= Vector2{1, 1};
    accumulated *= 2;
    const Case cases[] = {
        {"sum", a + b, {2, 2}},
        {"difference", a - b, {1, -6}},
        {"negation", -a, {-1.5f, 2}},
        {"times scalar", a * 2, {3, -4}},
        {"scalar times", 2 * a, {3, -4}},
        {"divided", b / 2, {0.25f, 2}},
        {"compound", accumulated, {2, 2}},
        {"scale", Vector2::scale(a, b), {0.75f, -8}},
        {"lerp start", Vector2::lerp(a, b, 0), a},
        {"lerp middle", Vector2::lerp(a, b, 0.5f), {1, 1}},
        {"lerp end", Vector2::lerp(a, b, 1), b},
        {"one minus", Vector2::one() - Vector2{0.25f, 0.75f}, {0.75f, 0.25f}},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.got.x, c.want.x) << c.what;
        EXPECT_FLOAT_EQ(c.got.y, c.want.y) << c.what;
    }
}

TEST(Vector2, LengthsDotAndTheFlatPlaneOfVector3) {
    EXPECT_FLOAT_EQ((Vector2{3, 4}).magnitude(), 5);
    EXPECT_FLOAT_EQ(Vector2::distance({1, 1}, {4, 5}), 5);
    EXPECT_FLOAT_EQ(Vector2::dot({1, 2}, {3, -4}), -5);
    EXPECT_EQ(Vector2::zero(), (Vector2{0, 0}));
    EXPECT_NE((Vector2{0, 1}), (Vector2{1, 0}));
    EXPECT_EQ(Vector3(Vector2{1, 2}), (Vector3{1, 2, 0}));
    EXPECT_EQ((Vector3{1, 2, 3}).xy(), (Vector2{1, 2}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(Vectors, MoveTowardsStepsAtMostTheDeltaAndLandsOnTheTarget) {
    EXPECT_EQ(Vector3::moveTowards({0, 0, 0}, {0, 10, 0}, 3), (Vector3{0, 3, 0}));
    EXPECT_EQ(Vector3::moveTowards({0, 9, 0}, {0, 10, 0}, 3), (Vector3{0, 10, 0}));
    EXPECT_EQ(Vector3::moveTowards({1, 1, 1}, {1, 1, 1}, 0), (Vector3{1, 1, 1}));
    // A negative delta moves away from the target: the offset {3, 4, 0} has length 5, so a step of
    // -5 gives {-3, -4, 0}.
    Vector3 away = Vector3::moveTowards({0, 0, 0}, {3, 4, 0}, -5);
    EXPECT_FLOAT_EQ(away.x, -3);
    EXPECT_FLOAT_EQ(away.y, -4);
    Vector2 flat = Vector2::moveTowards({0, 0}, {3, 4}, 2.5f);
    EXPECT_FLOAT_EQ(flat.x, 1.5f);
    EXPECT_FLOAT_EQ(flat.y, 2);
    // The distance equals the delta here, so the target itself must come back with no rounding
    // left over.
    EXPECT_EQ(Vector2::moveTowards({0, 0}, {3, 4}, 5), (Vector2{3, 4}));
    EXPECT_FLOAT_EQ(moveTowards(1, 5, 1.5f), 2.5f);
    EXPECT_FLOAT_EQ(moveTowards(1, -5, 1.5f), -0.5f);
    EXPECT_FLOAT_EQ(moveTowards(1, 1.2f, 1.5f), 1.2f);
}

}  // namespace
}  // namespace engine
