/*
 * Exercises the static Ads facade: which client its calls go to, and how the listener lists behind
 * its events behave. The facade forwards to one current client, which is an EmptyAdsClient until
 * SetClient installs another. Events belong to the client and not to the facade, so a subscription
 * is bound to whichever client was current when it was made. Most tests use a scripted client that
 * records calls and raises events on request; the threading test uses a real AdsClient over the
 * scripted SDK.
 */
#include "ads/library/Ads.h"

#include "ads/library/AdsClient.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"
#include "tests/support/ScriptedAdsClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace Larkspan::Ads {
namespace {

// The facade can be called before any client is installed. Initialization then reports neither
// success nor failure, so code that waits for one of the callbacks would wait without end.
TEST(Ads, BeforeAClientIsInstalledNothingIsReadyAndNothingCallsBack) {
    engine::testing::TestApp app;
    bool calledBack = false;
    Ads::InitializeMediation([&](const MediationInitializationSuccessResult&) { calledBack = true; },
                             [&](const MediationInitializationFailedResult&) { calledBack = true; });
    EXPECT_FALSE(calledBack);
    EXPECT_FALSE(Ads::IsRewardedVideoAdReady());
    EXPECT_FALSE(Ads::IsInterstitialAdReady());
    EXPECT_FALSE(Ads::IsAppOpenAdReady());
    EXPECT_EQ(Ads::FirstBannerLoadTime(), 0);
    EXPECT_EQ(Ads::LastBannerTimeElapsed(), 0);
    EXPECT_NE(dynamic_cast<EmptyAdsClient*>(&Ads::Client()), nullptr);
    // Every other operation does nothing, and listeners are kept.
    Ads::SetConsent(true, "consent");
    Ads::SetDoNotSell("true");
    Ads::SetUpRewardedVideoAd();
    Ads::LoadRewardedVideoAd();
    Ads::ShowRewardedVideoAd();
    Ads::DisposeRewardedVideoAd();
    Ads::ShowBanner();
    Ads::HideBanner();
    Ads::ShowAppOpenAd();
    engine::ScopedConnection c = Ads::OnRewardedVideoAdClosed().connect([](const AdInfo&) {});
    // The empty client has real signals: it stores the listener and counts it, although it raises
    // nothing.
    EXPECT_EQ(Ads::OnRewardedVideoAdClosed().size(), 1u);
}

// Pairs each facade operation with the name the scripted client records for it. Because the record
// is cleared before each call and compared whole, an operation forwarded twice, or to the wrong
// method, fails.
TEST(Ads, EveryOperationGoesToTheCurrentClient) {
    engine::testing::TestApp app;
    auto client = test_support::ScriptedAdsClient::Install();
    const std::vector<std::pair<std::function<void()>, std::string>> calls = {
        {[] { Ads::SetUpRewardedVideoAd(); }, "SetUpRewardedVideoAd"},
        {[] { Ads::LoadRewardedVideoAd(); }, "LoadRewardedVideoAd"},
        {[] { Ads::ShowRewardedVideoAd(); }, "ShowRewardedVideoAd"},
        {[] { Ads::DisposeRewardedVideoAd(); }, "DisposeRewardedVideoAd"},
        {[] { Ads::SetUpInterstitialAd(); }, "SetUpInterstitialAd"},
        {[] { Ads::LoadInterstitialAd(); }, "LoadInterstitialAd"},
        {[] { Ads::ShowInterstitialAd(); }, "ShowInterstitialAd"},
        {[] { Ads::DisposeInterstitialAd(); }, "DisposeInterstitialAd"},
        {[] { Ads::SetUpBannerAd(); }, "SetUpBannerAd"},
        {[] { Ads::LoadBannerAd(); }, "LoadBannerAd"},
        {[] { Ads::ShowBanner(); }, "ShowBanner"},
        {[] { Ads::HideBanner(); }, "HideBanner"},
        {[] { Ads::DisposeBannerAd(); }, "DisposeBannerAd"},
        {[] { Ads::SetUpAppOpenAd(); }, "SetUpAppOpenAd"},
        {[] { Ads::LoadAppOpenAd(); }, "LoadAppOpenAd"},
        {[] { Ads::ShowAppOpenAd(); }, "ShowAppOpenAd"},
        {[] { Ads::DisposeAppOpenAd(); }, "DisposeAppOpenAd"},
        {[] { Ads::SetConsent(false, "c"); }, "SetConsent(false)"},
        {[] { Ads::SetDoNotSell("true"); }, "SetDoNotSell(true)"},
    };
    for (const auto& [call, name] : calls) {
        client->calls.clear();
        call();
        EXPECT_EQ(client->calls, std::vector<std::string>{name});
    }
    client->rewardedReady = client->interstitialReady = client->appOpenReady = true;
    EXPECT_TRUE(Ads::IsRewardedVideoAdReady());
    EXPECT_TRUE(Ads::IsInterstitialAdReady());
    EXPECT_TRUE(Ads::IsAppOpenAdReady());
}

// Three clients are current in turn: the empty one, first and second. The early listener sits on
// the empty client and hears nothing. The late one sits on first, so its count goes to 1, stays
// there when second raises, and reaches 2 when first raises again. Code that swaps clients must
// subscribe anew.
TEST(Ads, AListenerStaysWithTheClientItJoinedWhenTheClientIsSwapped) {
    engine::testing::TestApp app;
    int early = 0, late = 0;
    engine::ScopedConnection before = Ads::OnRewardedVideoAdClosed().connect([&](const AdInfo&) { ++early; });
    auto first = test_support::ScriptedAdsClient::Install();
    engine::ScopedConnection after = Ads::OnRewardedVideoAdClosed().connect([&](const AdInfo&) { ++late; });
    first->FinishRewardedVideo(false);
    EXPECT_EQ(early, 0) << "the empty client never raises";
    EXPECT_EQ(late, 1);
    // A second client: the first keeps its listener and still works when its owner raises it.
    auto second = test_support::ScriptedAdsClient::Install();
    second->FinishRewardedVideo(false);
    EXPECT_EQ(late, 1);
    first->FinishRewardedVideo(false);
    EXPECT_EQ(late, 2);
    EXPECT_EQ(&Ads::Client(), second.get());
    // A null client is ignored and the current one stays, so the facade keeps an object to forward
    // to.
    Ads::SetClient(nullptr);
    EXPECT_EQ(&Ads::Client(), second.get()) << "no client is not a client";
}

// Connections are not merged by listener. Two connections give two runs on the first raise, and
// after one is removed the next raise adds a single run, making 3.
TEST(Ads, TheSameListenerTwiceRunsTwiceAndOneRemovalLeavesOne) {
    engine::testing::TestApp app;
    auto client = test_support::ScriptedAdsClient::Install();
    int runs = 0;
    auto listener = [&](const AdInfo&) { ++runs; };
    engine::Connection a = Ads::OnRewardedVideoAdRewarded().connect(listener);
    engine::Connection b = Ads::OnRewardedVideoAdRewarded().connect(listener);
    client->FinishRewardedVideo(true);
    EXPECT_EQ(runs, 2);
    a.disconnect();
    // Disconnecting a connection that is already gone has no effect. In particular it does not
    // remove the equal listener behind b.
    a.disconnect();
    client->FinishRewardedVideo(true);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(a.connected());
    EXPECT_TRUE(b.connected());
    // The listener refers to the local counter, so it is removed by hand before that counter goes
    // out of scope.
    b.disconnect();
}

// A listener added during a raise waits for the next one, whereas a removed listener that has not
// had its turn is skipped at once. In the first raise "first" removes "second" and adds "added",
// so "first" and "self" are heard; in the second raise it is "first" and "added".
TEST(Ads, ListenersAddedOrRemovedDuringARaiseTakeEffectAfterIt) {
    engine::testing::TestApp app;
    auto client = test_support::ScriptedAdsClient::Install();
    std::vector<std::string> heard;
    // Declared ahead of the listeners, which capture them by reference and use them while running,
    // after the assignments below have been made.
    engine::Connection second, added;
    engine::ScopedConnection first = Ads::OnInterstitialAdClosed().connect([&](const AdInfo&) {
        heard.push_back("first");
        second.disconnect();
        // Without this check the second raise would connect another copy and lose the handle to
        // the earlier one.
        if (!added.connected())
            added = Ads::OnInterstitialAdClosed().connect([&](const AdInfo&) { heard.push_back("added"); });
    });
    second = Ads::OnInterstitialAdClosed().connect([&](const AdInfo&) { heard.push_back("second"); });
    // A listener that removes itself while raised.
    engine::Connection self;
    // The lambda needs the handle that connect is about to return, so it captures the variable by
    // reference and reads it when raised.
    self = Ads::OnInterstitialAdClosed().connect([&](const AdInfo&) {
        heard.push_back("self");
        self.disconnect();
    });
    client->CloseInterstitial();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "self"}));
    heard.clear();
    client->CloseInterstitial();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "added"}));
    added.disconnect();
}

