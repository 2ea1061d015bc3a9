/*
 * Drives the runtime samplers through a booted test app whose clock moves only when a test
 * advances it or steps a frame. Three areas are covered: named timers, which work without a live
 * instance; the window of recent frames, kept in one bucket per second while the instance is
 * enabled; and coarse samplers, which record profiler counters in batches and rest in between.
 * Settings have to be in place before the instance is enabled, and a sampler has no value to give
 * until its first batch is processed.
 */
#include "mantle/Runtime/RuntimeSamplers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Application.h"
#include "engine/profiler/Profiler.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Types/CollectionExceptions.h"

namespace Larkspan::Mantle {
namespace {

using engine::Profiler;
using engine::ProfilerSample;
constexpr double kFrame = engine::testing::TestApp::kFrame;

// A booted app on a virtual clock at 60 Hz; Enable() makes the live asset, with `configure`
// applied to its settings before its enable step reads them.
class RuntimeSamplersTest : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }

    // May be called again inside a test to get a new app. The samplers pointer is cleared first
    // because its object belongs to the old app, and the old app is torn down before the next one
    // is built. The scene must be registered before boot asks for it by name. The 60 Hz refresh
    // rate is what the slow-frame rule falls back to when no target rate is set.
    void Start(bool development) {
        samplers = nullptr;
        app.reset();
        engine::testing::TestAppOptions options;
        options.identity.developmentBuild = development;
        app.emplace(options);
        engine::SceneRegistry::add("Test", [] {});
        app->boot("Test");
        engine::Device::setScreen({.width = 1080, .height = 1920, .refreshRate = 60});
    }

    // TryGuarantee returns with the instance already enabled, so settings changed afterwards would
    // come too late. Hence the round through Disable and Enable when a configure function is
    // given.
    RuntimeSamplers* Enable(const std::function<void(RuntimeSamplers&)>& configure = {}) {
        EXPECT_TRUE(RuntimeSamplers::TryGuarantee(samplers));
        if (configure) {
            samplers->Disable();
            configure(*samplers);
            samplers->Enable();
        }
        return samplers;
    }

    // A counter whose level the test sets.
    void DefineLevel(const std::string& stat, std::int64_t count = 1) {
        // The level is read through the fixture when the profiler asks, so a test can change it
        // from frame to frame. The count is copied here and stays fixed.
        Profiler::defineCounter("Test", stat, [this, count] { return ProfilerSample{level, count}; });
    }

    // A rest of 0 makes the sampler start its next batch without waiting, which lets a test count
    // single frames.
    static std::shared_ptr<CoarseSampler> Sampler(const std::string& stat, int batch, double restSeconds) {
        auto sampler = std::make_shared<CoarseSampler>("Test", stat);
        sampler->BatchSize = batch;
        sampler->RestInterval = TimeInterval::OfSeconds(restSeconds);
        return sampler;
    }

    // The focus changes are only queued, and each takes a step to arrive. The time away passes on
    // the clock without frames, so the whole trip lasts the given seconds plus two frames.
    void Background(double seconds) {
        app->platform().queueFocus(false);
        app->step(kFrame);
        app->clock().advance(seconds);
        app->platform().queueFocus(true);
        app->step(kFrame);
    }

    // Optional, so that Start can destroy one app and build the next in place.
    std::optional<engine::testing::TestApp> app;
    RuntimeSamplers* samplers = nullptr;
    std::int64_t level = 0;
};

// --- timers --------------------------------------------------------------------------------

