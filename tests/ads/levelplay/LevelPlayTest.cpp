/*
 * Drives the LevelPlay initializer, utility and ad units through their common base factories
 * against a scripted SDK. A test queues the SDK's answers, calls the unit, steps the app until the
 * expected line appears, and then compares recorded events or SDK calls. Further notifications are
 * emitted directly on the SDK's ad object, which shows which record the unit passes on. The
 * fixture turns each notification into a line of text, so one list checks both content and order.
 */
#include "ads/levelplay/LevelPlayAdUnits.h"
#include "ads/levelplay/LevelPlayInstall.h"
#include "ads/levelplay/LevelPlayMediation.h"

#include "engine/sdk/MediationSdk.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <string>
#include <vector>

namespace Larkspan::Ads {
namespace {

using engine::MediationSdk;

// Members are destroyed in reverse order, so the connections go before the event list their
// handlers write to, and the app goes last.
struct LevelPlay : ::testing::Test {
    engine::testing::TestApp app;
    std::vector<std::string> events;
    std::vector<engine::ScopedConnection> connections;
    AdDisplayError displayError;

    // Runs before each test body, so that the For factories can hand out the LevelPlay classes
    // that the tests cast to.
    void SetUp() override { InstallLevelPlay(); }
    // Searches the whole history, so a line recorded earlier also satisfies the wait. To wait for
    // a repeated event, a test would have to clear the list or count.
    bool WaitFor(const std::string& line) {
        return test_support::stepUntil(app, [&] { return std::find(events.begin(), events.end(), line) != events.end(); },
                                       100'000, 0.25);
    }
    MediationSdk::AdInfo SdkInfo(const std::string& unit, const std::string& network, double revenue) {
        MediationSdk::AdInfo info;
        info.adUnitId = unit;
        info.adNetwork = network;
        info.revenue = revenue;
        info.creativeId = "creative-" + network;
        return info;
    }
    // Connects the notifications shared by the ad formats. Rewarded and expanded belong to single
    // formats, so those tests connect them themselves. The handlers capture the fixture, not the
    // unit.
    template <class Unit>
    void Listen(Unit& u) {
        connections.emplace_back(u.OnAdLoaded().connect([this](const AdInfo& i) { events.push_back("loaded " + i.AdNetwork); }));
        connections.emplace_back(u.OnAdLoadFailed().connect([this](const AdError& e) { events.push_back("load failed " + std::to_string(e.Code)); }));
        connections.emplace_back(u.OnAdDisplayed().connect([this](const AdInfo& i) { events.push_back("displayed " + i.AdNetwork); }));
        connections.emplace_back(u.OnAdPaid().connect([this](const AdInfo& i) { events.push_back("paid " + std::to_string(i.Revenue)); }));
        connections.emplace_back(u.OnAdPaidAsync().connect([this](const AdInfo&) { events.push_back("paid async"); }));
        connections.emplace_back(u.OnAdDisplayFailed().connect([this](const AdDisplayError& e) {
            // The line carries just the code, so the full record is kept here for checks on its
            // network and unit id.
            displayError = e;
            events.push_back("display failed " + std::to_string(e.Error.Code));
        }));
        connections.emplace_back(u.OnAdClicked().connect([this](const AdInfo&) { events.push_back("clicked"); }));
        // The banner type is left out at compile time. An ordinary if would still need these four
        // notifications to exist on BannerAdUnit.
        if constexpr (!std::is_base_of_v<BannerAdUnit, Unit>) {
            connections.emplace_back(u.OnAdDisposed().connect([this] { events.push_back("disposed"); }));
            connections.emplace_back(u.OnAdDownloaded().connect([this](const AdInfo& i) { events.push_back("downloaded " + i.AdNetwork); }));
            connections.emplace_back(u.OnAdClosed().connect([this](const AdInfo& i) { events.push_back("closed " + i.AdNetwork); }));
            connections.emplace_back(u.OnAdInfoChanged().connect([this](const AdInfo& i) { events.push_back("info changed " + i.AdNetwork); }));
        }
    }
};

// Follows one Initialize call through its own retries: three queued failures, then a success once
// the queue is empty. The first outcome is not marked as a repeat, the next three are, and the
// caller hears about each attempt through the same two callbacks.
TEST_F(LevelPlay, ThreeFailedStartsThenASuccessKeepOneSubscriptionEach) {
    auto initializer = MediationInitializer::For(SerializableAdsConfiguration(Mediation::LevelPlay, "app-key"), ExponentialBackoff(1, 8, 2));
    // The cast proves that the factory chose the LevelPlay class, which the unchecked static_cast
    // near the end relies on.
    ASSERT_NE(dynamic_cast<LevelPlayMediationInitializer*>(initializer.get()), nullptr);
    for (int code : {501, 502, 503}) MediationSdk::script().inits.push_back(MediationSdk::Error{code, "init failed"});
    std::vector<std::string> outcomes;
    initializer->Initialize(
        [&](const MediationInitializationSuccessResult& r) {
            outcomes.push_back("ok " + r.Mediation + (r.IsReinit ? " reinit" : "") + " " + std::to_string(r.NumberOfAdapters));
        },
        [&](const MediationInitializationFailedResult& r) {
            outcomes.push_back("fail " + r.Mediation + " " + std::to_string(r.ErrorCode) + " " + r.ErrorMessage +
                               (r.IsReinit ? " reinit" : ""));
        },
        "app-key");
    EXPECT_TRUE(outcomes.empty()) << "the SDK notifies on a later frame";
    ASSERT_TRUE(test_support::stepUntil(app, [&] { return outcomes.size() == 4; }, 100'000, 0.25));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"fail LevelPlay 501 init failed", "fail LevelPlay 502 init failed reinit",
                                                  "fail LevelPlay 503 init failed reinit", "ok LevelPlay reinit 0"}));
    // The two listeners are one for success and one for failure. Subscribing again on each of the
    // four attempts would leave eight and deliver later outcomes several times.
    EXPECT_EQ(MediationSdk::initListenerCount(), 2u) << "one subscription per notification throughout";
    EXPECT_EQ(std::count(MediationSdk::calls().begin(), MediationSdk::calls().end(), "init(app-key)"), 4);
    // Dispose is called on the concrete class, and it must remove both SDK listeners.
    static_cast<LevelPlayMediationInitializer&>(*initializer).Dispose();
    EXPECT_EQ(MediationSdk::initListenerCount(), 0u);
}

// The full call list is compared, so the consent string given as the second argument must appear
// nowhere. "true" and "True" arrive as two different texts, which shows that the value is neither
// parsed nor normalised.
TEST_F(LevelPlay, ConsentPassesOnlyTheFlagAndDoNotSellTheTextUnchanged) {
    auto utility = MediationUtility::For(Mediation::LevelPlay);
    utility->SetConsent(true, "TCF-STRING");
    utility->SetDoNotSell("true");
    utility->SetDoNotSell("True");
    EXPECT_EQ(MediationSdk::calls(), (std::vector<std::string>{"setConsent(true)", "setMetaData(do_not_sell=true)",
                                                               "setMetaData(do_not_sell=True)"}));
}

// Takes a rewarded unit from load to disposal. Payment is reported at display with the revenue
// from the load, and later notifications repeat the record stored then.
TEST_F(LevelPlay, ARewardedVideoMapsTheSdksNotificationsAndPaysAtDisplay) {
    RewardedVideoAdsManagerContext context;
    auto unit = RewardedVideoAdUnit::For(context, ads_testing::Row("rv", AdFormat::Rewarded, 1, Mediation::LevelPlay));
    ASSERT_NE(dynamic_cast<LevelPlayRewardedVideoAdUnit*>(unit.get()), nullptr);
    Listen(*unit);
    connections.emplace_back(unit->OnAdRewarded().connect([this](const AdInfo&) { events.push_back("rewarded"); }));
    unit->SetUp();
    MediationSdk::script().loads.push_back({true, {}, SdkInfo("rv", "unityads", 0.25)});
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("downloaded unityads"));
    EXPECT_TRUE(unit->IsReady());
    // With automatic play off, the SDK does not send the reward and the close by itself, so the
    // test can emit them with a different record.
    MediationSdk::script().autoPlay = false;
    unit->ShowAd();
    // std::to_string writes six decimals, so a revenue of 0.25 reads "0.250000".
    ASSERT_TRUE(WaitFor("paid 0.250000"));
    // A changed record from the SDK repeats the stored one.
    auto ad = MediationSdk::ads().at(0);
    ad->infoChanged.emit(SdkInfo("rv", "other", 9));
    ad->rewarded.emit(SdkInfo("rv", "other", 9), MediationSdk::Reward{});
    ad->closed.emit(SdkInfo("rv", "other", 9));
    // The network "other" and the revenue 9 appear nowhere, so the three emitted records were
    // replaced by the stored one. The exact list also rules out a second payment and an
    // asynchronous one.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded unityads", "downloaded unityads", "displayed unityads",
                                                "paid 0.250000", "info changed unityads", "rewarded", "closed unityads"}));
    EXPECT_EQ(context.ImpressionCount.load(), 0) << "this SDK's units count no impressions";

    unit->Dispose();
    unit->Dispose();
    EXPECT_EQ(std::count(events.begin(), events.end(), "disposed"), 2) << "a second disposal reports again";
    EXPECT_TRUE(ad->isDestroyed());
    // No handler may stay on the SDK's object after disposal, otherwise a late notification would
    // still reach the unit.
    EXPECT_EQ(ad->listenerCount(), 0u);
    EXPECT_FALSE(unit->IsReady());
}

