/*
 * Checks when the performance event is logged, which figures it carries and how single frames are
 * counted. Some tests let the focused app run its own batcher over simulated frames, at about 60
 * to the second; others make a batcher and feed it by hand, which gives exact frame lengths. Both
 * read their results from the client's log queue, where the events stay to be inspected.
 */
#include "analytics/vireo/PerfEventBatcher.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "analytics/vireo/HalcyonCloud.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using Mantle::TimeInterval;
using Testing::VireoAppTest;

class PerfEventBatcherTest : public Testing::VireoHeldQueueTest {
protected:
    // Writes each queued log as JSON, parses it again and keeps those with the batcher's event
    // name. Logs without a name read as an empty one and fall out. The result is a fresh copy, so
    // call it again after running more frames.
    static std::vector<nlohmann::json> PerfLogs() {
        std::vector<nlohmann::json> out;
        Mantle::JsonAuthority::Scope compact(false);
        for (const Dict& log : HalcyonCloud::LogQueueLogs()) {
            auto j = nlohmann::json::parse(Mantle::JsonAuthority::Write(JsonValue(log)));
            if (j.value("name", "") == PerfEventBatcher::EventName) out.push_back(j);
        }
        return out;
    }
};

// At 60 frames a second, 1798 frames are 29.97 s and 1802 are 30.03 s, either side of the
// interval. The second round ends at 3598 and then 3602 frames in total. The few frames of slack
// keep the test independent of which exact frame closes the interval.
TEST_F(PerfEventBatcherTest, TheFirstEventFollowsMoreThanThirtySecondsOfFramesAndTheNextThirtyLater) {
    Focus(true);
    ASSERT_TRUE(HalcyonCloud::PerfEventBatcherKey().has_value());
    app->runFrames(30 * 60 - 2);
    EXPECT_TRUE(PerfLogs().empty()) << "not yet thirty seconds";
    app->runFrames(4);
    ASSERT_EQ(PerfLogs().size(), 1u);
    app->runFrames(30 * 60 - 4);
    EXPECT_EQ(PerfLogs().size(), 1u);
    app->runFrames(4);
    EXPECT_EQ(PerfLogs().size(), 2u);
}

TEST_F(PerfEventBatcherTest, TheEventCarriesTheRecentFiguresAndLeavesOutThePlaceholders) {
    Focus(true);
    // 31 seconds pass one interval but not two, so exactly one event is expected.
    app->runFrames(31 * 60);
    ASSERT_EQ(PerfLogs().size(), 1u);
    const auto custom = PerfLogs()[0]["custom"];
    std::set<std::string> keys;
    for (auto it = custom.begin(); it != custom.end(); ++it) keys.insert(it.key());
    EXPECT_EQ(keys, (std::set<std::string>{"recent_average_fps", "recent_average_ram", "recent_min_fps",
                                           "recent_max_ram", "recent_slow_frames", "recent_frozen_frames",
                                           "recent_int_ad", "recent_rv_ad"}));
    EXPECT_NEAR(custom["recent_average_fps"].get<double>(), 60.0, 0.5);
    EXPECT_NEAR(custom["recent_min_fps"].get<double>(), 60.0, 0.5);
    EXPECT_EQ(custom["recent_frozen_frames"], 0);
    EXPECT_EQ(custom["recent_int_ad"], false);
    // Means of 32-bit sums: the largest may round a hair below their mean.
    EXPECT_GE(custom["recent_max_ram"].get<double>(), custom["recent_average_ram"].get<double>() * 0.999);
    EXPECT_GT(custom["recent_average_ram"].get<double>(), 0.0);
}

// The limit itself is not frozen: 0.69 s leaves the count at 0, 0.70 s makes it 1. Both lengths
// enter the elapsed time, 0.69 + 0.70 = 1.39, with a tolerance for float rounding.
TEST_F(PerfEventBatcherTest, FrozenFramesAreLongerThanPointSixNineSecondsAndCountPerEvent) {
    auto batcher = PerfEventBatcher::Make(TimeInterval::Second * 30, 30);
    batcher->CollectFrame(0.69f);
    EXPECT_EQ(batcher->RecentFrozenFrames(), 0);
    batcher->CollectFrame(0.70f);
    EXPECT_EQ(batcher->RecentFrozenFrames(), 1);
    EXPECT_NEAR(batcher->Elapsed().Seconds(), 1.39, 1e-5);
    batcher->Reset();
    EXPECT_EQ(batcher->RecentFrozenFrames(), 0);
    EXPECT_EQ(batcher->Elapsed(), TimeInterval::Zero);
}

TEST_F(PerfEventBatcherTest, NothingIsLoggedBeforeASamplePeriodHasClosed) {
    auto batcher = PerfEventBatcher::Make(TimeInterval::Second * 30, 30);
    batcher->CollectFrame(1.0f / 60);
    batcher->SendEvent();
    EXPECT_TRUE(PerfLogs().empty());
}

TEST_F(PerfEventBatcherTest, NoBatcherRunsWithAZeroInterval) {
    // Must precede Focus(true), which is what starts the batcher. The 40 seconds of frames below
    // would be enough for an event at the usual interval.
    client->m_BatchedPerfEventInterval = TimeInterval::Zero;
    Focus(true);
    EXPECT_FALSE(HalcyonCloud::PerfEventBatcherKey().has_value());
    app->runFrames(40 * 60);
    EXPECT_TRUE(PerfLogs().empty());
}

TEST_F(PerfEventBatcherTest, LoggingTheEventByNameUsesTheBatchersTemplate) {
    auto batcher = PerfEventBatcher::Make(TimeInterval::Second * 30, 30);
    ASSERT_TRUE(HalcyonCloud::HasEventTemplate(PerfEventBatcher::EventName));
    HalcyonCloud::LogEvent(PerfEventBatcher::EventName);
    ASSERT_EQ(PerfLogs().size(), 1u);
    EXPECT_TRUE(PerfLogs()[0]["custom"].contains("recent_slow_frames"));
    batcher.reset();
    // The template outlives its batcher: the event is still logged, only without the figures. The
    // check also holds if "custom" is missing altogether, because indexing a non-const json adds a
    // null, and a null contains nothing.
    HalcyonCloud::LogEvent(PerfEventBatcher::EventName);
    ASSERT_EQ(PerfLogs().size(), 2u);
    EXPECT_FALSE(PerfLogs()[1]["custom"].contains("recent_slow_frames")) << "a batcher that is gone gives none";
}

class PerfBeforeFirstFrameTest : public PerfEventBatcherTest {
protected:
    bool BootOnSetUp() override { return false; }
};

// Booting is left out so that the frame count is still at its start. MoveNext() returns true, so
// the batcher goes on running, but the elapsed time stays zero because this frame's length is not
// added.
TEST_F(PerfBeforeFirstFrameTest, TheAppsFirstFrameIsNotSampled) {
    ASSERT_LE(engine::Time::frameCount(), 1);
    auto batcher = PerfEventBatcher::Make(TimeInterval::Second * 30, 30);
    EXPECT_TRUE(batcher->MoveNext());
    EXPECT_EQ(batcher->Elapsed(), TimeInterval::Zero);
}

}  // namespace
}  // namespace Larkspan::Vireo