TEST_F(RuntimeSamplersTest, TimersStopResumeAndRestart) {
    RuntimeSamplers::CreateTimer("t");
    app->clock().advance(2.0);
    EXPECT_TRUE(RuntimeSamplers::IsTimerRunning("t"));
    EXPECT_EQ(RuntimeSamplers::GetDuration("t"), TimeInterval::OfSeconds(2));

    // Creating again leaves the running timer alone.
    RuntimeSamplers::CreateTimer("t");
    EXPECT_EQ(RuntimeSamplers::GetDuration("t"), TimeInterval::OfSeconds(2));

    // Resuming a running timer changes nothing.
    RuntimeSamplers::ResumeTimer("t");
    EXPECT_EQ(RuntimeSamplers::GetDuration("t"), TimeInterval::OfSeconds(2));

    // Stopping reports the time so far and freezes it there: the timer is 2 s old.
    EXPECT_EQ(RuntimeSamplers::StopTimer("t"), TimeInterval::OfSeconds(2));
    EXPECT_FALSE(RuntimeSamplers::IsTimerRunning("t"));
    app->clock().advance(1.0);
    // A second stop moves the stop time.
    EXPECT_EQ(RuntimeSamplers::StopTimer("t"), TimeInterval::OfSeconds(3));
    // These 2 s pass while the timer is stopped and are not counted. After the resume it goes on
    // from 3 s, so one more second gives 4.
    app->clock().advance(2.0);
    EXPECT_EQ(RuntimeSamplers::GetDuration("t"), TimeInterval::OfSeconds(3));
    RuntimeSamplers::ResumeTimer("t");
    app->clock().advance(1.0);
    EXPECT_EQ(RuntimeSamplers::GetDuration("t"), TimeInterval::OfSeconds(4));

    // Unlike CreateTimer, StartTimer sets an existing timer back to zero, so only the last 0.5 s
    // count.
    RuntimeSamplers::StartTimer("t");
    app->clock().advance(0.5);
    EXPECT_EQ(RuntimeSamplers::GetDuration("t"), TimeInterval::OfSeconds(0.5));

    RuntimeSamplers::DeleteTimer("t");
    EXPECT_FALSE(RuntimeSamplers::IsTimerRunning("t"));
}

TEST_F(RuntimeSamplersTest, NamesWithoutATimerGiveZero) {
    EXPECT_EQ(RuntimeSamplers::GetDuration("none"), TimeInterval::Zero);
    EXPECT_EQ(RuntimeSamplers::StopTimer("none"), TimeInterval::Zero);
    // Resuming an unknown name does not create a timer, whereas StartTimer below does.
    RuntimeSamplers::ResumeTimer("none");
    EXPECT_FALSE(RuntimeSamplers::IsTimerRunning("none"));
    RuntimeSamplers::StartTimer("made");
    EXPECT_TRUE(RuntimeSamplers::IsTimerRunning("made"));
    RuntimeSamplers::ClearAllTimers();
    EXPECT_FALSE(RuntimeSamplers::IsTimerRunning("made"));
}

TEST_F(RuntimeSamplersTest, BackgroundTimeCountsOnlyUnderTheIncludingPolicy) {
    Enable();
    RuntimeSamplers::CreateTimer("t");
    Background(600);
    const double ignoring = RuntimeSamplers::GetDuration("t", DurationPolicy::IgnoreMultitask).Seconds();
    const double including = RuntimeSamplers::GetDuration("t", DurationPolicy::IncludeMultitask).Seconds();
    // With 600 s away, the including figure is 600 s plus the two frames of the trip, and the
    // ignoring figure at most those two frames.
    EXPECT_NEAR(including, 600 + 2 * kFrame, 1e-6);
    EXPECT_LE(ignoring, 2 * kFrame);
    EXPECT_NEAR(including - ignoring, 600, 2 * kFrame);

    EXPECT_EQ(RuntimeSamplers::DefaultDurationPolicy(), DurationPolicy::IgnoreMultitask);
    // The setter writes to the live instance, and GetDuration without a policy argument then
    // follows it.
    RuntimeSamplers::DefaultDurationPolicy(DurationPolicy::IncludeMultitask);
    EXPECT_EQ(samplers->m_DefaultDurationPolicy, DurationPolicy::IncludeMultitask);
    EXPECT_GT(RuntimeSamplers::GetDuration("t").Seconds(), 600);
}

TEST_F(RuntimeSamplersTest, WithoutALiveInstanceNothingIsSampled) {
    // With no instance to hold it, the new policy is dropped and the getter still gives
    // IgnoreMultitask.
    RuntimeSamplers::DefaultDurationPolicy(DurationPolicy::IncludeMultitask);
    EXPECT_EQ(RuntimeSamplers::DefaultDurationPolicy(), DurationPolicy::IgnoreMultitask);
    app->runFrames(10, 0.1);
    EXPECT_EQ(RuntimeSamplers::CountRecentSlowFrames(), 0);
    EXPECT_EQ(RuntimeSamplers::CountRecentFrames(), 0);
    // Both start at 1 so that the zeros checked below must come from the failing calls.
    float mib = 1;
    std::int64_t bytes = 1;
    EXPECT_FALSE(RuntimeSamplers::SampleSystemRAM(mib));
    EXPECT_FALSE(RuntimeSamplers::SampleManagedRAM(bytes));
    EXPECT_EQ(mib, 0);
    EXPECT_EQ(bytes, 0);
}

