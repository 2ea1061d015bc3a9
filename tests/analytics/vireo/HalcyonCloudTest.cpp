/*
 * Drives the client through focus gains and losses, quit, restart and low memory, then reads the
 * outcome from the log queue, the files in the logs folder, the captured messages and the loopback
 * server. The fixtures differ in how they set up the asset: uploads held back so the queue stays
 * readable, no API key, or a capacity of one. A session opens on a focus gain, so the tests about
 * sessions gain focus before they log. The tests that restart or replace the app create the asset
 * again and repeat its settings before Boot().
 */
#include "analytics/vireo/HalcyonCloud.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "engine/android/AndroidSystem.h"
#include "engine/io/Files.h"
#include "engine/loop/Application.h"
#include "mantle/Static/Filesystem.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using Mantle::TimeInterval;
using Testing::VireoAppTest;

std::string LogsDir() { return HalcyonCloud::DataDirectory() + "/logs"; }
std::size_t FileCount() { return Mantle::Filesystem::GetFiles(LogsDir()).size(); }

// The client's lifecycle with uploads held back, so its queue shows what it logged.
class LifecycleHooksTest : public Testing::VireoHeldQueueTest {
protected:
    void ConfigureMore(HalcyonCloud& asset) override {
        // Zero keeps the periodic perf event out of the queue, so the exact lists expected below
        // hold. The short-trip test advances 10 seconds and 20 frames and still finds just its own
        // two logs.
        asset.m_BatchedPerfEventInterval = TimeInterval::Zero;
    }
};

TEST_F(LifecycleHooksTest, TheFirstFocusGainStartsSessionZeroWithOneStartLog) {
    EXPECT_TRUE(HalcyonCloud::IsReadyToUpload());
    EXPECT_TRUE(Queued().empty());
    Focus(true);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"s"}));
    EXPECT_EQ(HalcyonCloud::SessionMan().Current().Index, 0);
    EXPECT_EQ(Text(HalcyonCloud::LogQueueLogs()[0], "session_uuid"), HalcyonCloud::SessionMan().Current().ID);
}

TEST_F(LifecycleHooksTest, AShortBackgroundTripLogsNothingAndKeepsLogsSingle) {
    Focus(true);
    HalcyonCloud::LogEvent("before");
    Focus(false);
    EXPECT_EQ(FileCount(), 1u) << "written on leaving, kept in memory";
    Seconds(10);
    // Loading is switched on before the return, so the file written on leaving is read back while
    // its two logs are still in memory and has to be recognised as duplicates.
    client->m_AutoLoadLogsFromDisk = true;
    Focus(true);
    app->runFrames(20);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"s", "e:before"})) << "no session logs, no duplicates";
}

TEST_F(LifecycleHooksTest, ALongBackgroundTripClosesAndStartsASession) {
    Focus(true);
    Focus(false);
    // 61 seconds away ends the session, while the 10 seconds of the previous test do not.
    Seconds(61);
    Focus(true);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"s", "c", "s"}));
    EXPECT_EQ(HalcyonCloud::SessionMan().Current().Index, 1);
}

TEST_F(LifecycleHooksTest, TheSessionClosedAtQuitGetsItsCloseLogAtTheNextStart) {
    Focus(true);
    const std::string firstId = HalcyonCloud::SessionMan().Current().ID;
    // The next run must find the saved session in this folder, since the close log is built from
    // it and carries the first session's id.
    app->keepDataFolder();
    app->restart(true);
    EXPECT_TRUE(engine::Files::exists(SessionMan::SerializedPath()));
    ASSERT_TRUE(Mantle::Asset::TryCreate(client));
    client->m_APIKey = kKey;
    client->m_Endpoints = Endpoints::ForService(server.base());
    client->m_AutoStartRuntimeUploading = false;
    client->m_AutoLoadLogsFromDisk = false;
    // Zero means no cap, so the close and start logs stay in the queue where they can be read.
    client->m_LogQueueCapacity = 0;
    Boot();
    Focus(true);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"c", "s"}));
    EXPECT_EQ(Text(HalcyonCloud::LogQueueLogs()[0], "session_uuid"), firstId);
}

