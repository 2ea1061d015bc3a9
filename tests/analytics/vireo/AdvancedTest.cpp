/*
 * Drives the static controls of HalcyonCloud::Advanced on a booted client and checks what they do
 * to the session, the log queue, the disk and uploading. Most tests call Focus(true) first, which
 * opens a session and queues its start log "s"; they then act and read the result from memory with
 * Queued() or from the log files with Written(). In those lists "c" is a close log and "e:name" an
 * event. The closing test runs with no client at all, where the same controls can only warn or
 * fall back.
 */
#include "analytics/vireo/HalcyonCloud.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "analytics/vireo/VireoClientException.h"
#include "mantle/Static/Filesystem.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using Advanced = HalcyonCloud::Advanced;
using Mantle::TimeInterval;
using Testing::VireoAppTest;

class AdvancedTest : public Testing::VireoHeldQueueTest {
protected:
    // Reads the log files back as one flat list. Each file's top level is iterated, so a file
    // holding an array of three logs adds three entries, and files are joined in the order
    // GetFiles gives them.
    static std::vector<nlohmann::json> Written() {
        std::vector<nlohmann::json> logs;
        for (const auto& file : Mantle::Filesystem::GetFiles(HalcyonCloud::DataDirectory() + "/logs")) {
            std::ifstream in(file.FullName());
            std::string text(std::istreambuf_iterator<char>(in), {});
            // A UTF-8 byte order mark takes three bytes; it is cut off so that the parse starts at
            // the JSON itself.
            if (text.starts_with("\xEF\xBB\xBF")) text = text.substr(3);
            for (auto& log : nlohmann::json::parse(text)) logs.push_back(log);
        }
        return logs;
    }
};

// First focus of a fresh client: there is a current session but no earlier one, so LastSession is
// empty and the birthday falls on today.
TEST_F(AdvancedTest, ReadOnlyPropertiesMirrorTheClientsState) {
    Focus(true);
    EXPECT_TRUE(Advanced::IsInitialized());
    EXPECT_FALSE(Advanced::IsCollectionDisabled());
    EXPECT_TRUE(Advanced::IsAutoInitialized());
    EXPECT_FALSE(Advanced::IsManualInitialized());
    EXPECT_EQ(Advanced::ClientVersion().ToString(), "2.7.1");
    EXPECT_EQ(Advanced::ThisSession(), HalcyonCloud::SessionMan().Current());
    EXPECT_TRUE(Advanced::LastSession().IsEmpty());
    EXPECT_EQ(Advanced::BirthDay(), HalcyonCloud::SessionMan().BirthDay());
    EXPECT_TRUE(Advanced::BornToday());
}

// A second initialization is accepted as a change of key: it must show both in APIKey and in the
// endpoints now in force, or requests would go on carrying the old one.
TEST_F(AdvancedTest, ManualInitializeOnAReadyClientTakesTheNewKeyWithoutAWarning) {
    ASSERT_TRUE(Advanced::IsInitialized());
    Advanced::ManualInitialize("", "another-key");
    EXPECT_TRUE(Advanced::IsInitialized());
    EXPECT_EQ(HalcyonCloud::APIKey(), "another-key");
    EXPECT_EQ(HalcyonCloud::CurrentEndpoints().m_APIKey, "another-key");
    EXPECT_FALSE(capture->contains("SDK is already initialized."));
    // A ready client counts as manually initialized once the auto flag is off. The test above sees
    // the opposite answer with the flag on.
    client->m_AutoInitialize = false;
    EXPECT_TRUE(Advanced::IsManualInitialized());
}

// With turnover the running session ends as part of the write. Three queued logs plus the close
// log make four on disk, while the start log of the next session, index 1, stays in memory.
TEST_F(AdvancedTest, SendLogsToDiskWithTurnoverWritesTheQueueAndTheCloseLog) {
    Focus(true);
    HalcyonCloud::LogEvent("a");
    HalcyonCloud::LogEvent("b");
    ASSERT_EQ(HalcyonCloud::LogQueueLogs().size(), 3u);
    Advanced::SendLogsToDisk(true);
    EXPECT_EQ(Types(Written()), (std::vector<std::string>{"s", "e:a", "e:b", "c"}));
    EXPECT_EQ(Queued(), (std::vector<std::string>{"s"}));
    EXPECT_EQ(HalcyonCloud::SessionMan().Current().Index, 1);
}