// --- the recent-frames window ----------------------------------------------------------------

TEST_F(RuntimeSamplersTest, FramesOfOneSecondShareABucket) {
    Enable();
    // The frames end at 0.4 s and 0.8 s, both in second 0. The next one ends at 1.2 s and opens
    // the bucket of second 1.
    app->runFrames(2, 0.4);
    ASSERT_EQ(RuntimeSamplers::RecentSeconds().size(), 1u);
    EXPECT_EQ(RuntimeSamplers::RecentSeconds()[0].frames, 2);
    app->runFrames(1, 0.4);
    ASSERT_EQ(RuntimeSamplers::RecentSeconds().size(), 2u);
    EXPECT_EQ(RuntimeSamplers::RecentSeconds()[1].second, 1);
    EXPECT_EQ(RuntimeSamplers::CountRecentFrames(), 3);
}

TEST_F(RuntimeSamplersTest, TheWindowKeepsThirtySecondsAndItsTotalsAreTheBucketSums) {
    Enable();
    // Kept 5 ms off the second boundaries: each later second holds one quick frame and three
    // slow ones for a 60 Hz screen.
    app->step(0.005);
    // With the offset, the steps of a round end at .105, .505, .995 and 1.005 past its start, so
    // the quick 10 ms frame falls into the following second.
    for (int second = 0; second < 31; ++second) {
        app->step(0.1);
        app->step(0.4);
        app->step(0.49);
        app->step(0.01);
    }
    const auto& buckets = RuntimeSamplers::RecentSeconds();
    // Frames reached seconds 0 to 31, which is 32 buckets; the window of 30 drops the first two.
    // Second 31 holds only the quick frame of the last round, and the other 29 hold four frames
    // with three slow ones, giving 117 and 87.
    ASSERT_EQ(buckets.size(), 30u);
    EXPECT_EQ(buckets.front().second, 2);
    EXPECT_EQ(buckets.back().second, 31);
    const int frames = std::accumulate(buckets.begin(), buckets.end(), 0, [](int n, const auto& b) { return n + b.frames; });
    const int slow = std::accumulate(buckets.begin(), buckets.end(), 0, [](int n, const auto& b) { return n + b.slowFrames; });
    EXPECT_EQ(RuntimeSamplers::CountRecentFrames(), frames);
    EXPECT_EQ(RuntimeSamplers::CountRecentSlowFrames(), slow);
    EXPECT_EQ(frames, 29 * 4 + 1);
    EXPECT_EQ(slow, 29 * 3);
    EXPECT_FLOAT_EQ(RuntimeSamplers::PercentRecentSlowFrames(), static_cast<float>(slow) / static_cast<float>(frames));
}

TEST_F(RuntimeSamplersTest, TheSlowFrameRuleFollowsTheTargetFrameRate) {
    struct Case {
        int target;
        double frame;
        int slow;
    };
    // 1.5 periods of 60 Hz are 25 ms; of a 30 fps target, 50 ms.
    const Case cases[] = {{0, 0.020, 0}, {0, 0.030, 1}, {30, 0.030, 0}, {30, 0.060, 1}, {120, 0.030, 1}};
    for (const Case& c : cases) {
        // A new app for each case, so the window starts empty and no target rate carries over.
        Start(true);
        Enable();
        engine::Application::setTargetFrameRate(c.target);
        app->runFrames(10, c.frame);
        EXPECT_EQ(RuntimeSamplers::CountRecentSlowFrames(), 10 * c.slow) << c.target << " fps, " << c.frame << " s";
        EXPECT_EQ(RuntimeSamplers::CountRecentFrames(), 10);
    }
}

TEST_F(RuntimeSamplersTest, TimeInTheBackgroundDoesNotAgeTheWindow) {
    Enable();
    // Ten seconds of frames. If the 600 s away counted, they would push these out of the 30 s
    // window; instead only the two frames of the trip are added and second 0 stays the oldest
    // bucket.
    app->runFrames(20, 0.5);
    const int before = RuntimeSamplers::CountRecentFrames();
    Background(600);
    EXPECT_EQ(RuntimeSamplers::CountRecentFrames(), before + 2);
    EXPECT_EQ(RuntimeSamplers::RecentSeconds().front().second, 0);
}

