/*
 * Runs one set of tests over the three full-screen managers with scripted units in place of the
 * SDK. A test builds units and a manager, lets the units load, pay, close or fail by hand, and
 * reads the effect from the journal, the relayed events or the unit states. The manager picks the
 * unit to show, either by revenue or as the first ready one, while its loader decides which units
 * are asked to load. Events reach the manager's listeners only after SetUp, which Build leaves to
 * each test.
 */
#include "ads/formats/AppOpenAdsManager.h"
#include "ads/formats/InterstitialAdsManager.h"
#include "ads/formats/RewardedVideoAdsManager.h"

#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

// The rewarded-video, interstitial and app-open managers behave alike; each test runs for all.
namespace Larkspan::Ads {
namespace {

using ads_testing::Info;
using ads_testing::Journal;

// Maps a manager to its unit, config and format. The general template has no body, so adding a
// manager to the type list without a specialization does not compile.
template <class Manager>
struct Kind;
template <>
struct Kind<RewardedVideoAdsManager> {
    using Unit = ads_testing::ScriptedRewardedVideoAdUnit;
    using Config = RewardedVideoAdsManagerConfig;
    static constexpr AdFormat format = AdFormat::Rewarded;
    static constexpr const char* setUp = "SetUp";
};
template <>
struct Kind<InterstitialAdsManager> {
    using Unit = ads_testing::ScriptedInterstitialAdUnit;
    using Config = InterstitialAdsManagerConfig;
    static constexpr AdFormat format = AdFormat::Interstitial;
    static constexpr const char* setUp = "SetUp";
};
template <>
struct Kind<AppOpenAdsManager> {
    using Unit = ads_testing::ScriptedAppOpenAdUnit;
    using Config = AppOpenAdsManagerConfig;
    static constexpr AdFormat format = AdFormat::AppOpen;
    // The journal line an app-open unit writes when it is set up differs from that of the other
    // two kinds.
    static constexpr const char* setUp = "SetUpInternal";
};

template <class Manager>
class FullScreenManager : public ::testing::Test {
protected:
    using Unit = typename Kind<Manager>::Unit;
    // First member, so it outlives the manager and units declared below.
    engine::testing::TestApp app;
    typename Manager::Context context;
    Journal journal;
    std::vector<std::shared_ptr<Unit>> units;
    std::unique_ptr<Manager> manager;