// Without turnover only the queue moves to disk: no close log is written, no new start log is
// queued, and the session keeps its ID.
TEST_F(AdvancedTest, SendLogsToDiskWithoutTurnoverKeepsTheSession) {
    Focus(true);
    const Session before = HalcyonCloud::SessionMan().Current();
    Advanced::SendLogsToDisk(false);
    EXPECT_EQ(Types(Written()), (std::vector<std::string>{"s"}));
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(HalcyonCloud::SessionMan().Current().ID, before.ID) << "resumed";
}

TEST_F(AdvancedTest, OverridesReachLaterLogsAndBackFillOnlyLogsThatHoldTheKey) {
    Focus(true);
    // The last argument asks for back-filling of logs already queued. It replaces a value but
    // never adds a key: the start log holds a country, so it turns "fr", but holds no region and
    // stays without one.
    Advanced::OverrideSchemaValue(Schema::Base::region, JsonValue("EU"), true);
    Advanced::OverrideSchemaValue(Schema::Base::country, JsonValue("fr"), true);
    EXPECT_EQ(Text(HalcyonCloud::LogQueueLogs()[0], "region"), "") << "the queued log held no region";
    EXPECT_EQ(Text(HalcyonCloud::LogQueueLogs()[0], "country"), "fr");
    HalcyonCloud::LogEvent("later");
    EXPECT_EQ(Text(HalcyonCloud::LogQueueLogs().back(), "region"), "EU");
    // An empty JsonValue lifts the override, so the next log has no region key at all rather than
    // an empty one.
    Advanced::OverrideSchemaValue(Schema::Base::region, JsonValue(), false);
    HalcyonCloud::LogEvent("gone");
    EXPECT_FALSE(HalcyonCloud::LogQueueLogs().back()->ContainsKey("region"));
    int n = 0;
    // The getter counts its own calls. Back-filling the queue takes one call (c1) however many
    // logs wait there, and logging "city" takes the second, hence c2.
    Advanced::OverrideSchemaValue(Schema::Base::city_name, Getter([&] { return JsonValue("c" + std::to_string(++n)); }), true);
    HalcyonCloud::LogEvent("city");
    EXPECT_EQ(Text(HalcyonCloud::LogQueueLogs().back(), "city_name"), "c2") << "evaluated once to back-fill";
}

// The key names the running batcher coroutine, so comparing keys tells a restart from a call that
// changed nothing.
TEST_F(AdvancedTest, TheBatcherIntervalRestartsOrStopsIt) {
    Focus(true);
    const auto key = HalcyonCloud::PerfEventBatcherKey();
    ASSERT_TRUE(key.has_value());
    Advanced::BatchedPerfEventInterval(TimeInterval::Second * 30);
    EXPECT_EQ(HalcyonCloud::PerfEventBatcherKey(), key) << "the same value does nothing";
    Advanced::BatchedPerfEventInterval(TimeInterval::Second * 10);
    ASSERT_TRUE(HalcyonCloud::PerfEventBatcherKey().has_value());
    EXPECT_NE(HalcyonCloud::PerfEventBatcherKey(), key);
    // The old coroutine must be gone after the change from 30 to 10 seconds; otherwise two
    // batchers would run side by side.
    EXPECT_FALSE(Mantle::ActiveScene::Coroutines().IsRunning(Mantle::CoroutineKey(*key)));
    Advanced::BatchedPerfEventInterval(TimeInterval::Zero);
    EXPECT_FALSE(HalcyonCloud::PerfEventBatcherKey().has_value());
    // 2400 frames, which is 40 seconds at 60 frames a second and so longer than both intervals
    // used above: a batcher left running would have had time to log.
    app->runFrames(40 * 60);
    for (const auto& type : Queued()) EXPECT_NE(type, "e:Batched_Perf");
}

// The order matters: the old session's close log comes before the new session's start log.
TEST_F(AdvancedTest, TurnoverSessionLogsACloseAndAStart) {
    Focus(true);
    Advanced::TurnoverSession();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"s", "c", "s"}));
}

TEST_F(AdvancedTest, HaltBackgroundProcessesStopsSendingButCollectionGoesOn) {
    // Set before Focus so that the posting routine is already running and there is something to
    // halt.
    client->m_AutoStartRuntimeUploading = true;
    Focus(true);
    ASSERT_TRUE(Queue().IsPostingRoutineRunning());
    Advanced::HaltBackgroundProcesses();
    EXPECT_FALSE(Queue().IsPostingRoutineRunning());
    EXPECT_FALSE(Queue().CanSendFreely());
    HalcyonCloud::LogEvent("still");
    EXPECT_EQ(Queued().back(), "e:still");
    // Starting periodic uploading undoes the halt. The two logs that arrive are the start log and
    // "still", so what was logged during the halt was kept, not dropped.
    Advanced::StartPeriodicUploading(TimeInterval::Second * 2);
    EXPECT_TRUE(Queue().IsPostingRoutineRunning());
    EXPECT_EQ(Queue().PostInterval(), TimeInterval::Second * 2);
    ASSERT_TRUE(Until([&] { return server.logCount() == 2; }, 100000));
}