TEST_F(LifecycleHooksTest, QuitClosesTheSessionWritesTheQueueAndEndsCollection) {
    Focus(true);
    HalcyonCloud::LogEvent("last");
    app->app().quit();
    EXPECT_TRUE(HalcyonCloud::IsCollectionDisabled());
    // The queue object is gone after quit, so its last contents are judged by the one file.
    // LogQueueLogs() still has to answer without it, with an empty list.
    EXPECT_EQ(HalcyonCloud::Queue(), nullptr);
    EXPECT_GT(HalcyonCloud::SessionMan().Current().Closed, 0);
    EXPECT_EQ(FileCount(), 1u);
    HalcyonCloud::LogEvent("after");
    EXPECT_TRUE(HalcyonCloud::LogQueueLogs().empty());
}

TEST_F(LifecycleHooksTest, LowMemoryStopsLoadingAndEmptiesThePoolOnlyWhenTheDeviceIsLow) {
    Focus(true);
    // Puts a map into the pool, so the check that the first notice leaves the pool alone has
    // something to count.
    InternalPools::Return(InternalPools::GetMap());
    app->platform().queueLowMemory();
    app->step();
    EXPECT_FALSE(Queue().HasLowMemory()) << "the device does not report low memory";
    EXPECT_GT(InternalPools::AvailableCount(), 0u);
    // The second notice is the same as the first; the device's own low-memory flag is what makes
    // the client act on it.
    engine::AndroidSystem::current().lowMemory = true;
    app->runFrames(120);
    // Read right after the client's handler: later in the frame a body written for an upload
    // may hand a map back to the emptied pool.
    std::optional<std::size_t> pooledAfterNotice;
    engine::ScopedConnection sample =
        engine::Application::addLowMemoryListener([&] { pooledAfterNotice = InternalPools::AvailableCount(); });
    app->platform().queueLowMemory();
    app->step();
    EXPECT_TRUE(Queue().HasLowMemory());
    // The optional tells a listener that never ran from one that read a count of zero.
    EXPECT_EQ(pooledAfterNotice, std::optional<std::size_t>(0u));
}

TEST_F(LifecycleHooksTest, WhenTheAppOverridesTheEventsFocusIsNotHooked) {
    app.reset();
    app.emplace();
    engine::SceneRegistry::add("Test", [] {});
    ASSERT_TRUE(Mantle::Asset::TryCreate(client));
    // Set before Boot(). The focus gain then opens no session, and m_Sessions stays empty until
    // the app calls OnFocusChanged itself.
    client->m_OverrideApplicationEvents = true;
    client->m_APIKey = kKey;
    client->m_Endpoints = Endpoints::ForService(server.base());
    Boot();
    Focus(true);
    EXPECT_TRUE(HalcyonCloud::SessionMan().m_Sessions.empty());
    HalcyonCloud::OnFocusChanged(true);
    EXPECT_EQ(HalcyonCloud::SessionMan().Current().Index, 0);
}

TEST_F(LifecycleHooksTest, ABundleIdStartingWithAMinusUsesTheAppsIdentifier) {
    client->m_AppBundleID = "-unset";
    HalcyonCloud::Advanced::ManualInitialize("", "");
    EXPECT_EQ(HalcyonCloud::AppBundleID(), engine::Application::identity().bundleId);
}

TEST_F(LifecycleHooksTest, ASecondSetupOnAReadyClientWarns) {
    // The silent call goes first, because a warning captured earlier would make the first check
    // fail.
    HalcyonCloud::SetupAPIRequirements(true);
    EXPECT_FALSE(capture->contains("SDK is already initialized."));
    HalcyonCloud::SetupAPIRequirements(false);
    EXPECT_TRUE(capture->contains("SDK is already initialized."));
}

