/*
 * Checks curve evaluation between, at and outside keys, then the editing calls that change the key
 * list. Evaluation uses the tangents stored on neighbouring keys, so smoothing a key changes the
 * shape on both sides of it. Edits return the key's new index, or -1 when refused, and later
 * indices in a test depend on the edits before them.
 */
#include "engine/anim/Curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

TEST(AnimationCurve, EvaluatesHermiteBetweenKeysAndHoldsOutside) {
    // The line rises 4 over 2 seconds, a slope of 2, so time 0.5 gives 1; times -1 and 9 hold the
    // end values 0 and 4.
    AnimationCurve line = AnimationCurve::linear(0, 0, 2, 4);
    struct Case {
        float t, want;
    };
    for (Case c : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 1}, Case{1, 2}, Case{2, 4}, Case{9, 4}})
        EXPECT_NEAR(line.evaluate(c.t), c.want, 1e-5f) << c.t;

    AnimationCurve ease = AnimationCurve::easeInOut(0, 0, 1, 1);
    EXPECT_NEAR(ease.evaluate(0.5f), 0.5f, 1e-6f);
    // With flat tangents the cubic is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(ease.evaluate(0.25f), 0.15625f, 1e-6f) << "smoothstep with flat ends";
    EXPECT_LT(ease.evaluate(0.1f), 0.1f);

    EXPECT_EQ(AnimationCurve().evaluate(3), 0);
    EXPECT_EQ(AnimationCurve({Keyframe(1, 7)}).evaluate(-3), 7);
    EXPECT_EQ(AnimationCurve::constant(0, 1, 2).evaluate(0.3f), 2);
    EXPECT_EQ(line.evaluate(NAN), 0);
}

TEST(AnimationCurve, InfiniteTangentsMakeSteps) {
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite tangent on either side of the segment holds the left value 1 until the right
    // key's own time.
    AnimationCurve step({Keyframe(0, 1, 0, inf), Keyframe(1, 5, inf, 0)});
    EXPECT_EQ(step.evaluate(0.99f), 1);
    EXPECT_EQ(step.evaluate(1), 5);
}

TEST(AnimationCurve, KeysStaySortedAndUnique) {
    AnimationCurve c;
    EXPECT_EQ(c.addKey(2, 20), 0);
    EXPECT_EQ(c.addKey(0, 0), 0);
    EXPECT_EQ(c.addKey(1, 10), 1);
    EXPECT_EQ(c.addKey(1, 99), -1) << "a second key at one time";
    EXPECT_EQ(c.addKey(NAN, 1), -1);
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c[2].value, 20);
    // Moving the key at time 0 to 3 re-sorts times 0, 1, 2 into 1, 2, 3, so it lands at index 2.
    EXPECT_EQ(c.moveKey(0, Keyframe(3, 30)), 2);
    EXPECT_EQ(c[0].time, 1);
    // Time 2 belongs to another key, so the move is refused and the list stays as it was.
    EXPECT_EQ(c.moveKey(0, Keyframe(2, 1)), -1);
    EXPECT_EQ(c.moveKey(7, Keyframe(5, 1)), -1);
    c.removeKey(1);
    c.removeKey(9);
    ASSERT_EQ(c.length(), 2);
    EXPECT_EQ(c[1].time, 3);
}

TEST(AnimationCurve, SmoothTangentsFollowTheNeighbours) {
    AnimationCurve c({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 4)});
    c.smoothTangents(1);
    // The slopes on either side are 1 and 3, and their mean is 2.
    EXPECT_FLOAT_EQ(c[1].inTangent, 2);
    EXPECT_FLOAT_EQ(c[1].outTangent, 2);
    c.smoothTangents(0);
    EXPECT_FLOAT_EQ(c[0].outTangent, 1) << "an end key takes the slope to its neighbour";
    c.smoothTangents(2, 1);
    EXPECT_FLOAT_EQ(c[2].inTangent, 0) << "weight 1 flattens";
    // With smoothed keys the curve passes through its keys and bends between them.
    EXPECT_FLOAT_EQ(c.evaluate(1), 1);
    // Halfway from 1 to 4 with tangents 2 and 0, the cubic gives 0.5 + 0.25 + 2 = 2.75.
    EXPECT_GT(c.evaluate(1.5f), 2.0f);
}

}  // namespace
}  // namespace engine