TEST_F(RuntimeSamplersTest, DisablingStopsTheWindowAndEmptiesIt) {
    Enable();
    app->runFrames(5);
    samplers->Disable();
    EXPECT_EQ(RuntimeSamplers::CountRecentFrames(), 0);
    EXPECT_TRUE(RuntimeSamplers::RecentSeconds().empty());
    EXPECT_FALSE(RuntimeSamplers::IsTimerRunning(RuntimeSamplers::RECENT_STATS_TIMER));
    // Frames run while disabled must leave no trace, so after enabling again the count is 3 and
    // not 8.
    app->runFrames(5);
    EXPECT_EQ(RuntimeSamplers::CountRecentFrames(), 0);
    samplers->Enable();
    app->runFrames(3);
    EXPECT_EQ(RuntimeSamplers::CountRecentFrames(), 3);
}

// --- coarse samplers ----------------------------------------------------------------------------

TEST_F(RuntimeSamplersTest, WithoutARestASamplerRecordsABatchThenStartsAgain) {
    DefineLevel("Level", 1);
    auto sampler = Sampler("Level", 3, 0);
    Enable([&](RuntimeSamplers& rs) { rs.m_AdditionalSamplers = {sampler}; });
    ASSERT_TRUE(sampler->IsReady());
    EXPECT_FALSE(sampler->IsResting());
    EXPECT_TRUE(sampler->IsSampling());
    std::vector<double> batches;
    for (int frame = 0; frame < 12; ++frame) {
        level = 10 * (frame + 1);
        app->step();
        // A rise in the batch count marks a new result, so each batch is noted once, although
        // LastSample keeps its value in the frames between.
        if (sampler->BatchCount() > static_cast<std::int64_t>(batches.size())) batches.push_back(sampler->LastSample());
    }
    // Frames 1-3 recorded (10, 20, 30), processed at frame 4's late update; restarted at frame 5
    // (recorded 50, 60, 70), processed at frame 8; and so on.
    ASSERT_GE(batches.size(), 2u);
    // The mean of 10, 20 and 30. The 40 of frame 4 belongs to no batch, because that frame only
    // processes the first one; the second batch is the mean of 50, 60 and 70.
    EXPECT_DOUBLE_EQ(batches[0], 20);
    EXPECT_DOUBLE_EQ(batches[1], 60);
    double sample = 0;
    EXPECT_TRUE(RuntimeSamplers::SampleOther("Level", sample));
    EXPECT_DOUBLE_EQ(sample, sampler->LastSample());
}

TEST_F(RuntimeSamplersTest, ABatchIsTheCountWeightedMean) {
    // Captured by reference, so the second frame can report another count than the first.
    std::int64_t count = 2;
    Profiler::defineCounter("Test", "Calls", [&] { return ProfilerSample{level, count}; });
    auto sampler = Sampler("Calls", 2, 0);
    Enable([&](RuntimeSamplers& rs) { rs.m_AdditionalSamplers = {sampler}; });
    level = 30;
    app->step();
    level = 90;
    count = 4;
    app->step();
    app->step();
    ASSERT_TRUE(sampler->HasSamples());
    // The values are summed and divided by the summed counts: (30 + 90) / (2 + 4) = 20. A plain
    // mean of the two levels would be 60.
    EXPECT_DOUBLE_EQ(sampler->LastSample(), 120.0 / 6.0);
}

TEST_F(RuntimeSamplersTest, ABatchOfOneTakesTheLargerOfLastAndCurrent) {
    DefineLevel("One");
    auto sampler = Sampler("One", 1, 0);
    Enable([&](RuntimeSamplers& rs) { rs.m_AdditionalSamplers = {sampler}; });
    level = 50;
    app->step();
    level = 80;  // read now, after the frame recorded 50
    // Called directly, without a step, so that the recorded value and the current one can differ.
    // First 80 beats the recorded 50, then 50 beats the current 10.
    sampler->ProcessSamples();
    EXPECT_DOUBLE_EQ(sampler->LastSample(), 80);
    level = 10;
    sampler->ProcessSamples();
    EXPECT_DOUBLE_EQ(sampler->LastSample(), 50);
}

