#include "game/meta/LiveEventAssetLoader.h"

#include "ads/manager/AdsManager.h"
#include "engine/http/WebRequest.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "game/core/GameEvents.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <string>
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
    bool Until(const std::function<bool()>& condition) {
        for (int i = 0; i < 2000 && !condition(); ++i) {
            app.step();
            std::this_thread::yield();
        }
        return condition();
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

}  // namespace