// A paid impression raised on the SDK's thread while the main thread subscribes and unsubscribes
// through the facade: every raise reaches the listener that stays, none reaches a torn list.
TEST(Ads, ListenerListsHoldAgainstRaisesFromAnotherThread) {
    engine::testing::TestApp app;
    ads_testing::ScriptedMediation sdk;
    auto configuration = std::make_shared<SerializableAdsConfiguration>(Mediation::AdMob, "key");
    InterstitialAdsManagerConfig intConfig;
    // A default-constructed interstitial configuration has the loader None, so the type is set
    // here.
    intConfig.AdUnitsLoaderType = AdUnitsLoaderType::Parallel;
    auto client = std::make_shared<AdsClient>(configuration, RewardedVideoAdsManagerConfig{}, intConfig,
                                              BannerAdsManagerConfig{}, AppOpenAdsManagerConfig{},
                                              std::vector<AdUnitConfig>{ads_testing::Row("int-1", AdFormat::Interstitial)},
                                              [] { return std::string("us"); });
    Ads::SetClient(client);
    Ads::SetUpInterstitialAd();
    ASSERT_EQ(sdk.interstitials.size(), 1u);
    auto unit = sdk.interstitials.front();

    constexpr int kRaises = 2000;
    std::atomic<int> steady{0};
    std::atomic<int> transient{0};
    std::atomic<bool> done{false};
    engine::ScopedConnection stays =
        Ads::OnInterstitialAdPaidAsync().connect([&](const AdInfo& info) {
            if (info.AdUnitId == "int-1") steady.fetch_add(1, std::memory_order_relaxed);
        });
    // Both threads wait until the other has arrived, which makes the raises and the subscribing
    // overlap instead of running one after the other.
    std::latch start(2);
    std::thread sdkThread([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRaises; ++i) unit->SdkPaysAsync(ads_testing::Info("int-1", 0.01));
        // Set after the last raise, so the main thread keeps connecting and disconnecting for as
        // long as raises are under way.
        done.store(true);
    });
    start.arrive_and_wait();
    int cycles = 0;
    while (!done.load()) {
        engine::Connection c = Ads::OnInterstitialAdPaidAsync().connect(
            [&](const AdInfo&) { transient.fetch_add(1, std::memory_order_relaxed); });
        c.disconnect();
        ++cycles;
    }
    // The counters use relaxed increments. Joining the thread is what makes its final counts
    // visible here, and it also leaves the main thread as the sole user of the unit.
    sdkThread.join();
    EXPECT_EQ(steady.load(), kRaises);
    EXPECT_GT(cycles, 0);
    // One transient listener is connected at a time, so a raise can reach at most one of them and
    // their total cannot exceed the 2000 raises.
    EXPECT_LE(transient.load(), kRaises);
    // After the churn the list holds exactly the one listener that stayed.
    EXPECT_EQ(Ads::OnInterstitialAdPaidAsync().size(), 1u);
    // A last raise from the main thread shows that the list still works after the contention: the
    // steady count goes from 2000 to 2001.
    unit->SdkPaysAsync(ads_testing::Info("int-1"));
    EXPECT_EQ(steady.load(), kRaises + 1);
}

}  // namespace
}  // namespace Larkspan::Ads