TEST_F(RuntimeSamplersTest, WithTheDefaultRestTheFirstBatchComesAfterFiveSeconds) {
    level = 3 * 1048576;
    DefineLevel("Rested");
    auto sampler = Sampler("Rested", 3, CoarseSampler::DEFAULT_REST_SECONDS);
    Enable([&](RuntimeSamplers& rs) { rs.m_AdditionalSamplers = {sampler}; });
    EXPECT_TRUE(sampler->IsResting());
    // Frame counts stand for seconds at 60 Hz: after 4 s the first rest is still on, and after 6 s
    // it has ended and one batch of three frames is done.
    app->runFrames(60 * 4);
    EXPECT_FALSE(sampler->HasSamples());
    app->runFrames(60 * 2);
    EXPECT_EQ(sampler->BatchCount(), 1);
    EXPECT_FALSE(sampler->IsSampling());
    // Resting stopped, then resting recording: the next batch 10 s after the first.
    app->runFrames(60 * 9);
    EXPECT_EQ(sampler->BatchCount(), 1);
    // About 17 s in, past the 15 s or so at which the second batch is due; the check before it, at
    // 15 s, came just ahead of that.
    app->runFrames(60 * 2);
    EXPECT_EQ(sampler->BatchCount(), 2);
}

TEST_F(RuntimeSamplersTest, ReportsExtremesMeanAndARealSpread) {
    DefineLevel("Dip");
    auto sampler = Sampler("Dip", 1, 0);
    Enable([&](RuntimeSamplers& rs) { rs.m_AdditionalSamplers = {sampler}; });
    // Starting values other than zero show that Report writes all four results even when it has no
    // batch to report.
    double max = 9, min = 9, mean = 9, stdev = 9;
    sampler->Report(max, min, mean, stdev, 1);
    EXPECT_EQ(max + min + mean + stdev, 0) << "before the first batch";

    // Batches of one, processed by hand with no frame stepped in between, so each batch is simply
    // the level just set.
    for (std::int64_t v : {40, 20, 60}) {
        level = v;
        sampler->ProcessSamples();
    }
    // The last argument divides the results: 60, 20 and a mean of 40 come out as 30, 10 and 20,
    // and the spread is halved in the same way.
    sampler->Report(max, min, mean, stdev, 2);
    EXPECT_DOUBLE_EQ(max, 30);
    EXPECT_DOUBLE_EQ(min, 10);
    EXPECT_DOUBLE_EQ(mean, 20);
    // Deviations: 0, then 40 - 20 = 20, then 30 - 60 = -30: (400 - 900) / 3 in magnitude.
    EXPECT_DOUBLE_EQ(stdev, std::sqrt(500.0 / 3) / 2);
    EXPECT_GE(stdev, 0);
    EXPECT_THROW(sampler->Reset(), NotSupportedException);

    sampler->Dispose();
    // After Dispose the sampler is no longer ready, and MoveNext returns false instead of
    // recording further.
    EXPECT_FALSE(sampler->IsReady());
    EXPECT_FALSE(sampler->MoveNext());
}

TEST_F(RuntimeSamplersTest, OnlyTheFirstSamplerOfAStatIsSetUp) {
    DefineLevel("Same");
    auto first = Sampler("Same", 2, 0);
    auto second = Sampler("Same", 2, 0);
    auto invalid = Sampler("", 2, 0);
    // Two samplers of one stat and one without a stat name, on top of the two built-in ones. Of
    // these five, four are listed and three run.
    Enable([&](RuntimeSamplers& rs) { rs.m_AdditionalSamplers = {first, second, invalid}; });
    EXPECT_TRUE(first->IsReady());
    EXPECT_FALSE(second->IsReady());
    EXPECT_EQ(samplers->AllSamplers().size(), 4u);
    EXPECT_EQ(RuntimeSamplers::RunningSamplerCount(), 3);  // system and managed memory, and the first
}

TEST_F(RuntimeSamplersTest, SystemMemoryIsSampledInBytesAndMebibytes) {
    Profiler::defineCounter(Profiler::kMemoryCategory, Profiler::kSystemUsedMemory,
                            [] { return ProfilerSample{3 * 1048576 + 524288, 1}; });
    // Without its rest the system memory sampler finishes a batch within the five frames below.
    // The managed one keeps its rest and so has nothing to give yet.
    Enable([](RuntimeSamplers& rs) { rs.m_RAMSampler->RestInterval = TimeInterval::Zero; });
    app->runFrames(5);
    std::int64_t bytes = 0;
    float mib = 0;
    // The type of the argument picks the unit: a 64-bit integer receives bytes, a float receives
    // mebibytes. 3670016 bytes are 3.5 MiB.
    ASSERT_TRUE(RuntimeSamplers::SampleSystemRAM(bytes));
    ASSERT_TRUE(RuntimeSamplers::SampleSystemRAM(mib));
    EXPECT_EQ(bytes, 3 * 1048576 + 524288);
    EXPECT_FLOAT_EQ(mib, 3.5f);
    EXPECT_FALSE(RuntimeSamplers::SampleManagedRAM(bytes)) << "still resting";
}

