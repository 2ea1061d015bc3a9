/*
 * Exercises the ads feature from a provider's reload timer up to remote configuration.
 * LarkadsFeature keeps a handler for each ad type, made once that type is enabled; a handler holds
 * the providers, sorts them by priority and picks the first ready one. Providers come in through
 * RegisterAdProvider or from configs whose class names AdProviderFactory knows, and the configs
 * are cached for handlers made later. Show, pause and update calls go from the feature through an
 * enabled handler to its providers.
 */
#include "ads/larkads/LarkadsFeature.h"

#include "engine/core/Asset.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdProviders.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace Larkspan::Larkads {
namespace {

using testing::MakeProvider;
using testing::ScriptedBanner;
using testing::ScriptedInterstitial;
using testing::ScriptedRewardedVideo;

// The feature is made but not initialised, so that a test can change its enabled flags before Init
// reads them.
struct LarkadsFeatureTest : ::testing::Test {
    engine::testing::TestApp app;
    LarkadsFeature* feature = nullptr;
    LarkadsFeatureTest() {
        Larkspan::testing::UseEnvironment();
        feature = engine::Asset::create<LarkadsFeature>("Larkads");
    }
    // Factory registrations are static and would carry over into later tests, one of which needs
    // its class to be unknown at first. Names that a test never registered are passed as well, so
    // unregistering has to tolerate them.
    ~LarkadsFeatureTest() override {
        for (const char* name : {"ScriptedRewardedVideo", "ScriptedInterstitial", "ScriptedBanner"})
            AdProviderFactory::Unregister(name);
    }
};

// Derives the name from the identifier and sets an event value of 0.5, so a test can see that both
// are copied to the provider. Fields not set here keep the defaults of the config type.
LarkadsProviderConfig Config(const std::string& identifier, const std::string& className, int priority = 0) {
    LarkadsProviderConfig config;
    config.Identifier = identifier;
    config.ClassName = className;
    config.Priority = priority;
    config.Name = identifier + " name";
    config.EventValue = 0.5;
    return config;
}

// The list gives the wait for each step in seconds. Two failures move the index from 0 to 1 and
// then hold it there. At 29.5 s nothing is due except the forced reload, which leaves the elapsed
// time alone, so another 0.5 s reaches 30 s; the limit itself counts as due.
TEST(AdReloadHandler, ReloadsAtTheIntervalOfItsStepWhichFailuresAdvanceAndASuccessResets) {
    AdReloadHandler handler({0, 30});
    EXPECT_FALSE(handler.ShouldReloadAds()) << "not reloading yet";
    handler.UpdateWithDeltaTime(100);
    EXPECT_EQ(handler.ElapsedTime(), 0) << "time counts only while reloading";
    handler.StartReloadingAds();
    EXPECT_TRUE(handler.ShouldReloadAds()) << "interval 0";
    handler.OnAdRequestFailed();
    handler.OnAdRequestFailed();
    EXPECT_EQ(handler.CurrentArrayIndex(), 1) << "capped at the last interval";
    handler.UpdateWithDeltaTime(29.5f);
    EXPECT_FALSE(handler.ShouldReloadAds());
    handler.ForceReload();
    EXPECT_TRUE(handler.ShouldReloadAds());
    EXPECT_FALSE(handler.ShouldReloadAds()) << "a forced reload is taken once";
    handler.UpdateWithDeltaTime(0.5f);
    EXPECT_TRUE(handler.ShouldReloadAds());
    handler.OnAdRequestSuccess();
    // With the elapsed time back at 0 only an interval of 0 can be due, so the last check proves
    // that the success returned the index to the first step.
    handler.ResetTimeElapsed();
    EXPECT_TRUE(handler.ShouldReloadAds());
}

// Shows the timer at work inside a provider: an update loads when the timer says so, and the
// answer picks the next interval. After the failure 29 s are not enough and 30 s are; after the
// success the very next update loads again.
TEST(AdProvider, ALoadingProviderReloadsAtOnceAfterASuccessAnd30SecondsAfterAFailure) {
    auto provider = MakeProvider<ScriptedInterstitial>("a");
    provider->ReloadHandler.StartReloadingAds();
    provider->UpdateWithDeltaTime(0.1f);
    ASSERT_EQ(provider->loads, 1);
    provider->Fail();
    provider->UpdateWithDeltaTime(29);
    EXPECT_EQ(provider->loads, 1);
    provider->UpdateWithDeltaTime(1);
    ASSERT_EQ(provider->loads, 2);
    provider->Succeed();
    provider->UpdateWithDeltaTime(0.1f);
    EXPECT_EQ(provider->loads, 3);
}

TEST_F(LarkadsFeatureTest, AHandlerSetsUpEachIdentifierOnceAndSortsByPriorityStably) {
    RewardedVideoAdHandler handler;
    auto a = MakeProvider<ScriptedRewardedVideo>("a", 2);
    auto b = MakeProvider<ScriptedRewardedVideo>("b", 1);
    auto c = MakeProvider<ScriptedRewardedVideo>("c", 2);
    // Has the identifier of a but the best priority, so it would come first in the sorted list if
    // the duplicate were let in. It is dropped before its setup runs, as is the null provider.
    auto twin = MakeProvider<ScriptedRewardedVideo>("a", 0);
    handler.RegisterAdProvider(a);
    handler.RegisterAdProvider(nullptr);
    handler.RegisterAdProvider(b);
    handler.RegisterAdProvider(twin);
    handler.RegisterAdProvider(c);
    EXPECT_EQ(handler.AdProviders.size(), 3u);
    EXPECT_EQ(a->setups, 1);
    EXPECT_EQ(twin->setups, 0);
    handler.SortAdProviders();
    ASSERT_EQ(handler.SortedAdProviders.size(), 3u);
    // Priority 1 comes first, then the two with priority 2 in the order they were registered. A
    // sort that is not stable could swap a and c and so change which ad is shown.
    EXPECT_EQ(handler.SortedAdProviders[0], b);
    EXPECT_EQ(handler.SortedAdProviders[1], a);
    EXPECT_EQ(handler.SortedAdProviders[2], c);
    EXPECT_EQ(handler.GetAvailableAd(), nullptr);
    c->ready = true;
    a->ready = true;
    EXPECT_EQ(handler.GetAvailableAd(), a) << "the first ready one by priority";
}

// Including lower priorities looks in opposite directions for the two types. Only priority 3 is
// ready, so from 2 an interstitial search covers 2 and up and finds it, while a rewarded search
// covers 2 and down and does not. From 4 the results are reversed. Without the flag the number has
// to match exactly.
TEST_F(LarkadsFeatureTest, LowerPrioritiesMeanHigherNumbersForInterstitialsAndLowerForRewardedVideos) {
    feature->Init();
    for (int priority : {1, 2, 3}) {
        auto rv = MakeProvider<ScriptedRewardedVideo>("rv" + std::to_string(priority), priority);
        auto interstitial = MakeProvider<ScriptedInterstitial>("in" + std::to_string(priority), priority);
        rv->ready = interstitial->ready = priority == 3;
        feature->RegisterAdProvider(rv);
        feature->RegisterAdProvider(interstitial);
    }
    struct Case {
        int priority;
        bool includeLower;
        bool interstitial;
        bool rewarded;
    };
    for (const Case& c : {Case{2, true, true, false}, Case{3, false, true, true}, Case{2, false, false, false},
                          Case{3, true, true, true}, Case{4, true, false, true}}) {
        EXPECT_EQ(feature->IsInterstitialAvailable(c.priority, c.includeLower), c.interstitial)
            << c.priority << " " << c.includeLower;
        EXPECT_EQ(feature->IsRewardedVideoAvailable(c.priority, c.includeLower), c.rewarded)
            << c.priority << " " << c.includeLower;
    }
    EXPECT_TRUE(feature->IsInterstitialAdAvailable());
    // The provider with priority 3 stays ready; the disabled type alone turns both answers to
    // false.
    feature->DisableAds(AdType::Interstitial);
    EXPECT_FALSE(feature->IsInterstitialAdAvailable());
    EXPECT_FALSE(feature->IsInterstitialAvailable(3, false));
}

TEST_F(LarkadsFeatureTest, ShowingNeedsTheTypeEnabledAndAReadyProvider) {
    feature->Init();
    std::vector<std::string> failures;
    // A failure raised before any provider is chosen carries a null provider and puts the reason
    // in Info, so a fail callback must not use Provider unchecked.
    auto fail = [&](const AdEventResult& r) {
        EXPECT_EQ(r.Provider, nullptr);
        failures.push_back(r.Info);
    };
    feature->ShowRewardedVideoAd(nullptr, nullptr, fail, nullptr);
    feature->ShowInterstitialAd(nullptr, nullptr, fail, nullptr);
    feature->ShowRewardedVideoAd(nullptr, nullptr, nullptr, nullptr);  // no fail callback: nothing
    feature->DisableAds(AdType::RewardedVideo);
    feature->DisableAds(AdType::Interstitial);
    // There are still no providers, yet the reason is now the disabled type: that check comes
    // before the search for a ready one.
    feature->ShowRewardedVideoAd(nullptr, nullptr, fail, nullptr);
    feature->ShowInterstitialAd(nullptr, nullptr, fail, nullptr);
    EXPECT_EQ(failures, (std::vector<std::string>{"No available AdProviders", "No available AdProviders",
                                                  "RV not enabled", "Interstitial not enabled"}));

    feature->EnableAds(AdType::RewardedVideo);
    auto low = MakeProvider<ScriptedRewardedVideo>("low", 5);
    auto high = MakeProvider<ScriptedRewardedVideo>("high", 1);
    low->ready = high->ready = true;
    feature->RegisterAdProvider(low);
    feature->RegisterAdProvider(high);
    // The provider with priority 5 was registered first, so sorting is what puts the one with
    // priority 1 ahead of it. Both are ready and just one may be shown.
    feature->RewardedVideoHandler()->SortAdProviders();
    int attempts = 0;
    feature->ShowRewardedVideoAd([&](const AdEventResult&) { ++attempts; }, nullptr, fail, nullptr);
    EXPECT_EQ(high->shows, 1);
    EXPECT_EQ(low->shows, 0);
    EXPECT_EQ(attempts, 1);
}

TEST_F(LarkadsFeatureTest, RemoteConfigsMakeOnlyRegisteredProviderClasses) {
    AdProviderFactory::Register<ScriptedInterstitial>("ScriptedInterstitial");
    AdProviderFactory::Register<ScriptedBanner>("ScriptedBanner");
    feature->Init();
    engine::LogCapture log;
    // Two of the four class names are registered and yield providers. The unregistered name and
    // the empty one are logged and skipped without stopping the rest, so the banner that comes
    // last is still made.
    feature->UpdateProviderConfigs({Config("in", "ScriptedInterstitial", 2), Config("shell", "std::system"),
                                    Config("none", ""), Config("banner", "ScriptedBanner")});
    ASSERT_EQ(feature->InterstitialHandler()->AdProviders.size(), 1u);
    const auto& made = feature->InterstitialHandler()->AdProviders[0];
    EXPECT_EQ(made->Identifier, "in");
    EXPECT_EQ(made->Name, "in name");
    EXPECT_EQ(made->Priority, 2);
    EXPECT_DOUBLE_EQ(made->EventValue, 0.5);
    EXPECT_EQ(feature->InterstitialHandler()->SortedAdProviders.size(), 1u);
    EXPECT_EQ(feature->BannerHandler()->AdProviders.size(), 1u);
    EXPECT_TRUE(feature->RewardedVideoHandler()->AdProviders.empty());
    EXPECT_TRUE(log.contains("No ad provider class named std::system in this build: shell skipped"));
    EXPECT_TRUE(log.contains("-=-=-=-=->>> Creating Ad Provider for: shell"));
    EXPECT_TRUE(log.contains("-=-=-=-=->>> AD PROVIDER IS NULL!!"));
    // The cache keeps the skipped configs too, which lets a class registered later still get its
    // provider.
    EXPECT_EQ(feature->CachedProviderConfigs().size(), 4u);
}

TEST_F(LarkadsFeatureTest, AHandlerMadeLaterTakesItsProvidersFromTheCachedConfigs) {
    // Has to be cleared before Init, which makes handlers for the types enabled at that moment.
    feature->isRewardedVideoEnabled = false;
    feature->Init();
    EXPECT_EQ(feature->RewardedVideoHandler(), nullptr);
    // Its class is not in the build yet when the configuration arrives.
    feature->UpdateProviderConfigs({Config("rv", "ScriptedRewardedVideo")});
    EXPECT_EQ(feature->RewardedVideoHandler(), nullptr);
    AdProviderFactory::Register<ScriptedRewardedVideo>("ScriptedRewardedVideo");
    engine::LogCapture log;
    // Enabling makes the handler, and the handler builds its providers from the cache, so no
    // second configuration is needed. The class is looked up at this point, not when the config
    // arrived, and the list is already sorted afterwards.
    feature->EnableAds(AdType::RewardedVideo);
    ASSERT_NE(feature->RewardedVideoHandler(), nullptr);
    ASSERT_EQ(feature->RewardedVideoHandler()->SortedAdProviders.size(), 1u);
    EXPECT_EQ(feature->RewardedVideoHandler()->SortedAdProviders[0]->Identifier, "rv");
    EXPECT_TRUE(log.contains("REGISTERED AD PROVIDER FROM CACHED CONFIGS -> rv"));
}

TEST_F(LarkadsFeatureTest, PauseResumeAndUpdateReachOnlyEnabledHandlers) {
    feature->Init();
    auto rv = MakeProvider<ScriptedRewardedVideo>("rv");
    auto banner = MakeProvider<ScriptedBanner>("banner");
    feature->RegisterAdProvider(rv);
    feature->RegisterAdProvider(banner);
    feature->OnPause();
    feature->OnResume();
    EXPECT_EQ(rv->pauses, 1);
    EXPECT_EQ(banner->resumes, 1);
    feature->OnUpdate(1);
    EXPECT_EQ(rv->loads, 0) << "not loading until asked";
    rv->ReloadHandler.StartReloadingAds();
    feature->StartLoadingRewardedVideoAds();
    feature->OnUpdate(1);
    EXPECT_EQ(rv->loads, 1);
    // A disabled type keeps its provider, but the next pause no longer reaches it, so the count
    // stays at 1.
    feature->DisableAds(AdType::RewardedVideo);
    feature->OnPause();
    EXPECT_EQ(rv->pauses, 1);
    // Not refreshing is expressed as a very long interval rather than a separate flag: INT_MAX
    // seconds is about 68 years.
    feature->BannerAdRefereshInterval(LarkadsFeature::DontRefreshBannerAds);
    EXPECT_EQ(feature->BannerHandler()->BannerAdsRefreshInterval, INT_MAX);
    feature->BannerAdRefereshInterval(45);
    EXPECT_EQ(feature->BannerHandler()->BannerAdsRefreshInterval, 45);
    EXPECT_TRUE(feature->IsEnabled()) << "a feature is enabled when made";
    EXPECT_EQ(feature->ToString(), "LarkadsFeature");
}

}  // namespace
}  // namespace Larkspan::Larkads
