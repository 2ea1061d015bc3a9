#include "game/meta/LiveEventAssetLoader.h"

#include "ads/manager/AdsManager.h"
#include "engine/http/WebRequest.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "engine/log/Log.h"
#include "game/core/GameEvents.h"
#include "game/meta/LiveEventTable.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct LiveEventAssetLoaderTest : engine::testing::ContentFixture {
    std::vector<std::string> events;
    LiveEventAssetLoader* loader = nullptr;

    void SetUp() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        catalogue(remote("Spring", "bundle", "spring.bundle", std::string(40, 's')) + "," +
                  remote("Summer", "bundle", "summer.bundle", std::string(50, 'u')));
        Larkspan::GlobalContext::CreateGlobalContext();
        initialize();
        loader = &LiveEventAssetLoader::Instance();
        loader->SetEventSource([this] { return events; });
    }
    // Downloads run on the loopback's threads: the bound is on the wall clock, not on frames,
    // which a busy machine runs through before a transfer ends.
    bool Until(const std::function<bool()>& condition, double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app.step();
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(LiveEventAssetLoaderTest, DownloadsTheListedEventsAndFollowsTableChanges) {
    events = {"Spring"};
    loader->Init();
    EXPECT_TRUE(loader->IsDownloading());
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); }));
    EXPECT_FALSE(loader->IsDownloading());
    events = {"Spring", "Summer"};
    Larkspan::EventCenter::PostEvent<OnLiveEventTableUpdated>();
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Summer"); }));
    EXPECT_EQ(served("spring.bundle"), 1u) << "already in the cache";
}

TEST_F(LiveEventAssetLoaderTest, ATableChangeDuringAPassPlansOneMorePassAfterIt) {
    events = {"Spring"};
    loader->Init();
    events = {"Summer"};
    Larkspan::EventCenter::PostEvent<OnLiveEventTableUpdated>();
    EXPECT_TRUE(loader->IsDownloading());
    EXPECT_EQ(served("summer.bundle"), 0u) << "not beside the running pass";
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Summer"); }));
}

TEST_F(LiveEventAssetLoaderTest, AFailedPassIsTriedAgainThirtySecondsLater) {
    events = {"Winter"};
    loader->Init();
    ASSERT_TRUE(Until([&] { return !loader->IsDownloading(); }));
    events = {"Spring"};
    for (int i = 0; i < 29 * 4; ++i) app.step(0.25);
    EXPECT_FALSE(loader->IsEventDownloaded("Spring"));
    for (int i = 0; i < 8; ++i) app.step(0.25);
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); }));
}

TEST_F(LiveEventAssetLoaderTest, NothingOnALowEndDevice) {
    AdsManager::SetLEDDecision(true);
    events = {"Spring"};
    loader->Init();
    EXPECT_FALSE(loader->IsDownloading());
    EXPECT_EQ(Larkspan::EventCenter::ListenerCount<OnLiveEventTableUpdated>(), -1);
}

TEST_F(LiveEventAssetLoaderTest, WithoutASourceTheEventTableNamesTheRemoteEvents) {
    game_testing::UseBuiltInFlight(
        {{LiveEventTable::TABLE, "pk_id=0;EventName=Spring;Enable=1;IsRemote=True;StartDate=2026-03-05 00:00;"
                                 "EndDate=2026-03-09 00:00;Requirement=5;Reward=101;RequirementType=GAMES;"},
         {LiveEventTable::TABLE, "pk_id=1;EventName=Summer;Enable=1;IsRemote=True;StartDate=2026-06-01 00:00;"
                                 "EndDate=2026-06-09 00:00;Requirement=5;Reward=102;RequirementType=GAMES;"}});
    game_testing::SyncServerClock(*engine::DateTime::fromParts(2026, 3, 3, 0, 0, 0, 0, engine::DateTimeKind::Utc));
    loader->SetEventSource({});
    loader->Init();
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); })) << "starts within three days";
    EXPECT_FALSE(loader->IsEventDownloaded("Summer"));
    EXPECT_EQ(served("summer.bundle"), 0u);
}

TEST_F(LiveEventAssetLoaderTest, AnEventNameThatLooksLikeAPathIsRefused) {
    events = {"../Spring", "Spring"};
    engine::LogCapture log;
    loader->Init();
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); }));
    EXPECT_TRUE(log.contains("the asset key '../Spring' looks like a path and is refused"));
    EXPECT_FALSE(loader->IsDownloading()) << "the refused name is not waited for";
}

}  // namespace
