/*
 * Checks the parts of the interval type that depend on a running application: frame conversion,
 * waiting and counting down. The fixture boots the application and steps a virtual clock by chosen
 * amounts, so the frame in which a wait ends can be calculated. Routines record their last frame
 * in a vector, which the test compares with the starting frame.
 */
#include "mantle/Types/TimeInterval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

// In play, frame conversions follow the engine's frame timing on the virtual clock.
class TimeIntervalPlayTest : public Testing::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // The tests start routines through ActiveScene, so the runner has to exist before their
        // first line.
        RunUntilRunner();
    }
    void RunAt(double dt, int frames) { app->runFrames(frames, dt); }
};

TEST_F(TimeIntervalPlayTest, FramesConvertAtTheSmoothedFrameLength) {
    RunAt(1.0 / 30, 60);  // long enough for the smoothing to settle on 30 frames a second
    // A thirtieth of a second is 333,333 ticks. The smoothed length gets a tolerance of 10, the
    // last frame's own length only 1.
    EXPECT_NEAR(static_cast<double>(TimeInterval::Frame.WithSystemTicks().Ticks), 333'333, 10);
    EXPECT_EQ(TimeInterval::Second.Frames(), 30);
    EXPECT_NEAR(static_cast<double>(TimeInterval::LastFrame().Ticks), 333'333, 1);
    // Sixty steps of a thirtieth make two seconds, and the frames of the setup push the session
    // past that.
    EXPECT_GT(TimeInterval::ThisSession(), TimeInterval::OfSeconds(2));
    EXPECT_EQ(TimeInterval::NowFrames(), TimeInterval::OfFrames(static_cast<int>(engine::Time::frameCount())));
}

// The interval is copied into the routine, but the vector is a reference and must outlive it.
engine::Routine WaitFor(TimeInterval t, bool scaled, std::vector<std::int64_t>& ends) {
    co_await t.Yield(scaled);
    ends.push_back(engine::Time::frameCount());
}

TEST_F(TimeIntervalPlayTest, YieldWaitsFramesOrTimeOnTheVirtualClock) {
    std::vector<std::int64_t> ends;
    const std::int64_t start = engine::Time::frameCount();
    ActiveScene::Coroutines().Run(WaitFor(TimeInterval::One, false, ends));
    ActiveScene::Coroutines().Run(WaitFor(TimeInterval::OfFrames(3), false, ends));
    ActiveScene::Coroutines().Run(WaitFor(TimeInterval::OfSeconds(0.095), false, ends));
    ActiveScene::Coroutines().Run(WaitFor(TimeInterval::OfSeconds(0.095), true, ends));
    // At half speed a step of 0.02 s advances game time by 0.01 s. The wait of 0.095 s therefore
    // ends after 5 steps in real time and after 10 in game time. Since 0.095 lies between two
    // steps, rounding cannot move the end by a frame.
    engine::Time::setTimeScale(0.5f);
    RunAt(0.02, 12);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[0] - start, 1) << "a count under two waits one frame";
    EXPECT_EQ(ends[1] - start, 3);
    EXPECT_EQ(ends[2] - start, 5) << "0.095 s of real time";
    EXPECT_EQ(ends[3] - start, 10) << "0.095 s of game time at half speed";
}

TEST_F(TimeIntervalPlayTest, CountdownRoutineLosesTheRealFrameLength) {
    std::vector<std::int64_t> ends;
    // The lambda captures nothing: a routine can outlive the closure, while its parameters are
    // kept in the routine itself.
    auto counting = [](TimeInterval t, std::vector<std::int64_t>& out) -> engine::Routine {
        co_await t.Countdown();
        out.push_back(engine::Time::frameCount());
    };
    const std::int64_t start = engine::Time::frameCount();
    const TimeInterval mine = TimeInterval::OfSeconds(0.1);
    ActiveScene::Coroutines().Run(counting(TimeInterval::OfFrames(4), ends));
    ActiveScene::Coroutines().Run(counting(mine, ends));
    RunAt(0.025, 6);
    // Frames: one per step. Time: the first step (inside the start) loses the previous frame's
    // sixtieth, each later one 0.025 s: 1,000,000 ticks last until the fourth frame.
    EXPECT_EQ(ends, (std::vector<std::int64_t>{start + 3, start + 4}));
    EXPECT_EQ(mine, TimeInterval::OfSeconds(0.1)) << "a copy is counted down";
}

}  // namespace
}  // namespace Larkspan::Mantle