TEST_F(RuntimeSamplersTest, TheDeviceFactsReadMemoryInUseFromTheSamplerOnceItHasABatch) {
    // Two different figures, so the result shows which source was read. CurrentRAM counts in
    // millions of bytes, not in mebibytes: 9'000'000 gives 9.0.
    engine::Device::setReservedMemoryBytes(9'000'000);
    Profiler::defineCounter(Profiler::kMemoryCategory, Profiler::kSystemUsedMemory,
                            [] { return ProfilerSample{5'000'000, 1}; });
    Enable([](RuntimeSamplers& rs) { rs.m_RAMSampler->RestInterval = TimeInterval::Zero; });
    EXPECT_FLOAT_EQ(DeviceSpy::CurrentRAM(), 9.0f) << "no batch yet: the process's own figure";
    app->runFrames(5);
    EXPECT_FLOAT_EQ(DeviceSpy::CurrentRAM(), 5.0f);
}

TEST_F(RuntimeSamplersTest, AReleaseBuildRunsOnlyTheSystemMemorySampler) {
    // Replaces the development app that SetUp started, because the kind of build is fixed when the
    // app is created.
    Start(false);
    struct Case {
        CoarseSampler::EnableLevel level;
        bool skippedInRelease;
    };
    for (const Case& c : {Case{CoarseSampler::EnableLevel::Disabled, true}, Case{CoarseSampler::EnableLevel::Editor, true},
                          Case{CoarseSampler::EnableLevel::DebugBuild, true},
                          Case{CoarseSampler::EnableLevel::ReleaseBuild, false}}) {
        EXPECT_EQ(CoarseSampler::ShouldSkip(c.level), c.skippedInRelease) << static_cast<int>(c.level);
    }
    // Neither sampler rests, so a missing managed figure must come from the build kind and not
    // from a batch that is still to come.
    Enable([](RuntimeSamplers& rs) {
        rs.m_RAMSampler->RestInterval = TimeInterval::Zero;
        rs.m_ManagedRAMSampler->RestInterval = TimeInterval::Zero;
    });
    EXPECT_EQ(RuntimeSamplers::RunningSamplerCount(), 1);
    app->runFrames(5);
    std::int64_t bytes = 0;
    EXPECT_TRUE(RuntimeSamplers::SampleSystemRAM(bytes));
    EXPECT_GT(bytes, 0);
    EXPECT_FALSE(RuntimeSamplers::SampleManagedRAM(bytes));
    // Set to 1 so that the zero below shows the failing call wrote to it.
    double sample = 1;
    EXPECT_FALSE(RuntimeSamplers::SampleOther(Profiler::kGcReservedMemory, sample)) << "set aside, never stepped";
    EXPECT_EQ(sample, 0);
}

TEST_F(RuntimeSamplersTest, DebugLinesStackUpFromTheBottom) {
    Profiler::defineCounter(Profiler::kMemoryCategory, Profiler::kSystemUsedMemory,
                            [] { return ProfilerSample{2 * 1048576, 1}; });
    Profiler::defineCounter(Profiler::kMemoryCategory, Profiler::kGcReservedMemory,
                            [] { return ProfilerSample{1048576, 1}; });
    Enable([](RuntimeSamplers& rs) {
        rs.m_RAMSampler->RestInterval = TimeInterval::Zero;
        rs.m_ManagedRAMSampler->RestInterval = TimeInterval::Zero;
    });
    // Both samplers need a batch before they have figures to draw.
    app->runFrames(5);
    // The drawer may be called for other GUI events too; drawing only on repaint gives one label
    // per sampler in the frame. The connection is scoped, so the drawer goes before the fixture it
    // captures.
    engine::ScopedConnection drawer = engine::Gui::addDrawer([this] {
        if (engine::Gui::eventType() == engine::GuiEventType::Repaint) samplers->DebugDrawOnGUI();
    });
    app->step();
    const auto& labels = engine::Gui::lastFrame().labels;
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "System Used Memory: max=2.0, min=2.0, mean=2.0, stdev=0.0");
    EXPECT_EQ(labels[1].text, "GC Reserved Memory: max=1.0, min=1.0, mean=1.0, stdev=0.0");
    // GUI y grows downwards, so the first sampler's line, with the larger y, is the lower one.
    EXPECT_GT(labels[0].rect.y, labels[1].rect.y);
}

}  // namespace
}  // namespace Larkspan::Mantle