TEST_F(LifecycleHooksTest, WithoutAnAssetAFocusGainWarnsAndStillStartsTheSession) {
    Mantle::Asset::Destroy(client);
    // The session opens even without the asset, but its start log does not reach the queue.
    HalcyonCloud::AfterMultitaskIn();
    EXPECT_TRUE(capture->contains("No HalcyonCloud.asset instance! Was it removed from preloaded assets?"));
    EXPECT_EQ(HalcyonCloud::SessionMan().Current().Index, 0);
    EXPECT_TRUE(HalcyonCloud::LogQueueLogs().empty());
}

TEST_F(LifecycleHooksTest, ACountryAnnouncementIsBackFilledIntoQueuedLogs) {
    Focus(true);
    HalcyonCloud::LogEvent("e");
    // Both queued logs were made before the announcement. The code arrives in upper case and is
    // stored in lower case.
    Mantle::DeviceSpy::LittleBirdie::CountryISOString(std::string("DE"));
    for (const Dict& log : HalcyonCloud::LogQueueLogs()) EXPECT_EQ(Text(log, "country"), "de");
}

class KeylessClientTest : public VireoAppTest {
protected:
    void Configure(HalcyonCloud& asset) override { asset.m_APIKey.clear(); }
};

TEST_F(KeylessClientTest, LogsGoToFilesAndNothingIsEverSent) {
    EXPECT_FALSE(HalcyonCloud::IsReadyToUpload());
    // The load may report the key more than once, so the count is kept as a base and the focus
    // gain must add exactly one.
    const int atLoad = capture->count("API key \"\" is invalid!");
    EXPECT_GE(atLoad, 1);
    Focus(true);
    EXPECT_EQ(capture->count("API key \"\" is invalid!"), atLoad + 1) << "again at the return to the foreground";
    // The start log and six events reach the cap of seven and go to a file. The seventh event
    // stays in memory until the focus loss writes it to a second file.
    for (int i = 0; i < 7; ++i) HalcyonCloud::LogEvent("e");
    EXPECT_EQ(FileCount(), 1u) << "the cap writes a file";
    Focus(false);
    EXPECT_EQ(FileCount(), 2u) << "so does leaving";
    Focus(true);
    app->runFrames(60);
    EXPECT_EQ(FileCount(), 2u) << "files are not loaded back";
    Seconds(50);
    EXPECT_EQ(server.requestCount(), 0u);
}

class OnLogsSentTest : public VireoAppTest {
protected:
    // With room for one log, a single LogEvent fills the queue and is posted at once.
    void Configure(HalcyonCloud& asset) override { asset.m_LogQueueCapacity = 1; }
};

TEST_F(OnLogsSentTest, TheAssetsEventFiresAfterUploadsOnlyWhileEnabled) {
    int sent = 0;
    const auto id = HalcyonCloud::Advanced::AddOnLogsSent([&] { ++sent; });
    ASSERT_NE(id, 0u);
    HalcyonCloud::LogEvent("a");
    ASSERT_TRUE(Until([&] { return server.logCount() == 1 && engine::WebRequest::inFlight() == 0; }));
    // Gives a late callback two frames to run, so the zero is not read too early.
    app->runFrames(2);
    EXPECT_EQ(sent, 0) << "a new event starts disabled";
    client->m_OnLogsSent.SetEnabled(true);
    HalcyonCloud::LogEvent("b");
    ASSERT_TRUE(Until([&] { return sent == 1; }));
    HalcyonCloud::Advanced::RemoveOnLogsSent(id);
    // This third upload still reaches the server, so an unchanged count of one shows that the
    // removal worked.
    HalcyonCloud::LogEvent("c");
    ASSERT_TRUE(Until([&] { return server.logCount() == 3 && engine::WebRequest::inFlight() == 0; }));
    app->runFrames(2);
    EXPECT_EQ(sent, 1);
}

}  // namespace
}  // namespace Larkspan::Vireo
