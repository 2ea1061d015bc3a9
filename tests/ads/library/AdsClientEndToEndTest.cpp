/*
 * Runs a whole ads client through start, set-up, load and show, once for each of two mediations,
 * and watches what reaches the client's own notifications. Build makes one ad unit per format for
 * the chosen mediation and connects the handlers before anything starts. The handlers append lines
 * to a shared list under a mutex, and the tests step the app until a line or a state appears.
 * Mediation must have started before the formats are set up and loaded.
 */
#include "ads/admob/AdMobInstall.h"
#include "ads/levelplay/LevelPlayInstall.h"
#include "ads/library/AdsClient.h"

#include "engine/sdk/AdSdk.h"
#include "engine/sdk/MediationSdk.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// One ads client per mediation serving every format against the SDK stand-ins.
namespace Larkspan::Ads {
namespace {

using ads_testing::Row;

// The mutex guards the event list, so a handler may run on another thread while the test reads.
// The connections are declared last and so are destroyed first, before the list and the mutex that
// their handlers use.
class EndToEnd : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<engine::ScopedConnection> connections;

    // Both mediations are installed for each test. The one in use is decided by the argument to
    // Build.
    void SetUp() override {
        InstallAdMob();
        InstallLevelPlay();
    }
    // The mediation goes into the configuration and into each of the four rows, so that the
    // initializer and the ad units belong to the same SDK. The unit ids are short names for the
    // formats.
    std::shared_ptr<AdsClient> Build(Mediation mediation) {
        auto configs = AdFormatConfigs::Default();
        const std::string metadata = R"({"LoaderType":1})";
        std::vector<AdUnitConfig> rows;
        for (auto [id, format] : {std::pair{"rv", AdFormat::Rewarded}, std::pair{"int", AdFormat::Interstitial},
                                  std::pair{"bn", AdFormat::Banner}, std::pair{"ao", AdFormat::AppOpen}}) {
            AdUnitConfig row = Row(id, format, 1, mediation);
            row.Metadata = metadata;
            rows.push_back(row);
        }
        auto client = std::make_shared<AdsClient>(std::make_shared<SerializableAdsConfiguration>(mediation, "key"),
                                                  configs.RewardedVideoAdsManagerConfig, configs.InterstitialAdsManagerConfig,
                                                  configs.BannerAdsManagerConfig, configs.AppOpenAdsManagerConfig, rows,
                                                  [] { return std::string("us"); });
        // The handlers drop the ad record and note just the kind of event. A new expectation in a
        // test needs its own connection here, otherwise its wait runs to the step limit.
        connections.emplace_back(client->OnRewardedVideoAdRewarded().connect([this](const AdInfo&) { Note("rv rewarded"); }));
        connections.emplace_back(client->OnRewardedVideoAdClosed().connect([this](const AdInfo&) { Note("rv closed"); }));
        connections.emplace_back(client->OnRewardedVideoAdPaid().connect([this](const AdInfo&) { Note("rv paid"); }));
        connections.emplace_back(client->OnInterstitialAdClosed().connect([this](const AdInfo&) { Note("int closed"); }));
        connections.emplace_back(client->OnInterstitialAdPaid().connect([this](const AdInfo&) { Note("int paid"); }));
        connections.emplace_back(client->OnAppOpenAdPaid().connect([this](const AdInfo&) { Note("ao paid"); }));
        connections.emplace_back(client->OnBannerAdPaid().connect([this](const AdInfo&) { Note("bn paid"); }));
        return client;
    }
    void Note(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(line);
    }
    // std::mutex is not recursive, so this must not be called while the caller holds the lock.
    bool Saw(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(events.begin(), events.end(), line) != events.end();
    }
    // The condition is evaluated between app steps and may call Saw, which locks for itself, so no
    // lock is held here.
    bool Until(const std::function<bool()>& condition) { return test_support::stepUntil(app, condition, 100'000, 0.05); }
};

TEST_F(EndToEnd, TheFirstAdSdkServesEveryFormat) {
    auto client = Build(Mediation::AdMob);
    bool started = false;
    // The first SDK reports itself as "Google", not under the name of the enum value. The failure
    // callback is empty, so a failed start shows up as the assertion below running out of steps.
    client->InitializeMediation([&](const MediationInitializationSuccessResult& r) { started = r.Mediation == "Google"; },
                                [](const MediationInitializationFailedResult&) {});
    ASSERT_TRUE(Until([&] { return started; }));
    client->SetUpRewardedVideoAd();
    client->SetUpInterstitialAd();
    client->SetUpAppOpenAd();
    client->SetUpBannerAd();
    client->LoadRewardedVideoAd();
    client->LoadInterstitialAd();
    client->LoadAppOpenAd();
    client->LoadBannerAd();
    // The banner is left out of this wait, because its readiness is read from the unit's state
    // further down.
    ASSERT_TRUE(Until([&] { return client->IsRewardedVideoAdReady() && client->IsInterstitialAdReady() && client->IsAppOpenAdReady(); }));
    client->ShowRewardedVideoAd();
    ASSERT_TRUE(Until([&] { return Saw("rv closed"); }));
    // The reward and the payment are checked without waiting, so both must have arrived by the
    // time the ad closes.
    EXPECT_TRUE(Saw("rv rewarded"));
    EXPECT_TRUE(Saw("rv paid"));
    client->ShowInterstitialAd();
    ASSERT_TRUE(Until([&] { return Saw("int closed"); }));
    EXPECT_TRUE(Saw("int paid"));
    client->ShowAppOpenAd();
    ASSERT_TRUE(Until([&] { return Saw("ao paid"); }));
    // The unit must be Ready before ShowBanner. Showing is checked on the SDK's view directly, as
    // no display notification is connected.
    ASSERT_TRUE(Until([&] { return client->Banner().AdUnits().at(0)->GetState() == BannerAdUnit::State::Ready; }));
    client->ShowBanner();
    auto banner = engine::AdSdk::bannerViews().at(0);
    EXPECT_TRUE(banner->isVisible());
    // For this SDK, showing the banner does not count as a payment in the test. The paid event is
    // played by hand and must travel through the unit and the manager to the client.
    banner->playPaid(engine::AdSdk::AdValue{engine::AdSdk::AdValue::Precision::Precise, 100, "USD"});
    ASSERT_TRUE(Until([&] { return Saw("bn paid"); }));
    client->HideBanner();
    EXPECT_FALSE(banner->isVisible());
}

// Uses the same sequence of calls as the first test, including app-open set-up and load, which
// must do no harm although this mediation has nothing to serve them.
TEST_F(EndToEnd, TheSecondMediationSdkServesRewardedInterstitialAndBanner) {
    auto client = Build(Mediation::LevelPlay);
    bool started = false;
    client->InitializeMediation([&](const MediationInitializationSuccessResult& r) { started = r.Mediation == "LevelPlay"; },
                                [](const MediationInitializationFailedResult&) {});
    ASSERT_TRUE(Until([&] { return started; }));
    client->SetUpRewardedVideoAd();
    client->SetUpInterstitialAd();
    client->SetUpAppOpenAd();
    client->SetUpBannerAd();
    client->LoadRewardedVideoAd();
    client->LoadInterstitialAd();
    client->LoadAppOpenAd();
    client->LoadBannerAd();
    // App-open readiness is deliberately absent from the condition, since waiting for it would
    // never succeed.
    ASSERT_TRUE(Until([&] { return client->IsRewardedVideoAdReady() && client->IsInterstitialAdReady(); }));
    EXPECT_FALSE(client->IsAppOpenAdReady()) << "this SDK has no app-open ads";
    client->ShowRewardedVideoAd();
    ASSERT_TRUE(Until([&] { return Saw("rv closed"); }));
    EXPECT_TRUE(Saw("rv rewarded"));
    EXPECT_TRUE(Saw("rv paid"));
    client->ShowInterstitialAd();
    ASSERT_TRUE(Until([&] { return Saw("int closed"); }));
    ASSERT_TRUE(Until([&] { return client->Banner().AdUnits().at(0)->GetState() == BannerAdUnit::State::Ready; }));
    client->ShowBanner();
    // No payment is played by hand here: this SDK's units report it at display, so ShowBanner
    // alone must lead to the line.
    ASSERT_TRUE(Until([&] { return Saw("bn paid"); }));
    // Takes the newest ad object of the SDK as the banner's, which depends on the banner being set
    // up and loaded last above.
    EXPECT_TRUE(engine::MediationSdk::ads().back()->isShown());
}

}  // namespace
}  // namespace Larkspan::Ads
