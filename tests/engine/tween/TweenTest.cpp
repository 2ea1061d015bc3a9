/*
 * Checks the tween engine and its easing curves by stepping a test app through frames of known
 * length and reading what the tweens wrote. The ease test calls the curve function directly. The
 * others start a tween, step the app and compare the value, the completion count and whether the
 * handle is still active. Steps of 0.25 s keep most expected values short enough to work out by
 * hand.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

TEST(Ease, EveryCurveRunsFromZeroToOne) {
    // The walk relies on Linear being the first enumerator, InOutBounce the last, and no gaps
    // between them.
    for (int c = static_cast<int>(Ease::Linear); c <= static_cast<int>(Ease::InOutBounce); ++c) {
        const Ease e = static_cast<Ease>(c);
        EXPECT_EQ(ease(e, 0), 0) << c;
        EXPECT_NEAR(ease(e, 1), 1, 1e-6f) << c;
        // Input outside 0 to 1 is clamped exactly, and NaN counts as the start, so a bad time
        // cannot spread into the tweened value.
        EXPECT_EQ(ease(e, -2), 0) << c;
        EXPECT_EQ(ease(e, 3), 1) << c;
        EXPECT_EQ(ease(e, NAN), 0) << c;
    }
    struct Case {
        Ease e;
        float t, want;
    };
    // InOutQuad at 0.25 gives 2 x 0.0625 = 0.125, and 0.75 mirrors it to 0.875. InExpo at 0.5
    // gives 2 to the power of -5, which is 1/32.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InOutSine, 0.5f, 0.5f},   {Ease::OutBounce, 1 / 2.75f, 1},
        {Ease::InExpo, 0.5f, 1 / 32.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(ease(c.e, c.t), c.want, 1e-5f) << static_cast<int>(c.e) << " at " << c.t;
    EXPECT_LT(ease(Ease::InBack, 0.2f), 0) << "back curves overshoot";
    EXPECT_GT(ease(Ease::OutElastic, 0.2f), 1);
}

// Something with an alpha, as a canvas group has.
struct Group : Component {
    float a = 1;
    float alpha() const { return a; }
    void setAlpha(float v) { a = v; }
};

class TweenTest : public ::testing::Test {
protected:
    testing::TestApp app;
    // Frames of dt real seconds (at most a third of a second each); tweens advance after the
    // per-frame callbacks.
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) app.step(dt);
    }
};

TEST_F(TweenTest, ValuesRunToTheirEndAndCompleteOnce) {
    std::vector<float> seen;
    int done = 0;
    Tween t = Tweens::value(10, 20, 1, [&](float v) { seen.push_back(v); }).setEase(Ease::Linear).onComplete([&] {
        ++done;
    });
    EXPECT_TRUE(t.active());
    frames(4, 0.25);
    // The setter first runs on the first step, not at creation, so 10 is missing: 10 + 10 x 0.25 =
    // 12.5 comes first. Quarters are exact in binary, which allows a plain comparison.
    EXPECT_EQ(seen, (std::vector<float>{12.5f, 15, 17.5f, 20}));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t.active());
    frames(2, 0.25);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(seen.size(), 4u);
    t.kill(true);
    EXPECT_EQ(done, 1) << "a finished tween is gone";
}

TEST_F(TweenTest, TheDefaultEaseSlowsTowardsTheEnd) {
    float v = 0;
    Tweens::value(0, 1, 1, [&](float x) { v = x; });
    frames(2, 0.25);
    // Halfway through, the quadratic ease-out gives 1 - 0.5 x 0.5 = 0.75, where a linear tween
    // would give 0.5.
    EXPECT_FLOAT_EQ(v, 0.75f);
}

TEST_F(TweenTest, FadesReadTheirStartWhenTheyStartAndDieWithTheirTarget) {
    auto* g = SceneObject::create("Panel")->addComponent<Group>();
    g->a = 0.2f;
    Tween t = Tweens::fade(*g, 1, 0.5f).setEase(Ease::Linear).setDelay(0.5f);
    g->a = 0;  // as the fade panel does: alpha 0, then activate, then fade
    // These two frames use up the 0.5 s delay. The third is half of the 0.5 s fade, so alpha runs
    // from 0 to 0.5; a start read at creation, 0.2, would give 0.6.
    frames(2, 0.25);
    EXPECT_FLOAT_EQ(g->a, 0) << "still waiting";
    frames(1, 0.25);
    EXPECT_FLOAT_EQ(g->a, 0.5f) << "from the alpha it had when it started";
    Object::destroyImmediate(&g->sceneObject());
    frames(1, 0.25);
    EXPECT_FALSE(t.active()) << "its target is gone";
}

TEST_F(TweenTest, ScaledTweensHoldAtTimeScaleZeroAndUnscaledOnesGoOn) {
    float scaled = 0, real = 0;
    Tweens::value(0, 1, 1, [&](float v) { scaled = v; }).setEase(Ease::Linear);
    Tweens::value(0, 1, 1, [&](float v) { real = v; }).setEase(Ease::Linear).setUnscaled();
    // The scale is set after both tweens exist, so it has to be read as they advance.
    Time::setTimeScale(0);
    frames(2, 0.25);
    EXPECT_FLOAT_EQ(scaled, 0);
    EXPECT_FLOAT_EQ(real, 0.5f);
}

TEST_F(TweenTest, KillingOneAllOrATargetsTweens) {
    auto* g = SceneObject::create("Panel")->addComponent<Group>();
    int completions = 0;
    Tween a = Tweens::value(0, 1, 1, [](float) {}).onComplete([&] { ++completions; });
    Tweens::fade(*g, 0, 1).onComplete([&] { ++completions; });
    Tween c = Tweens::value(0, 1, 1, [](float) {});
    a.kill();
    EXPECT_FALSE(a.active());
    EXPECT_EQ(completions, 0) << "killed without completing";
    // The count covers the fade alone, since the two value tweens have no target. Killing with
    // true takes it to its end and runs its completion.
    EXPECT_EQ(Tweens::kill(g, true), 1);
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(g->a, 0) << "completed: at its end value";
    EXPECT_EQ(Tweens::activeCount(), 1);
    Tweens::killAll();
    EXPECT_FALSE(c.active());
    EXPECT_EQ(Tweens::activeCount(), 0);
}

TEST_F(TweenTest, CompletionsMayStartTweensAndKillEverything) {
    // The fade panel: in, then the continuation kills every tween and starts the fade out.
    float alpha = 0;
    int outDone = 0;
    Tween other = Tweens::value(0, 1, 10, [](float) {});
    // The callback runs while tweens are being advanced, so the engine must stand both the removal
    // of every tween and the addition of a new one at that point.
    Tweens::value(0, 1, 0.5f, [&](float v) { alpha = v; }).onComplete([&] {
        Tweens::killAll();
        Tweens::value(1, 0, 0.5f, [&](float v) { alpha = v; }).onComplete([&] { ++outDone; });
    });
    frames(2, 0.25);
    // Alpha still at 1 shows that the tween made in the callback has not moved it in the same
    // frame.
    EXPECT_FLOAT_EQ(alpha, 1);
    EXPECT_FALSE(other.active());
    EXPECT_EQ(Tweens::activeCount(), 1) << "the one made after the kill";
    frames(2, 0.25);
    EXPECT_FLOAT_EQ(alpha, 0);
    EXPECT_EQ(outDone, 1);
    Tweens::value(3, 4, 0, [&](float v) { alpha = v; });
    frames(1, 0.01);
    EXPECT_FLOAT_EQ(alpha, 4) << "no duration: at its end on the first step";
}

}  // namespace
}  // namespace engine