// Puts one thing in each store first (a dimension, a template, a pooled map), so that the empty
// checks afterwards prove a real clearing. A later ManualInitialize is refused with a message and
// cannot bring the client back.
TEST_F(AdvancedTest, DisablingCollectionClearsEverythingForTheProcess) {
    Focus(true);
    Schema::Dimensions().Set("tier", JsonValue(1));
    HalcyonCloud::GetEventTemplate("t");
    InternalPools::Return(InternalPools::GetMap());
    Advanced::DisableLocalCollection();
    EXPECT_TRUE(Advanced::IsCollectionDisabled());
    EXPECT_EQ(Schema::Dimensions().Count(), 0);
    EXPECT_FALSE(HalcyonCloud::HasEventTemplate("t"));
    EXPECT_EQ(HalcyonCloud::Queue(), nullptr);
    EXPECT_EQ(InternalPools::AvailableCount(), 0u);
    HalcyonCloud::LogEvent("ignored");
    Advanced::ManualInitialize("a", "b");
    EXPECT_TRUE(capture->contains("HalcyonCloud: You're trying to manually initialize even though local collection is disabled."));
    EXPECT_FALSE(Advanced::IsInitialized());
}

// The checks after the catch block show that collection was already off and the queue empty when
// the exception left Panic.
TEST_F(AdvancedTest, PanicThrowsAndLeavesTheClientDisabled) {
    Focus(true);
    try {
        Advanced::Panic(true);
        ADD_FAILURE() << "no exception";
    } catch (const VireoClientException& e) {
        EXPECT_STREQ(e.what(), "HalcyonCloud package error: PANIC!");
    }
    EXPECT_TRUE(Advanced::IsCollectionDisabled());
    EXPECT_TRUE(HalcyonCloud::LogQueueLogs().empty());
}

TEST_F(AdvancedTest, ClearDataOnDiskDeletesTheClientsFolder) {
    Focus(true);
    Focus(false);
    // Guards the last check, which would pass for nothing if the session file had never been
    // written.
    ASSERT_TRUE(Mantle::Filesystem::PathExists(SessionMan::SerializedPath()));
    Advanced::ClearDataOnDisk();
    EXPECT_FALSE(Mantle::Filesystem::PathExists(HalcyonCloud::DataDirectory()));
}

// The queue is emptied to disk first, so the "s" that turns up again can only come from the file.
// Loading is a routine, so frames have to run before it shows.
TEST_F(AdvancedTest, LoadLogsOnDiskStartsTheLoadingRoutine) {
    Focus(true);
    Advanced::SendLogsToDisk(false);
    ASSERT_TRUE(Queued().empty());
    Queue().ResetLoadFromDisk();
    Advanced::LoadLogsOnDisk();
    ASSERT_TRUE(app->runUntil([] { return !HalcyonCloud::LogQueueLogs().empty(); }, 30));
    EXPECT_EQ(Queued(), (std::vector<std::string>{"s"}));
}

class AdvancedWithoutAssetTest : public Testing::VireoUnitTest {};

// With no instance the setters keep nothing and warn by name, and adding a listener returns 0.
// IsAutoInitialized still answers true, and ManualInitialize reports that it could not make an
// instance.
TEST_F(AdvancedWithoutAssetTest, SettingsWarnAndListenersAreIgnored) {
    Advanced::MultitaskGraceInterval(TimeInterval::Second);
    Advanced::GeoIPRequestInterval(TimeInterval::Second);
    Advanced::BatchedPerfEventInterval(TimeInterval::Second);
    EXPECT_TRUE(capture.contains("Could not set MultitaskGraceInterval - No Instance is alive!"));
    EXPECT_TRUE(capture.contains("Could not set GeoIPRequestInterval - No Instance is alive!"));
    EXPECT_TRUE(capture.contains("Could not set BatchedPerfEventInterval - No Instance is alive!"));
    EXPECT_EQ(Advanced::AddOnLogsSent([] {}), 0u);
    EXPECT_TRUE(Advanced::IsAutoInitialized());
    Advanced::ManualInitialize("a", "b");
    EXPECT_TRUE(capture.contains("HalcyonCloud.Instance failed to make itself!"));
}

}  // namespace
}  // namespace Larkspan::Vireo
