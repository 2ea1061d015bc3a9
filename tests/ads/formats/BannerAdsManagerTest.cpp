/*
 * Checks the banner manager on top of scripted units whose SDK answers are triggered by hand. A
 * request goes from the manager through its loader to the units, and the units' events travel back
 * through the manager, which relays them and measures load times on the way. The units write each
 * call they receive into a shared journal, which the tests compare as a whole, so they often clear
 * it before the step that matters.
 */
#include "ads/formats/BannerAdsManager.h"

#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"

#include <gtest/gtest.h>

namespace Larkspan::Ads {
namespace {

using ads_testing::Info;
using ads_testing::Journal;

class BannerManager : public ::testing::Test {
protected:
    // The app, context and journal are declared ahead of the units and manager that are built from
    // them, and so are destroyed after them.
    engine::testing::TestApp app;
    BannerAdsManagerContext context;
    Journal journal;
    // Shared with the manager, so a test can play the SDK's part on the very units the manager
    // uses.
    std::vector<std::shared_ptr<ads_testing::ScriptedBannerAdUnit>> units;
    std::unique_ptr<BannerAdsManager> manager;

    void Build(int count, AdUnitsLoaderType loader = AdUnitsLoaderType::Parallel) {
        BannerAdsManagerConfig config;
        config.AdUnitsLoaderType = loader;
        BannerAdsManager::Units list;
        for (int i = 1; i <= count; ++i) {
            units.push_back(std::make_shared<ads_testing::ScriptedBannerAdUnit>(
                context, ads_testing::Row("b" + std::to_string(i), AdFormat::Banner, i), journal));
            list.push_back(units.back());
        }
        manager = std::make_unique<BannerAdsManager>(context, config, list);
        // Set up here already, so each journal starts with one SetUp line per unit until a test
        // clears it.
        manager->SetUp();
    }
    // Steps to `second` of real time since start-up (frames of 0.5 s).
    void At(double second) {
        // The time is absolute, not a further wait, and the small tolerance keeps a rounding error
        // from costing an extra frame.
        app.runUntil([&] { return engine::Time::realtimeSinceStartup() >= second - 1e-9; }, 1000, 0.5);
    }
};

TEST_F(BannerManager, TheFirstLoadTimeIsFromTheFirstRequestToTheFirstBanner) {
    Build(1);
    EXPECT_EQ(manager->FirstLoadTime(), 0);
    At(12.0);
    const float requested = static_cast<float>(engine::Time::realtimeSinceStartup());
    manager->LoadAd();
    // The value has two meanings: until the first banner arrives it is the time of the request,
    // afterwards the duration.
    EXPECT_FLOAT_EQ(manager->FirstLoadTime(), requested) << "the stamp while the banner is on its way";
    At(13.0);
    manager->LoadAd();
    EXPECT_FLOAT_EQ(manager->FirstLoadTime(), requested) << "a second request keeps the first stamp";
    At(13.5);
    units[0]->SdkLoads(Info("b1"));
    // Requested at 12.0 and loaded at 13.5, which gives 1.5.
    EXPECT_NEAR(manager->FirstLoadTime(), 1.5f, 1e-3);
    At(20);
    manager->LoadAd();
    units[0]->SdkLoads(Info("b1"));
    EXPECT_NEAR(manager->FirstLoadTime(), 1.5f, 1e-3) << "measured once";
}

// The time of the last load is kept for the manager as a whole, not per unit. A first load has
// nothing to compare with and leaves 0; b2 at 40 after b1 at 10 gives 30, and b1 at 85 after b2 at
// 40 gives 45.
TEST_F(BannerManager, TheLastElapsedTimeIsBetweenTheLastTwoLoadsOfAnyUnit) {
    Build(2);
    manager->LoadAd();
    At(10);
    units[0]->SdkLoads(Info("b1"));
    EXPECT_EQ(manager->LastBannerTimeElapsed(), 0);
    At(40);
    units[1]->SdkLoads(Info("b2"));
    EXPECT_NEAR(manager->LastBannerTimeElapsed(), 30, 1e-3);
    At(85);
    units[0]->SdkLoads(Info("b1"));
    EXPECT_NEAR(manager->LastBannerTimeElapsed(), 45, 1e-3);
}

TEST_F(BannerManager, ShowPutsEveryReadyBannerOnScreenOnce) {
    Build(3);
    manager->LoadAd();
    units[0]->SdkLoads(Info("b1"));
    units[2]->SdkLoads(Info("b3"));
    journal.clear();
    manager->ShowAd();
    // Banners already on screen are not shown again, so the repeated call leaves no line; the same
    // goes for the second hide.
    manager->ShowAd();
    EXPECT_EQ(journal, (Journal{"b1:ShowAdInternal", "b3:ShowAdInternal"}));
    journal.clear();
    manager->HideAd();
    manager->HideAd();
    EXPECT_EQ(journal, (Journal{"b1:HideAdInternal", "b3:HideAdInternal"}));
}

TEST_F(BannerManager, DisposeDisablesEveryUnitSoNothingShowsAfterwards) {
    Build(2);
    manager->LoadAd();
    units[0]->SdkLoads(Info("b1"));
    journal.clear();
    manager->DisposeAd();
    // The second unit is disposed as well, although it has not loaded.
    EXPECT_EQ(journal, (Journal{"b1:DisposeInternal", "b2:DisposeInternal"}));
    manager->ShowAd();
    EXPECT_EQ(journal.size(), 2u);
    for (auto& unit : units) EXPECT_EQ(unit->GetState(), BannerAdUnit::State::Disabled);
}

TEST_F(BannerManager, SequentialLoadingOnlyEverAsksTheFirstUnit) {
    Build(2, AdUnitsLoaderType::Sequential);
    manager->LoadAd();
    units[0]->Dispose();
    units[0]->SdkFailsLoad();
    // Neither the disposal nor the failure moves the queue on to b2, in contrast to the
    // full-screen managers, where a disposal does.
    EXPECT_EQ(journal, (Journal{"b1:SetUp", "b2:SetUp", "b1:LoadAdInternal", "b1:DisposeInternal"}));
}

TEST_F(BannerManager, RelaysTheUnitsEvents) {
    Build(1);
    std::vector<std::string> heard;
    // Each connection lasts as long as its variable, so they are held until the test ends. The
    // list they write to is declared first and outlives them.
    engine::ScopedConnection a = manager->OnAdLoadFailed().connect([&](const AdError& e) { heard.push_back("failed " + e.AdUnitId); });
    engine::ScopedConnection b = manager->OnAdPaid().connect([&](const AdInfo& i) { heard.push_back("paid " + i.AdUnitId); });
    engine::ScopedConnection c = manager->OnAdPaidAsync().connect([&](const AdInfo&) { heard.push_back("paid async"); });
    engine::ScopedConnection d = manager->OnAdLoaded().connect([&](const AdInfo&) { heard.push_back("loaded"); });
    engine::ScopedConnection e = manager->OnAdClicked().connect([&](const AdInfo&) { heard.push_back("clicked"); });
    units[0]->SdkFailsLoad();
    units[0]->SdkLoads(Info("b1"));
    units[0]->SdkPays(Info("b1", 0.001));
    units[0]->SdkPaysAsync(Info("b1", 0.001));
    units[0]->SdkClicks();
    EXPECT_EQ(heard, (std::vector<std::string>{"failed b1", "loaded", "paid b1", "paid async", "clicked"}));
}

}  // namespace
}  // namespace Larkspan::Ads