TEST_F(LevelPlay, AFailedLoadRetriesAfterTheBackOff) {
    RewardedVideoAdsManagerContext context;
    auto unit = RewardedVideoAdUnit::For(context, ads_testing::Row("rv", AdFormat::Rewarded, 1, Mediation::LevelPlay));
    Listen(*unit);
    unit->SetUp();
    // Just the first load is scripted to fail. The retry finds the queue empty and gets the SDK's
    // default answer, an ad from "ironsource".
    MediationSdk::script().loads.push_back({false, {509, "No fill"}, std::nullopt});
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("load failed 509"));
    ASSERT_TRUE(WaitFor("loaded ironsource")) << "the base asks again after its back-off";
    // Two load calls for a single LoadAd: the request itself and the unit's own retry.
    EXPECT_EQ(std::count(MediationSdk::calls().begin(), MediationSdk::calls().end(), "load(Rewarded,rv)"), 2);
}

TEST_F(LevelPlay, AnInterstitialsDisplayFailureCarriesTheSdksRecordAndASecondDisposalNothing) {
    InterstitialAdsManagerContext context;
    auto unit = InterstitialAdUnit::For(context, ads_testing::Row("int", AdFormat::Interstitial, 1, Mediation::LevelPlay));
    ASSERT_NE(dynamic_cast<LevelPlayInterstitialAdUnit*>(unit.get()), nullptr);
    Listen(*unit);
    // Disposing before SetUp must report nothing and must leave the unit usable, since the same
    // unit is set up and loaded next.
    unit->Dispose();
    EXPECT_TRUE(events.empty()) << "without an ad object a disposal does nothing";
    unit->SetUp();
    MediationSdk::script().loads.push_back({true, {}, SdkInfo("int", "vungle", 0.5)});
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("loaded vungle"));
    auto ad = MediationSdk::ads().at(0);
    // The failure names "pangle" while the loaded ad came from "vungle". Unlike the rewarded
    // notifications above, the display error must carry the record sent with it, not the stored
    // one.
    ad->displayFailed.emit(SdkInfo("int", "pangle", 0), MediationSdk::Error{1038, "Show failed"});
    ASSERT_EQ(events.back(), "display failed 1038");
    EXPECT_EQ(displayError.Info.AdNetwork, "pangle");
    EXPECT_EQ(displayError.Error.AdUnitId, "int");
    unit->Dispose();
    unit->Dispose();
    // The first disposal removes the ad object, so the second finds none and stays silent. The
    // rewarded unit reports both times.
    EXPECT_EQ(std::count(events.begin(), events.end(), "disposed"), 1);
}

