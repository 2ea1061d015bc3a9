/*
 * Exercises profiler counters and the recorders that sample them as frames run. The fixture
 * defines a counter whose value depends on how often it has been read, so recorded values reveal
 * exactly when readings took place. Later tests cover the built-in memory and garbage collection
 * counters, and that a new test application restores them after they were replaced.
 */
#include "engine/profiler/Profiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/device/Device.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// A counter that reads 10, 20, 30, ... one step per frame, hit twice a frame.
class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reading has a side effect: each call moves the value up by 10, whether a recorder or a
        // direct reading makes it. The 2 is the hit count.
        Profiler::defineCounter("Test", "Steps", [this] { return ProfilerSample{10 * ++reads, 2}; });
    }
    // Lists the samples from oldest to newest, the order in which sample() indexes them.
    std::vector<int64_t> values(const ProfilerRecorder& r) {
        std::vector<int64_t> out;
        for (int i = 0; i < r.count(); ++i) out.push_back(r.sample(i).value);
        return out;
    }

    testing::TestApp app;
    int64_t reads = 0;
};

TEST_F(ProfilerTest, ARecorderSamplesOncePerFrameFromTheStartAndKeepsTheNewestWhenFull) {
    ProfilerRecorder r = ProfilerRecorder::open("Test", "Steps", 3);
    ASSERT_TRUE(r.valid());
    EXPECT_TRUE(r.isRunning()) << "opened running";
    EXPECT_EQ(r.capacity(), 3);
    EXPECT_EQ(r.count(), 0);
    EXPECT_EQ(r.lastValue(), 0);

    app.runFrames(2);
    EXPECT_EQ(values(r), (std::vector<int64_t>{10, 20}));
    EXPECT_EQ(r.sample(1), (ProfilerSample{20, 2}));
    app.runFrames(3);
    // Five frames gave 10 to 50, and a capacity of 3 leaves the last three.
    EXPECT_EQ(values(r), (std::vector<int64_t>{30, 40, 50})) << "wraps: the oldest go";
    EXPECT_EQ(r.lastValue(), 50);
    // This is the sixth call of the counter, hence 60, while lastValue() above still gave the
    // stored 50.
    EXPECT_EQ(r.currentValue(), 60) << "a live reading, not a recorded one";
    EXPECT_EQ(r.sample(3), ProfilerSample{}) << "out of range";
    EXPECT_EQ(r.sample(-1), ProfilerSample{});
}

TEST_F(ProfilerTest, StoppedRecordersKeepTheirSamplesAndClearedOnesStartAfresh) {
    ProfilerRecorder r = ProfilerRecorder::open("Test", "Steps", 4);
    app.runFrames(2);
    r.stop();
    EXPECT_FALSE(r.isRunning());
    app.runFrames(2);
    EXPECT_EQ(values(r), (std::vector<int64_t>{10, 20})) << "nothing recorded while stopped";
    r.clear();
    EXPECT_EQ(r.count(), 0);
    r.start();
    app.runFrames(1);
    // The two frames spent stopped did not call the counter; had they done so, this would be 50.
    // Clearing did not restart the recorder, so start() was needed first.
    EXPECT_EQ(values(r), (std::vector<int64_t>{30})) << "the counter is read only for running recorders";
}

TEST_F(ProfilerTest, ReleasingClosesEveryCopyAndUnknownCountersGiveNoRecorder) {
    ProfilerRecorder r = ProfilerRecorder::open("Test", "Steps", 2);
    ProfilerRecorder copy = r;
    app.runFrames(1);
    EXPECT_EQ(copy.count(), 1);
    r.release();
    // A second release must be harmless, and since copies share one recorder, the copy is closed
    // as well.
    r.release();
    EXPECT_FALSE(copy.valid());
    EXPECT_FALSE(copy.isRunning());
    EXPECT_EQ(copy.count(), 0);
    // Starting a released recorder must not reopen it, which the count of open recorders confirms.
    copy.start();
    app.runFrames(1);
    EXPECT_EQ(Profiler::openRecorderCount(), 0);

    // Two ways to get no recorder: a counter name that is not defined, and a capacity of zero. The
    // result can still be used, and reads as empty and zero.
    for (auto [category, counter, capacity] : {std::tuple{"Test", "Nope", 3}, std::tuple{"Test", "Steps", 0}}) {
        ProfilerRecorder none = ProfilerRecorder::open(category, counter, capacity);
        EXPECT_FALSE(none.valid()) << counter << " " << capacity;
        none.start();
        app.runFrames(1);
        EXPECT_EQ(none.count(), 0);
        EXPECT_EQ(none.currentValue(), 0);
    }
}

TEST_F(ProfilerTest, TheMemoryCountersReadTheProcess) {
    EXPECT_TRUE(Profiler::hasCounter(Profiler::kMemoryCategory, Profiler::kSystemUsedMemory));
    EXPECT_TRUE(Profiler::hasCounter(Profiler::kMemoryCategory, Profiler::kGcReservedMemory));
    EXPECT_TRUE(Profiler::hasCounter(Profiler::kGcCategory, Profiler::kGcCollect));
    EXPECT_GT(Profiler::read("Memory", "System Used Memory").value, 0) << "a running process holds memory";

    // Fixes the memory reading, which otherwise varies from run to run, so exact values can be
    // compared below.
    Device::setReservedMemoryBytes(123'456'789);
    ProfilerRecorder used = ProfilerRecorder::open("Memory", "System Used Memory", 2);
    ProfilerRecorder gc = ProfilerRecorder::open("GC", "GC.Collect", 2);
    app.runFrames(1);
    EXPECT_EQ(used.sample(0), (ProfilerSample{123'456'789, 1}));
    EXPECT_EQ(gc.sample(0), (ProfilerSample{0, 0})) << "nothing collects garbage";
    EXPECT_EQ(Profiler::totalReservedMemory(), 123'456'789);
}

TEST(ProfilerReset, ATestResetBringsBackTheBuiltInCounters) {
    {
        testing::TestApp app;
        // Defining an existing name replaces that counter, so the built-in one now reads 7.
        Profiler::defineCounter("Memory", "System Used Memory", [] { return ProfilerSample{7, 1}; });
        Profiler::defineCounter("Test", "Extra", [] { return ProfilerSample{}; });
        EXPECT_EQ(Profiler::read("Memory", "System Used Memory").value, 7);
    }
    // The first application is gone by now; creating this one must leave only the built-in
    // counters.
    testing::TestApp app;
    EXPECT_FALSE(Profiler::hasCounter("Test", "Extra"));
    EXPECT_NE(Profiler::read("Memory", "System Used Memory").value, 7);
}

}  // namespace
}  // namespace engine