    // Units named u1, u2, ... in priority order.
    void Build(int count, bool granular, AdUnitsLoaderType loader = AdUnitsLoaderType::Parallel,
               std::vector<std::string> unreliable = {}) {
        typename Kind<Manager>::Config config;
        config.GranularEnabled = granular;
        config.AdUnitsLoaderType = loader;
        config.UnreliableECPMNetworks = std::move(unreliable);
        typename Manager::Units list;
        for (int i = 1; i <= count; ++i) {
            // The index serves as name and priority, and the unit is kept here as well as in the
            // manager's list so that tests can drive it.
            units.push_back(std::make_shared<Unit>(context, ads_testing::Row("u" + std::to_string(i), Kind<Manager>::format, i),
                                                   journal));
            list.push_back(units.back());
        }
        // No SetUp here, so the journal is still empty and nothing is relayed yet.
        manager = std::make_unique<Manager>(context, config, list);
    }
    // Names of the units put on screen, in order: "u2:ShowAdInternal" becomes "u2", and other
    // lines are skipped.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (const auto& line : journal)
            if (line.ends_with(":ShowAdInternal")) shown.push_back(line.substr(0, line.find(':')));
        return shown;
    }
};

using Managers = ::testing::Types<RewardedVideoAdsManager, InterstitialAdsManager, AppOpenAdsManager>;
// Instantiates every test once per manager. As the fixture is then a dependent base class, its
// members have to be reached through this->.
TYPED_TEST_SUITE(FullScreenManager, Managers);

TYPED_TEST(FullScreenManager, GranularChoiceShowsTheHighestRevenueWhateverThePriority) {
    this->Build(2, true);
    this->units[0]->SdkLoads(Info("u1", 0.02));
    this->units[1]->SdkLoads(Info("u2", 0.05));
    EXPECT_TRUE(this->manager->IsGranular());
    this->manager->ShowAd();
    // 0.05 beats 0.02 although u1 comes first in the list.
    EXPECT_EQ(this->Shown(), std::vector<std::string>{"u2"});
}

TYPED_TEST(FullScreenManager, EqualRevenuesGoToTheLowerPriority) {
    this->Build(3, true);
    this->units[1]->SdkLoads(Info("u2", 0.05));
    this->units[2]->SdkLoads(Info("u3", 0.05));
    // On a tie the unit earlier in the list stays the choice, here priority 2 over 3.
    EXPECT_EQ(this->manager->GetHighestRevenueAdUnit(), this->units[1]);
}

TYPED_TEST(FullScreenManager, WithoutGranularChoiceTheFirstReadyUnitShows) {
    this->Build(3, false);
    this->units[1]->SdkLoads(Info("u2", 0.01));
    this->units[2]->SdkLoads(Info("u3", 0.9));
    this->manager->ShowAd();
    // u1 has not loaded and is passed over; u2 is taken at 0.01 without looking at the 0.9 of u3.
    EXPECT_EQ(this->Shown(), std::vector<std::string>{"u2"});
}

TYPED_TEST(FullScreenManager, TheUnreliableNetworkListNeverSwitchesGranularChoiceOffByItself) {
    for (auto list : {std::vector<std::string>{}, std::vector<std::string>{"none", "pangle"},
                      std::vector<std::string>{"pangle"}}) {
        // Build appends to this list, so units of the previous round have to go first; the manager
        // is simply replaced.
        this->units.clear();
        this->Build(1, true, AdUnitsLoaderType::Parallel, list);
        EXPECT_TRUE(this->manager->IsGranular());
    }
    this->units.clear();
    this->Build(1, false, AdUnitsLoaderType::Parallel, {"none"});
    EXPECT_FALSE(this->manager->IsGranular());
}

// IsAdReady is not a plain query. It asks the units in turn, and a unit that finds the SDK holding
// an ad moves to Ready, so units behind the first ready one keep their old state.
TYPED_TEST(FullScreenManager, ReadinessStopsAtTheFirstReadyUnit) {
    this->Build(3, false);
    EXPECT_FALSE(this->manager->IsAdReady());
    // Set directly, without a load event, so only being asked can reveal the ad.
    this->units[0]->sdkHoldsAd = true;
    this->units[1]->sdkHoldsAd = true;
    EXPECT_TRUE(this->manager->IsAdReady());
    EXPECT_EQ(this->units[0]->GetState(), FullScreenAdUnit::State::Ready) << "asking made it Ready";
    EXPECT_EQ(this->units[1]->GetState(), FullScreenAdUnit::State::Idle) << "not asked";
}

TYPED_TEST(FullScreenManager, NoReadyUnitRaisesTheDisplayFailureAndTouchesNothing) {
    this->Build(2, true);
    this->manager->ShowAd();  // no listener: nothing at all
    std::vector<AdDisplayError> failures;
    int attempts = 0;
    engine::ScopedConnection a = this->manager->OnAdDisplayFailed().connect([&](const AdDisplayError& e) { failures.push_back(e); });
    engine::ScopedConnection b = this->manager->OnAdShowAttempt().connect([&](const AdInfo&) { ++attempts; });
    this->manager->SetUp();
    // Removes the lines written by SetUp, so that any line left at the end would come from ShowAd.
    this->journal.clear();
    this->manager->ShowAd();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Error.Message,
              "Passed the initial IsReady() check but no ads units were suddenly ready when we were about to show one.");
    EXPECT_EQ(failures[0].Error.Code, 0);
    // No unit was picked, so the error and the ad info carry no unit or network.
    EXPECT_EQ(failures[0].Error.AdUnitId, "");
    EXPECT_EQ(failures[0].Error.AdNetwork, "");
    EXPECT_EQ(failures[0].Info.AdUnitId, "");
    // The attempt event belongs to a chosen unit and is not raised on this path.
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(this->journal.empty()) << "no unit touched, no load started";
}

// With no units at all, set-up and loading pass quietly and the failure comes from the manager
// itself.
TYPED_TEST(FullScreenManager, AnEmptyListIsNeverReadyAndItsShowFails) {
    this->Build(0, true);
    int failures = 0;
    engine::ScopedConnection a = this->manager->OnAdDisplayFailed().connect([&](const AdDisplayError&) { ++failures; });
    this->manager->SetUp();
    this->manager->LoadAd();
    EXPECT_FALSE(this->manager->IsAdReady());
    this->manager->ShowAd();
    EXPECT_EQ(failures, 1);
}

