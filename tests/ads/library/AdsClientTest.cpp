/*
 * Builds real AdsClient objects over a scripted SDK and checks what reaches the SDK and what comes
 * back. Unit rows go in through the constructor, the client turns the accepted ones into units
 * held by its managers, and the scripted mediation collects those units by format. Calls made on
 * the client or through the Ads facade leave entries in one shared journal, while the Sdk...
 * methods of a scripted unit play the network's answers in the other direction. Most tests
 * therefore follow the order build, set up, load, answer, show, and clear the journal between
 * phases so that each expectation covers one phase.
 */
#include "ads/library/AdsClient.h"

#include "ads/common/Geo.h"
#include "ads/library/Ads.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan::Ads {
namespace {

using ads_testing::Info;
using ads_testing::Row;

// Shared setup: a test app, a scripted SDK for the default mediation and a country that the built
// client reads. A test for another mediation makes its own ScriptedMediation, as the LevelPlay one
// does.
class Client : public ::testing::Test {
protected:
    // Members are constructed in this order and destroyed in reverse, so the app exists before the
    // scripted SDK and outlasts it.
    engine::testing::TestApp app;
    ads_testing::ScriptedMediation sdk;
    std::string country = "us";

    // Makes a client for one mediation from the given rows. It starts from the default format
    // configurations, whose loader is Parallel, so a load call reaches the units without further
    // setup.
    std::shared_ptr<AdsClient> Build(const std::vector<AdUnitConfig>& rows, Mediation mediation = Mediation::AdMob,
                                     bool granular = false) {
        // Default() hands out a shared constant object. Plain auto makes a copy here, so the edits
        // below stay within this one client.
        auto configs = AdFormatConfigs::Default();
        // The default has granular choice on. It is switched off for rewarded video unless a test
        // asks for it, while the interstitial and app-open configurations keep it on.
        configs.RewardedVideoAdsManagerConfig.GranularEnabled = granular;
        configs.BannerAdsManagerConfig.AdSourceRefreshRatesInSeconds = {{"admob", 30}};
        return std::make_shared<AdsClient>(std::make_shared<SerializableAdsConfiguration>(mediation, "sdk-key"),
                                           configs.RewardedVideoAdsManagerConfig, configs.InterstitialAdsManagerConfig,
                                           configs.BannerAdsManagerConfig, configs.AppOpenAdsManagerConfig, rows,
                                           [this] { return country; });
    }
    // Returns the ids in the order the manager holds its units, so comparing the result with a
    // list checks the sorting as well as the membership.
    static std::vector<std::string> Ids(const auto& units) {
        std::vector<std::string> ids;
        for (const auto& unit : units) ids.push_back(unit->Config().AdUnitId);
        return ids;
    }
};

// Rows are given as 3, 1, 2 and must come out as 1, 2, 3. The disabled row and the LevelPlay row
// both have priority 0, so either would appear at the front of the rewarded list if the filter let
// it through.
TEST_F(Client, BuildsOnlyEnabledRowsOfItsMediationSortedByPriority) {
    AdUnitConfig disabled = Row("off", AdFormat::Rewarded, 0);
    disabled.Enabled = false;
    // An enabled row can still belong to no format, in which case it must turn up in none of the
    // four lists checked below.
    AdUnitConfig noFormat = Row("nf", AdFormat::None);
    auto client = Build({Row("rv3", AdFormat::Rewarded, 3), Row("rv1", AdFormat::Rewarded, 1),
                         Row("rv2", AdFormat::Rewarded, 2), Row("lp", AdFormat::Rewarded, 0, Mediation::LevelPlay),
                         disabled, noFormat, Row("int", AdFormat::Interstitial, 5), Row("bnr", AdFormat::Banner, 1),
                         Row("ao", AdFormat::AppOpen, 1)});
    EXPECT_EQ(Ids(client->RewardedVideo().AdUnits()), (std::vector<std::string>{"rv1", "rv2", "rv3"}));
    EXPECT_EQ(Ids(client->Interstitial().AdUnits()), std::vector<std::string>{"int"});
    EXPECT_EQ(Ids(client->Banner().AdUnits()), std::vector<std::string>{"bnr"});
    EXPECT_EQ(Ids(client->AppOpen().AdUnits()), std::vector<std::string>{"ao"});
    EXPECT_EQ(sdk.rewarded.size(), 3u) << "the other mediation's and the disabled row are not built";
    EXPECT_TRUE(sdk.journal.empty()) << "nothing starts at construction";
}

// Row and client both say None here, so a filter that merely compared the two mediations would
// accept the row. None has to be refused as a value of its own.
TEST_F(Client, RowsWithoutMediationAreNeverBuiltEvenForAClientWithout) {
    auto client = Build({Row("none", AdFormat::Rewarded, 1, Mediation::None)}, Mediation::None);
    EXPECT_TRUE(client->RewardedVideo().AdUnits().empty());
    EXPECT_FALSE(client->IsRewardedVideoAdReady());
}

// With no unit to show, the show call still has to answer: the failure event is raised once,
// before ShowAppOpenAd returns, so a caller waiting for an outcome gets one.
TEST_F(Client, AFormatWithoutRowsIsNeverReadyAndItsShowFails) {
    auto client = Build({});
    int failures = 0;
    engine::ScopedConnection c = client->OnAppOpenAdDisplayFailed().connect([&](const AdDisplayError&) { ++failures; });
    EXPECT_FALSE(client->IsAppOpenAdReady());
    client->ShowAppOpenAd();
    EXPECT_EQ(failures, 1);
}

// An app-open row for LevelPlay still produces a unit, but an EmptyAppOpenAdUnit. The manager can
// go through set-up and load as usual, and the ad stays not ready.
TEST_F(Client, TheSecondMediationHasNoAppOpenAds) {
    ads_testing::ScriptedMediation second(Mediation::LevelPlay);
    auto client = Build({Row("ao", AdFormat::AppOpen, 1, Mediation::LevelPlay)}, Mediation::LevelPlay);
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it
    // is empty.
    ASSERT_EQ(client->AppOpen().AdUnits().size(), 1u);
    EXPECT_NE(dynamic_cast<EmptyAppOpenAdUnit*>(client->AppOpen().AdUnits()[0].get()), nullptr);
    client->SetUpAppOpenAd();
    client->LoadAppOpenAd();
    EXPECT_FALSE(client->IsAppOpenAdReady());
}

// Walks one unit of each format through its life by facade calls alone: initialize, set up, load,
// show, dispose. The journal is compared as a whole each time, so a missing, repeated or reordered
// SDK call fails the test.
TEST_F(Client, TheFacadesCallsReachTheManagersAndTheSdk) {
    auto client = Build({Row("rv", AdFormat::Rewarded), Row("int", AdFormat::Interstitial), Row("bnr", AdFormat::Banner),
                         Row("ao", AdFormat::AppOpen)});
    Ads::SetClient(client);
    std::vector<std::string> outcome;
    Ads::InitializeMediation([&](const MediationInitializationSuccessResult&) { outcome.push_back("ok"); },
                             [&](const MediationInitializationFailedResult&) { outcome.push_back("fail"); });
    // Starting the SDK does not finish the initialization. Neither callback runs until the
    // scripted initializer reports its result on the next line.
    EXPECT_EQ(sdk.journal, std::vector<std::string>{"StartInternal(sdk-key)"});
    sdk.initializer->Succeed();
    EXPECT_EQ(outcome, std::vector<std::string>{"ok"});

    sdk.journal.clear();
    Ads::SetUpRewardedVideoAd();
    Ads::SetUpInterstitialAd();
    Ads::SetUpBannerAd();
    Ads::SetUpAppOpenAd();
    Ads::LoadRewardedVideoAd();
    Ads::LoadInterstitialAd();
    Ads::LoadBannerAd();
    Ads::LoadAppOpenAd();
    EXPECT_EQ(sdk.journal, (std::vector<std::string>{"rv:SetUp", "int:SetUp", "bnr:SetUp", "ao:SetUpInternal",
                                                     "rv:LoadAdInternal", "int:LoadAdInternal", "bnr:LoadAdInternal",
                                                     "ao:LoadAdInternal"}));
    // The load calls above only asked for ads. Readiness comes from these answers, and the show
    // calls further down need it to get as far as the units.
    sdk.rewarded[0]->SdkLoads(Info("rv"));
    sdk.interstitials[0]->SdkLoads(Info("int"));
    sdk.appOpen[0]->SdkLoads(Info("ao"));
    sdk.banners[0]->SdkLoads(Info("bnr"));
    EXPECT_TRUE(Ads::IsRewardedVideoAdReady());
    EXPECT_TRUE(Ads::IsInterstitialAdReady());
    EXPECT_TRUE(Ads::IsAppOpenAdReady());
    sdk.journal.clear();
    Ads::ShowRewardedVideoAd();
    Ads::ShowInterstitialAd();
    Ads::ShowAppOpenAd();
    Ads::ShowBanner();
    Ads::HideBanner();
    Ads::SetConsent(true, "tcf");
    Ads::SetDoNotSell("true");
    EXPECT_EQ(sdk.journal, (std::vector<std::string>{"rv:ShowAdInternal", "int:ShowAdInternal", "ao:ShowAdInternal",
                                                     "bnr:ShowAdInternal", "bnr:HideAdInternal", "SetConsent(true,tcf)",
                                                     "SetDoNotSell(true)"}));
    sdk.journal.clear();
    Ads::DisposeRewardedVideoAd();
    Ads::DisposeInterstitialAd();
    Ads::DisposeBannerAd();
    Ads::DisposeAppOpenAd();
    EXPECT_EQ(sdk.journal, (std::vector<std::string>{"rv:Dispose", "int:Dispose", "bnr:DisposeInternal", "ao:Dispose"}));
    // Read after the banner was disposed. The facade must return the very value that the banner
    // manager holds.
    EXPECT_GT(Ads::FirstBannerLoadTime(), -1.0f);
    EXPECT_EQ(Ads::FirstBannerLoadTime(), client->Banner().FirstLoadTime());
}

// Connects a listener to each of eighteen facade events, then lets the units raise them. This
// shows that a subscription made through the facade hears what happens down in the managers'
// units.
TEST_F(Client, TheClientsEventsAreTheManagersEvents) {
    auto client = Build({Row("rv", AdFormat::Rewarded), Row("int", AdFormat::Interstitial), Row("bnr", AdFormat::Banner),
                         Row("ao", AdFormat::AppOpen)});
    Ads::SetClient(client);
    client->SetUpRewardedVideoAd();
    client->SetUpInterstitialAd();
    client->SetUpBannerAd();
    client->SetUpAppOpenAd();
    std::vector<std::string> heard;
    // Declared after the list of heard names, so it is destroyed first and the listeners are gone
    // before the list they write to.
    std::vector<engine::ScopedConnection> c;
    // Makes a listener that records a fixed name. The name is captured by value because the
    // parameter ends with the call to note, and the argument is generic because the events carry
    // different payload types.
    auto note = [&](std::string what) { return [&heard, what](const auto&) { heard.push_back(what); }; };
    c.emplace_back(Ads::OnRewardedVideoAdShowAttempt().connect(note("rv attempt")));
    c.emplace_back(Ads::OnRewardedVideoAdRewarded().connect(note("rv rewarded")));
    c.emplace_back(Ads::OnRewardedVideoAdPaid().connect(note("rv paid")));
    c.emplace_back(Ads::OnRewardedVideoAdPaidAsync().connect(note("rv paid async")));
    c.emplace_back(Ads::OnRewardedVideoAdClosed().connect(note("rv closed")));
    c.emplace_back(Ads::OnRewardedVideoAdDisplayFailed().connect(note("rv failed")));
    c.emplace_back(Ads::OnInterstitialAdShowAttempt().connect(note("int attempt")));
    c.emplace_back(Ads::OnInterstitialAdClosed().connect(note("int closed")));
    c.emplace_back(Ads::OnInterstitialAdDisplayFailed().connect(note("int failed")));
    c.emplace_back(Ads::OnInterstitialAdPaid().connect(note("int paid")));
    c.emplace_back(Ads::OnInterstitialAdPaidAsync().connect(note("int paid async")));
    c.emplace_back(Ads::OnBannerAdLoadFailed().connect(note("bnr failed")));
    c.emplace_back(Ads::OnBannerAdPaid().connect(note("bnr paid")));
    c.emplace_back(Ads::OnBannerAdPaidAsync().connect(note("bnr paid async")));
    c.emplace_back(Ads::OnAppOpenAdShowAttempt().connect(note("ao attempt")));
    c.emplace_back(Ads::OnAppOpenAdDisplayFailed().connect(note("ao failed")));
    c.emplace_back(Ads::OnAppOpenAdPaid().connect(note("ao paid")));
    c.emplace_back(Ads::OnAppOpenAdPaidAsync().connect(note("ao paid async")));
    auto& rv = *sdk.rewarded[0];
    rv.SdkLoads(Info("rv"));
    Ads::ShowRewardedVideoAd();
    rv.SdkPays(Info("rv"));
    rv.SdkPaysAsync(Info("rv"));
    rv.SdkRewards();
    rv.SdkCloses();
    rv.SdkFailsDisplay();
    auto& in = *sdk.interstitials[0];
    in.SdkLoads(Info("int"));
    Ads::ShowInterstitialAd();
    in.SdkPays(Info("int"));
    in.SdkPaysAsync(Info("int"));
    in.SdkCloses();
    in.SdkFailsDisplay();
    auto& bnr = *sdk.banners[0];
    bnr.SdkFailsLoad();
    bnr.SdkPays(Info("bnr"));
    bnr.SdkPaysAsync(Info("bnr"));
    auto& ao = *sdk.appOpen[0];
    ao.SdkLoads(Info("ao"));
    Ads::ShowAppOpenAd();
    ao.SdkPays(Info("ao"));
    ao.SdkPaysAsync(Info("ao"));
    ao.SdkCloses();  // not reachable through the client
    ao.SdkFailsDisplay();
    // Each of the eighteen listeners is heard once, in the order of the unit calls and not of the
    // subscriptions: "rv rewarded" was connected second but comes fourth, after both paid events.
    // The app-open close adds no entry.
    EXPECT_EQ(heard, (std::vector<std::string>{"rv attempt", "rv paid", "rv paid async", "rv rewarded", "rv closed", "rv failed",
                                               "int attempt", "int paid", "int paid async", "int closed", "int failed",
                                               "bnr failed", "bnr paid", "bnr paid async", "ao attempt", "ao paid",
                                               "ao paid async", "ao failed"}));
}

// Unit a has the better priority, 1 against 2, but b loaded with 0.04 against 0.01. With granular
// choice on, the loaded value decides and b is shown.
TEST_F(Client, GranularChoiceFollowsTheConfiguration) {
    auto client = Build({Row("a", AdFormat::Rewarded, 1), Row("b", AdFormat::Rewarded, 2)}, Mediation::AdMob, true);
    client->SetUpRewardedVideoAd();
    sdk.rewarded[0]->SdkLoads(Info("a", 0.01));
    sdk.rewarded[1]->SdkLoads(Info("b", 0.04));
    // Drops the set-up and load entries, so that the expectation sees the show call alone.
    sdk.journal.clear();
    client->ShowRewardedVideoAd();
    EXPECT_EQ(sdk.journal, std::vector<std::string>{"b:ShowAdInternal"});
}

// The country source is shared by all clients, and constructing a client replaces its getter. The
// first client is still alive when "us" gives way to the second client's country, which also comes
// back in lower case: "JP" is read as "jp".
TEST_F(Client, EachClientPointsTheCountrySourceAtItsGetter) {
    auto first = Build({});
    EXPECT_EQ(Geo::Country(), "us");
    auto second = std::make_shared<AdsClient>(std::make_shared<SerializableAdsConfiguration>(Mediation::AdMob, ""),
                                              RewardedVideoAdsManagerConfig{}, InterstitialAdsManagerConfig{},
                                              BannerAdsManagerConfig{}, AppOpenAdsManagerConfig{},
                                              std::vector<AdUnitConfig>{}, [] { return std::string("JP"); });
    EXPECT_EQ(Geo::Country(), "jp") << "the units of both clients read the second getter";
}

// Default-constructed manager configurations have the loader None. Set-up still reaches the unit,
// but the load request ends in the manager and leaves no second journal entry.
TEST_F(Client, APlainConfigurationLoadsNothing) {
    auto client = std::make_shared<AdsClient>(std::make_shared<SerializableAdsConfiguration>(Mediation::AdMob, ""),
                                              RewardedVideoAdsManagerConfig{}, InterstitialAdsManagerConfig{},
                                              BannerAdsManagerConfig{}, AppOpenAdsManagerConfig{},
                                              std::vector<AdUnitConfig>{Row("rv", AdFormat::Rewarded)},
                                              [] { return std::string(); });
    client->SetUpRewardedVideoAd();
    client->LoadRewardedVideoAd();
    EXPECT_EQ(sdk.journal, std::vector<std::string>{"rv:SetUp"}) << "loader None";
}

}  // namespace
}  // namespace Larkspan::Ads