TEST_F(LevelPlay, ABannerShowsHidesAndPaysAtDisplay) {
    BannerAdsManagerContext context;
    auto unit = BannerAdUnit::For(context, ads_testing::Row("bn", AdFormat::Banner, 1, Mediation::LevelPlay), {});
    ASSERT_NE(dynamic_cast<LevelPlayBannerAdUnit*>(unit.get()), nullptr);
    Listen(*unit);
    connections.emplace_back(unit->OnAdExpanded().connect([this](const AdInfo& i) { events.push_back("expanded " + i.AdNetwork); }));
    unit->SetUp();
    MediationSdk::script().loads.push_back({false, {606, "No banner"}, std::nullopt});
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("load failed 606"));
    // The state stays Loading after the failure, and a new LoadAd must still be accepted in that
    // state.
    EXPECT_EQ(unit->GetState(), BannerAdUnit::State::Loading) << "a banner does not retry by itself";
    MediationSdk::script().loads.push_back({true, {}, SdkInfo("bn", "mintegral", 0.001)});
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("loaded mintegral"));
    EXPECT_EQ(unit->GetState(), BannerAdUnit::State::Ready);
    unit->ShowAd();
    ASSERT_TRUE(WaitFor("displayed mintegral"));
    // Display and payment arrive together, so the payment is already the last line when the wait
    // ends.
    EXPECT_EQ(events.back(), "paid 0.001000");
    auto ad = MediationSdk::ads().at(0);
    // Emitting runs the handlers at once, so no wait is needed. The line names the stored network
    // "mintegral", not "other".
    ad->expanded.emit(SdkInfo("bn", "other", 0));
    EXPECT_EQ(events.back(), "expanded mintegral");
    unit->HideAd();
    unit->Dispose();
    EXPECT_TRUE(ad->isDestroyed());
    EXPECT_EQ(ad->listenerCount(), 0u);
    // One create for two loads shows that the banner object is reused after a failure. The list
    // also pins that hiding comes before destruction and that no further load was made.
    EXPECT_EQ(MediationSdk::calls(), (std::vector<std::string>{"create(Banner,bn)", "load(Banner,bn)", "load(Banner,bn)",
                                                               "show(Banner,bn)", "hide(Banner,bn)", "destroy(Banner,bn)"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "paid async"), 0);
}

// The factory returns a usable empty unit and not a null pointer, so callers can treat an app-open
// row like the others.
TEST_F(LevelPlay, AnAppOpenRowGetsTheEmptyUnit) {
    AppOpenAdsManagerContext context;
    auto unit = AppOpenAdUnit::For(context, ads_testing::Row("ao", AdFormat::AppOpen, 1, Mediation::LevelPlay));
    EXPECT_NE(dynamic_cast<EmptyAppOpenAdUnit*>(unit.get()), nullptr);
}

}  // namespace
}  // namespace Larkspan::Ads