TYPED_TEST(FullScreenManager, SetUpSetsUpEachUnitAndRelaysItsEvents) {
    this->Build(2, false);
    std::vector<std::string> heard;
    engine::ScopedConnection a = this->manager->OnAdShowAttempt().connect([&](const AdInfo& i) { heard.push_back("attempt " + i.AdUnitId); });
    engine::ScopedConnection b = this->manager->OnAdClosed().connect([&](const AdInfo& i) { heard.push_back("closed " + i.AdUnitId); });
    engine::ScopedConnection c = this->manager->OnAdPaid().connect([&](const AdInfo& i) { heard.push_back("paid " + i.AdUnitId); });
    engine::ScopedConnection d = this->manager->OnAdLoaded().connect([&](const AdInfo& i) { heard.push_back("loaded " + i.AdUnitId); });
    engine::ScopedConnection e = this->manager->OnAdLoadFailed().connect([&](const AdError& x) { heard.push_back("failed " + x.AdUnitId); });
    engine::ScopedConnection f = this->manager->OnAdDisposed().connect([&] { heard.push_back("disposed"); });
    // Connects the units' events to the manager's own, so it has to run before the units raise
    // anything the listeners should hear.
    this->manager->SetUp();
    const std::string setUp = Kind<TypeParam>::setUp;
    EXPECT_EQ(this->journal, (Journal{"u1:" + setUp, "u2:" + setUp}));
    this->units[1]->SdkFailsLoad();
    this->units[0]->SdkLoads(Info("u1"));
    this->manager->ShowAd();
    this->units[0]->SdkPays(Info("u1", 0.1));
    this->units[0]->SdkCloses();
    this->units[0]->Dispose();
    // The order follows the calls above: the attempt is raised by ShowAd itself, the other entries
    // by the units.
    EXPECT_EQ(heard, (std::vector<std::string>{"failed u2", "loaded u1", "attempt u1", "paid u1", "closed u1", "disposed"}));
}

// Set-up is not guarded against repetition. Each call adds another set of relays, so one payment
// is heard twice; callers that want single events call it once.
TYPED_TEST(FullScreenManager, ASecondSetUpRelaysEverythingTwice) {
    this->Build(1, false);
    int paid = 0;
    engine::ScopedConnection a = this->manager->OnAdPaid().connect([&](const AdInfo&) { ++paid; });
    this->manager->SetUp();
    this->manager->SetUp();
    EXPECT_EQ(this->journal.size(), 2u);
    this->units[0]->SdkPays(Info("u1"));
    EXPECT_EQ(paid, 2);
}

TYPED_TEST(FullScreenManager, SequentialLoadingMovesOnWithEachDisposal) {
    this->Build(3, false, AdUnitsLoaderType::Sequential);
    this->manager->SetUp();
    this->journal.clear();
    this->manager->LoadAd();
    EXPECT_EQ(this->journal, Journal{"u1:LoadAdInternal"});
    // A disposal refreshes the loader, which takes u2 from the queue and leaves u3.
    this->units[0]->Dispose();
    EXPECT_EQ(this->journal.back(), "u2:LoadAdInternal");
    this->journal.clear();
    // Disposing every unit moves the queue on by one each time.
    this->manager->DisposeAd();
    // Disposing u1 takes the last queued unit, u3, in the middle of the loop. The queue is then
    // empty, so the disposals of u2 and u3 start no load.
    EXPECT_EQ(this->journal, (Journal{"u1:Dispose", "u3:LoadAdInternal", "u2:Dispose", "u3:Dispose"}));
}

TYPED_TEST(FullScreenManager, ParallelLoadingAsksEveryUnit) {
    this->Build(3, false, AdUnitsLoaderType::Parallel);
    // Loading does not depend on SetUp: the journal holds the load lines alone.
    this->manager->LoadAd();
    EXPECT_EQ(this->journal, (Journal{"u1:LoadAdInternal", "u2:LoadAdInternal", "u3:LoadAdInternal"}));
}

// OnAdPaidAsync is not passed on to the main thread and no frame is stepped here. A listener runs
// on the thread that raised the event, so it must not touch state that belongs to the main thread.
TYPED_TEST(FullScreenManager, APaidImpressionOnTheSdkThreadIsRelayedOnThatThread) {
    this->Build(1, false);
    this->manager->SetUp();
    std::thread::id heardOn;
    engine::ScopedConnection a = this->manager->OnAdPaidAsync().connect([&](const AdInfo&) { heardOn = std::this_thread::get_id(); });
    std::thread::id sdkThread;
    std::thread sdk([&] {
        sdkThread = std::this_thread::get_id();
        this->units[0]->SdkPaysAsync(Info("u1", 0.2));
    });
    // Both ids are written on the SDK thread, and the join makes them ready to read here.
    sdk.join();
    EXPECT_EQ(heardOn, sdkThread);
}

}  // namespace
}  // namespace Larkspan::Ads
