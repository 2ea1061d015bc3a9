/*
 * Runs the shared life cycle of full-screen ad units once per format, then the rules in which the
 * formats differ. A test asks a scripted unit to load or show, plays the SDK's callbacks by hand,
 * and steps the app's frames so that delays, retries and country checks can run. The results are
 * read from the unit's state, its signals and a journal of internal calls. Time matters
 * throughout: back-off delays follow game time, whereas fill and wait times are compared with the
 * real-time clock.
 */
#include "ads/units/FullScreenAdUnit.h"

#include "ads/common/Geo.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The behaviour the rewarded-video, interstitial and app-open units share, run for each of them,
// and then what differs between them.
namespace Larkspan::Ads {
namespace {

using ads_testing::Info;
using ads_testing::Journal;
using State = FullScreenAdUnit::State;

// Maps a scripted unit type to the manager context and ad format it needs, so the typed fixture
// can build any of them with the same code. A new unit type in the suite needs its own
// specialization.
template <class Unit>
struct Kind;
template <>
struct Kind<ads_testing::ScriptedRewardedVideoAdUnit> {
    using Context = RewardedVideoAdsManagerContext;
    static constexpr AdFormat format = AdFormat::Rewarded;
};
template <>
struct Kind<ads_testing::ScriptedInterstitialAdUnit> {
    using Context = InterstitialAdsManagerContext;
    static constexpr AdFormat format = AdFormat::Interstitial;
};
template <>
struct Kind<ads_testing::ScriptedAppOpenAdUnit> {
    using Context = AppOpenAdsManagerContext;
    static constexpr AdFormat format = AdFormat::AppOpen;
};

// Frames of a quarter second: the back-off delays are whole seconds.
constexpr double kStep = 0.25;

// The order of the members matters: the unit is built last because its initializer calls Make,
// which uses the context and the journal. They are also destroyed after it.
template <class Unit>
class FullScreenUnit : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    typename Kind<Unit>::Context context;
    Journal journal;
    std::shared_ptr<Unit> unit = Make();

    // The default id "u1" is the one Loads counts. A second unit made under that id adds to the
    // same count, which the country tests use while the fixture's own unit stays idle.
    std::shared_ptr<Unit> Make(AdUnitConfig row = ads_testing::Row("u1", Kind<Unit>::format)) {
        return std::make_shared<Unit>(context, std::move(row), journal);
    }
    int Loads() const { return static_cast<int>(std::count(journal.begin(), journal.end(), "u1:LoadAdInternal")); }
    // Seconds of game time until the SDK is asked to load again (bounded in frames).
    double SecondsUntilNextLoad(int maxFrames = 400) {
        // Counts from the present total, so call it after the failure and before the retry. The
        // default 400 frames make 100 s, beyond the longest back-off of 64 s, and -1 means that no
        // load came.
        const int before = Loads();
        const double start = engine::Time::time();
        app.runUntil([&] { return Loads() > before; }, maxFrames, kStep);
        return Loads() > before ? engine::Time::time() - start : -1;
    }
    float Now() const { return static_cast<float>(engine::Time::realtimeSinceStartup()); }
};

using Units = ::testing::Types<ads_testing::ScriptedRewardedVideoAdUnit, ads_testing::ScriptedInterstitialAdUnit,
                               ads_testing::ScriptedAppOpenAdUnit>;
TYPED_TEST_SUITE(FullScreenUnit, Units);

TYPED_TEST(FullScreenUnit, ALoadWithoutDelayReachesTheSdkBeforeLoadAdReturns) {
    EXPECT_EQ(this->unit->GetState(), State::Idle);
    this->unit->LoadAd();
    EXPECT_EQ(this->Loads(), 1);
    EXPECT_EQ(this->unit->GetState(), State::Loading);
    // The state is already Loading here, and that does not hold the second request back.
    this->unit->LoadAd();
    EXPECT_EQ(this->Loads(), 2) << "two requests without delay both reach the SDK";
}

TYPED_TEST(FullScreenUnit, ALaterDelayedRequestReplacesTheWaitingOne) {
    // The first request would be due at 2 s, the second at 3 s. Nothing has loaded at 2.5 s, so
    // the first was dropped, and the next four frames reach the second.
    this->unit->LoadAd(2);
    this->app.runFrames(4, kStep);  // 1 s
    this->unit->LoadAd(2);
    this->app.runFrames(6, kStep);  // 2.5 s after the first, 1.5 s after the second
    EXPECT_EQ(this->Loads(), 0);
    EXPECT_TRUE(this->app.runUntil([&] { return this->Loads() > 0; }, 4, kStep));
    // Another 5 s pass so that a leftover of the first request would still be caught.
    this->app.runFrames(20, kStep);
    EXPECT_EQ(this->Loads(), 1) << "only the second request reached the SDK";
}

TYPED_TEST(FullScreenUnit, ADelayIsGameTimeAndWaitsWhileTheGameIsPaused) {
    // At time scale 0 the 40 frames add no game time, so even a delay of 1 s does not run out
    // until the scale is 1 again.
    engine::Time::setTimeScale(0);
    this->unit->LoadAd(1);
    this->app.runFrames(40, kStep);
    EXPECT_EQ(this->Loads(), 0);
    engine::Time::setTimeScale(1);
    EXPECT_TRUE(this->app.runUntil([&] { return this->Loads() > 0; }, 8, kStep));
}

TYPED_TEST(FullScreenUnit, FailedLoadsRetryAfterTheBackoffWhichASuccessResets) {
    this->unit->LoadAd();
    std::vector<double> waits;
    for (int i = 0; i < 7; ++i) {
        // Each failure answers the load that the previous wait ended with, so the failures count
        // as consecutive. The wait starts at 4 s, doubles per failure and stays at 64 s from the
        // fifth on.
        this->unit->SdkFailsLoad();
        EXPECT_EQ(this->unit->GetState(), State::Idle);
        waits.push_back(this->SecondsUntilNextLoad());
    }
    const std::vector<double> expected{4, 8, 16, 32, 64, 64, 64};
    ASSERT_EQ(waits.size(), expected.size());
    // The load is noticed on a frame boundary, so a wait may be off by one frame of 0.25 s. The
    // small extra absorbs rounding.
    for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], kStep + 1e-6) << i;
    // Without the reset by this success, the next failure would wait 64 s again instead of 4 s.
    this->unit->SdkLoads(Info("u1"));
    this->unit->SdkFailsLoad();
    EXPECT_NEAR(this->SecondsUntilNextLoad(), 4, kStep + 1e-6);
}

TYPED_TEST(FullScreenUnit, AFailureReportedInsideTheLoadCallStillRetries) {
    int failures = 0;
    // The hook reports the failure while the unit is still inside its own load call. The retry
    // scheduled there must survive the rest of LoadAd. Only the first load fails, so the retry can
    // go through.
    this->unit->onLoad = [&] {
        if (failures++ == 0) this->unit->SdkFailsLoad();
    };
    this->unit->LoadAd();
    EXPECT_EQ(this->Loads(), 1);
    EXPECT_NEAR(this->SecondsUntilNextLoad(), 4, kStep + 1e-6);
}

TYPED_TEST(FullScreenUnit, ALoadedAdMakesTheUnitReadyWithoutAskingTheSdkAgain) {
    std::vector<std::string> loaded;
    engine::ScopedConnection c = this->unit->OnAdLoaded().connect([&](const AdInfo& info) { loaded.push_back(info.AdUnitId); });
    this->unit->LoadAd();
    EXPECT_FALSE(this->unit->IsReady());
    this->unit->SdkLoads(Info("u1", 0.03));
    EXPECT_EQ(loaded, std::vector<std::string>{"u1"});
    EXPECT_EQ(this->unit->GetState(), State::Ready);
    EXPECT_DOUBLE_EQ(this->unit->Revenue(), 0.03);
    // The SDK now denies holding an ad, which shows that a unit already in Ready does not ask it
    // again.
    this->unit->sdkHoldsAd = false;
    EXPECT_TRUE(this->unit->IsReady()) << "Ready answers without the SDK";
}

TYPED_TEST(FullScreenUnit, TheSdkHoldingAnAdMakesTheUnitReadyWhenAsked) {
    this->unit->LoadAd();
    this->unit->sdkHoldsAd = true;
    // Asking is what changes the state: the unit is still Loading, finds that the SDK holds an ad,
    // and moves to Ready without a load report. That is why no ad record exists and the revenue is
    // 0.
    EXPECT_TRUE(this->unit->IsReady());
    EXPECT_EQ(this->unit->GetState(), State::Ready);
    EXPECT_EQ(this->unit->Revenue(), 0) << "no record: the empty one";
}

TYPED_TEST(FullScreenUnit, AShowAttemptReportsTheFillTimeAndTheClockMinusIt) {
    // Moves the clock well away from its start, so that the fill time and the clock reading cannot
    // be mistaken for each other.
    this->app.runFrames(40, kStep);  // 10 s
    this->unit->LoadAd();
    const float requested = this->Now();
    this->app.runFrames(6, kStep);  // 1.5 s
    this->unit->SdkLoads(Info("u1"));
    const float loaded = this->Now();
    this->app.runFrames(34, kStep);
    std::vector<AdInfo> attempts;
    engine::ScopedConnection c = this->unit->OnAdShowAttempt().connect([&](const AdInfo& info) { attempts.push_back(info); });
    this->unit->ShowAd();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_FLOAT_EQ(attempts[0].FillTime, loaded - requested);
    EXPECT_NEAR(attempts[0].FillTime, 1.5f, 1e-4);
    // The wait time is the whole clock reading less the fill time, not the time since the ad
    // loaded. Counting from zero, the show comes at 10 + 1.5 + 8.5 = 20 s, which gives 18.5, while
    // the ad itself has been ready for 8.5 s.
    EXPECT_FLOAT_EQ(attempts[0].WaitTime, this->Now() - attempts[0].FillTime);
    // The times are written into the record the unit holds.
    EXPECT_FLOAT_EQ(this->unit->Record().FillTime, attempts[0].FillTime);
    EXPECT_EQ(this->unit->GetState(), State::Showing);
    EXPECT_EQ(this->journal.back(), "u1:ShowAdInternal");
}

TYPED_TEST(FullScreenUnit, ACloseWithABufferedAdStaysReadyAndReportsNoFillTimeNext) {
    this->unit->LoadAd();
    this->app.runFrames(4, kStep);
    this->unit->SdkLoads(Info("u1"));
    this->unit->ShowAd();
    this->unit->SdkDisplays();
    EXPECT_EQ(this->unit->GetState(), State::Showing);
    // Set before the close, because the close handler asks the SDK whether another ad is left and
    // picks Ready or a reload by the answer.
    this->unit->sdkHoldsAd = true;
    this->unit->SdkCloses();
    EXPECT_EQ(this->unit->GetState(), State::Ready);
    EXPECT_EQ(this->Loads(), 1) << "no new load";
    std::vector<float> fills;
    engine::ScopedConnection c = this->unit->OnAdShowAttempt().connect([&](const AdInfo& info) { fills.push_back(info.FillTime); });
    this->unit->ShowAd();
    // The buffered ad had no load request of its own, so its fill time is 0 and not the 1 s
    // measured for the first ad.
    EXPECT_EQ(fills, std::vector<float>{0});
}

TYPED_TEST(FullScreenUnit, ACloseWithNoAdLeftReloadsAtOnceThenTellsTheListenersThenDestroys) {
    this->unit->LoadAd();
    this->unit->SdkLoads(Info("u1", 0.5));
    this->unit->ShowAd();
    engine::ScopedConnection c = this->unit->OnAdClosed().connect([&](const AdInfo& info) {
        this->journal.push_back("closed:" + info.AdUnitId);
    });
    // Drops the entries of the first load and show, so the comparison below holds just what the
    // close causes.
    this->journal.clear();
    this->unit->SdkCloses();
    // The listener still receives the closed ad's info although the reload has already been
    // requested. The ad is destroyed last, after the listeners have run.
    EXPECT_EQ(this->journal, (Journal{"u1:LoadAdInternal", "closed:u1", "u1:Destroy"}));
    EXPECT_EQ(this->unit->GetState(), State::Loading);
    EXPECT_EQ(this->unit->Revenue(), 0) << "the shown ad's record is dropped";
}

TYPED_TEST(FullScreenUnit, ARefusedCountryDisablesAndDisposes) {
    Geo::GeoGetter = [] { return std::string("fr"); };
    AdUnitConfig row = ads_testing::Row("u1", Kind<TypeParam>::format);
    row.GeoCheckBehaviour = GeoCheckBehaviour::GeoHardDependent;
    row.EnabledGeos = "us";
    // A second unit is needed because the gate settings are part of the row passed at
    // construction.
    auto gated = this->Make(row);
    int disposed = 0;
    engine::ScopedConnection c = gated->OnAdDisposed().connect([&] { ++disposed; });
    gated->LoadAd();
    EXPECT_EQ(gated->GetState(), State::Disabled);
    EXPECT_EQ(disposed, 1);
    // The disposal is the sole entry: the country is checked before the request gets to the SDK.
    EXPECT_EQ(this->journal, Journal{"u1:Dispose"});
}

TYPED_TEST(FullScreenUnit, AHardDependentUnitAskedBeforeTheCountryIsDisabledForGood) {
    std::string country;
    Geo::GeoGetter = [&] { return country; };
    AdUnitConfig row = ads_testing::Row("u1", Kind<TypeParam>::format);
    row.GeoCheckBehaviour = GeoCheckBehaviour::GeoHardDependent;
    row.EnabledGeos = "us";
    auto gated = this->Make(row);
    // A hard gate is decided at this call, and a country not yet known counts as refused. The
    // decision is final, so the permitted country that arrives later starts no load.
    gated->LoadAd();
    EXPECT_EQ(gated->GetState(), State::Disabled);
    country = "us";
    this->app.runFrames(10, kStep);
    EXPECT_EQ(this->Loads(), 0);
}

TYPED_TEST(FullScreenUnit, ASoftDependentUnitLoadsAndIsDisposedAFrameAfterARefusedCountryArrives) {
    std::string country;
    Geo::GeoGetter = [&] { return country; };
    AdUnitConfig row = ads_testing::Row("u1", Kind<TypeParam>::format);
    row.GeoCheckBehaviour = GeoCheckBehaviour::GeoSoftDependent;
    row.EnabledGeos = "us";
    // Up to 2 s are spent waiting for the country. It arrives after three frames, at 0.75 s, and
    // is therefore still acted on.
    row.GeoFetchWaitTimeout = 2;
    auto gated = this->Make(row);
    gated->LoadAd();
    EXPECT_EQ(this->Loads(), 1) << "the load goes on meanwhile";
    gated->SdkLoads(Info("u1"));
    this->app.runFrames(3, kStep);
    country = "fr";
    // This frame notices the country, and the disposal follows in the next one. Code that reads
    // the state in between still sees Ready.
    this->app.step(kStep);
    EXPECT_EQ(gated->GetState(), State::Ready) << "one more frame first";
    this->app.step(kStep);
    EXPECT_EQ(gated->GetState(), State::Disabled);
    EXPECT_EQ(this->journal.back(), "u1:Dispose");
}

TYPED_TEST(FullScreenUnit, ASoftDependentUnitKeepsRunningWhenTheCountryComesTooLate) {
    std::string country;
    Geo::GeoGetter = [&] { return country; };
    AdUnitConfig row = ads_testing::Row("u1", Kind<TypeParam>::format);
    row.GeoCheckBehaviour = GeoCheckBehaviour::GeoSoftDependent;
    row.EnabledGeos = "us";
    // The wait ends after 1 s, but the country is set after 3 s. By then nobody looks at it any
    // more, so the refused country leaves the ready ad alone.
    row.GeoFetchWaitTimeout = 1;
    auto gated = this->Make(row);
    gated->LoadAd();
    gated->SdkLoads(Info("u1"));
    this->app.runFrames(12, kStep);  // 3 s
    country = "fr";
    this->app.runFrames(4, kStep);
    EXPECT_EQ(gated->GetState(), State::Ready);
}

TYPED_TEST(FullScreenUnit, ALoadWaitsWhileTheManagerShowsAnAd) {
    // The unit reads the flag from the shared context on each frame, so a request without delay is
    // held back too, and goes out in the first frame after the flag is cleared.
    this->context.IsShowingAnAd = true;
    this->unit->LoadAd();
    this->app.runFrames(5, kStep);
    EXPECT_EQ(this->Loads(), 0);
    this->context.IsShowingAnAd = false;
    this->app.step(kStep);
    EXPECT_EQ(this->Loads(), 1);
}

TYPED_TEST(FullScreenUnit, DisplayedAndDisposedSetTheStateAndTellTheListeners) {
    int displayed = 0, disposed = 0;
    engine::ScopedConnection a = this->unit->OnAdDisplayed().connect([&](const AdInfo&) { ++displayed; });
    engine::ScopedConnection b = this->unit->OnAdDisposed().connect([&] { ++disposed; });
    // No load or show came before: the SDK's display report alone is enough to set Showing.
    this->unit->SdkDisplays();
    EXPECT_EQ(this->unit->GetState(), State::Showing);
    this->unit->Dispose();
    EXPECT_EQ(this->unit->GetState(), State::Disabled);
    EXPECT_EQ(displayed, 1);
    EXPECT_EQ(disposed, 1);
    // No request is refused: a disposed unit asked again goes to Loading.
    this->unit->LoadAd();
    EXPECT_EQ(this->unit->GetState(), State::Loading);
}

TYPED_TEST(FullScreenUnit, EventsOnlyReportedPassThroughAndNoListenerIsFine) {
    // Fired before anything is connected, to show that signals without listeners do no harm. These
    // two calls leave nothing in the list checked below.
    this->unit->SdkPays(Info("u1", 0.1));
    this->unit->SdkClicks();
    std::vector<std::string> heard;
    engine::ScopedConnection a = this->unit->OnAdPaid().connect([&](const AdInfo& i) { heard.push_back("paid " + i.AdUnitId); });
    // The two paid signals are separate: each SDK report reaches its own listeners and not those
    // of the other.
    engine::ScopedConnection b = this->unit->OnAdPaidAsync().connect([&](const AdInfo&) { heard.push_back("paid async"); });
    engine::ScopedConnection c = this->unit->OnAdClicked().connect([&](const AdInfo&) { heard.push_back("clicked"); });
    engine::ScopedConnection d = this->unit->OnAdDownloaded().connect([&](const AdInfo&) { heard.push_back("downloaded"); });
    engine::ScopedConnection e = this->unit->OnAdDownloadFailed().connect([&](const AdError&) { heard.push_back("download failed"); });
    this->unit->SdkPays(Info("u1", 0.1));
    this->unit->SdkPaysAsync(Info("u1", 0.1));
    this->unit->SdkClicks();
    this->unit->SdkDownloads(Info("u1"));
    this->unit->SdkFailsDownload();
    EXPECT_EQ(heard, (std::vector<std::string>{"paid u1", "paid async", "clicked", "downloaded", "download failed"}));
    EXPECT_EQ(this->unit->GetState(), State::Idle) << "none of them changes the state";
}

// ---- what differs ----

struct DisplayFailureCase {
    AdFormat format;
    // Seconds from a display failure to the next load request when no load has failed before.
    double reloadAfterFreshLoad;
    // The same wait when two loads failed first and a later one succeeded.
    double reloadAfterRecoveredLoads;
};

// Measures how long a unit waits to reload after its ad could not be displayed. The format is a
// runtime parameter here, so the fixture holds a context for each format and a switch picks the
// unit type.
class DisplayFailureReload : public ::testing::TestWithParam<DisplayFailureCase> {
protected:
    engine::testing::TestApp app;
    RewardedVideoAdsManagerContext rv;
    InterstitialAdsManagerContext in;
    AppOpenAdsManagerContext ao;
    Journal journal;

    template <class Unit>
    double Measure(Unit& unit, int failedLoadsFirst) {
        unit.LoadAd();
        for (int i = 0; i < failedLoadsFirst; ++i) {
            unit.SdkFailsLoad();
            // Waits for the retry before failing again, so that each failure belongs to a load in
            // progress. Two rounds take 4 s and 8 s, well within the 100 s limit.
            app.runUntil([&] { return unit.GetState() == State::Loading; }, 400, kStep);
        }
        // This success resets the failure count, but the unit still behaves differently from one
        // whose loads never failed, which is what the two measurements compare.
        unit.SdkLoads(Info("u1"));
        unit.ShowAd();
        // The earlier loads must be gone from the journal, since the search below takes any load
        // entry as the reload.
        journal.clear();
        // Taken before the failure is reported, because the reload may happen inside that call and
        // must then measure as 0.
        const double start = engine::Time::time();
        unit.SdkFailsDisplay();
        auto reloaded = [&] { return std::find(journal.begin(), journal.end(), "u1:LoadAdInternal") != journal.end(); };
        app.runUntil(reloaded, 100, kStep);
        return reloaded() ? engine::Time::time() - start : -1;
    }
    double Measure(AdFormat format, int failedLoadsFirst) {
        auto row = ads_testing::Row("u1", format);
        // Each case keeps its unit on the stack until the measurement returns, so every
        // measurement starts with a fresh back-off count.
        switch (format) {
            case AdFormat::Rewarded: {
                ads_testing::ScriptedRewardedVideoAdUnit unit(rv, row, journal);
                return Measure(unit, failedLoadsFirst);
            }
            case AdFormat::Interstitial: {
                ads_testing::ScriptedInterstitialAdUnit unit(in, row, journal);
                return Measure(unit, failedLoadsFirst);
            }
            default: {
                ads_testing::ScriptedAppOpenAdUnit unit(ao, row, journal);
                return Measure(unit, failedLoadsFirst);
            }
        }
    }
};

TEST_P(DisplayFailureReload, WaitsByTheFormatsBackoffRule) {
    EXPECT_NEAR(Measure(GetParam().format, 0), GetParam().reloadAfterFreshLoad, kStep + 1e-6);
    // After recovered loads a rewarded video stands at one counted failure, hence the first step
    // of 4 s. The other two formats stand at none, which gives half of that, 2 s.
    EXPECT_NEAR(Measure(GetParam().format, 2), GetParam().reloadAfterRecoveredLoads, kStep + 1e-6);
}

// A rewarded video counts the display failure (4 s, and 4 s again after recovered loads); the
// interstitial and app-open units do not: at once while no load failed, 2 s after recovered loads.
INSTANTIATE_TEST_SUITE_P(Formats, DisplayFailureReload,
                         ::testing::Values(DisplayFailureCase{AdFormat::Rewarded, 4, 4},
                                           DisplayFailureCase{AdFormat::Interstitial, 0, 2},
                                           DisplayFailureCase{AdFormat::AppOpen, 0, 2}));

TEST(FullScreenUnitDifferences, AnInterstitialShowAttemptAloneLeavesTheState) {
    engine::testing::TestApp app;
    Journal journal;
    InterstitialAdsManagerContext in;
    AppOpenAdsManagerContext ao;
    ads_testing::ScriptedInterstitialAdUnit interstitial(in, ads_testing::Row("i", AdFormat::Interstitial), journal);
    ads_testing::ScriptedAppOpenAdUnit appOpen(ao, ads_testing::Row("a", AdFormat::AppOpen), journal);
    interstitial.SdkLoads(Info("i"));
    appOpen.SdkLoads(Info("a"));
    // The SDK's own report of a show attempt already counts as showing for the app-open unit. The
    // interstitial stays Ready until the display report arrives.
    interstitial.SdkReportsShowAttempt();
    appOpen.SdkReportsShowAttempt();
    EXPECT_EQ(interstitial.GetState(), State::Ready);
    EXPECT_EQ(appOpen.GetState(), State::Showing);
    interstitial.SdkDisplays();
    EXPECT_EQ(interstitial.GetState(), State::Showing);
}

TEST(FullScreenUnitDifferences, TheRewardGoesToItsListeners) {
    engine::testing::TestApp app;
    Journal journal;
    RewardedVideoAdsManagerContext rv;
    ads_testing::ScriptedRewardedVideoAdUnit unit(rv, ads_testing::Row("r"), journal);
    int rewarded = 0;
    engine::ScopedConnection c = unit.OnAdRewarded().connect([&](const AdInfo&) { ++rewarded; });
    unit.SdkRewards();
    EXPECT_EQ(rewarded, 1);
}

TEST(EmptyFullScreenUnits, SitInLoadingForeverAndNeverReport) {
    engine::testing::TestApp app;
    RewardedVideoAdsManagerContext rv;
    InterstitialAdsManagerContext in;
    AppOpenAdsManagerContext ao;
    // Held through the common base class, so the same loop can drive all three formats.
    std::vector<std::shared_ptr<FullScreenAdUnit>> units = {
        std::make_shared<EmptyRewardedVideoAdUnit>(rv, ads_testing::Row("r")),
        std::make_shared<EmptyInterstitialAdUnit>(in, ads_testing::Row("i", AdFormat::Interstitial)),
        std::make_shared<EmptyAppOpenAdUnit>(ao, ads_testing::Row("a", AdFormat::AppOpen))};
    int events = 0;
    // A scoped connection disconnects when destroyed, so the connections are kept here to outlive
    // the loop that makes them.
    std::vector<engine::ScopedConnection> connections;
    for (auto& unit : units) {
        connections.emplace_back(unit->OnAdLoaded().connect([&](const AdInfo&) { ++events; }));
        connections.emplace_back(unit->OnAdDisposed().connect([&] { ++events; }));
        unit->SetUp();
        unit->LoadAd();
    }
    // 25 s of frames give a delayed load or retry the chance to show itself.
    app.runFrames(100, kStep);
    for (auto& unit : units) {
        EXPECT_EQ(unit->GetState(), State::Loading);
        EXPECT_FALSE(unit->IsReady());
        unit->ShowAd();
        // Unlike the scripted units, an empty unit tells no listener about its disposal. The event
        // count below covers that as well.
        unit->Dispose();
    }
    EXPECT_EQ(events, 0);
}

TEST(FullScreenUnitFactories, PickTheMediationsUnitOrTheEmptyOne) {
    engine::testing::TestApp app;
    // Stands in for one SDK only, so the factories can be seen to choose by the row's mediation.
    // It has to stay alive while they are called.
    ads_testing::ScriptedMediation sdk(Mediation::LevelPlay);
    RewardedVideoAdsManagerContext rv;
    InterstitialAdsManagerContext in;
    AppOpenAdsManagerContext ao;
    auto lp = [](AdFormat f) { return ads_testing::Row("x", f, 1, Mediation::LevelPlay); };
    EXPECT_NE(dynamic_cast<ads_testing::ScriptedRewardedVideoAdUnit*>(RewardedVideoAdUnit::For(rv, lp(AdFormat::Rewarded)).get()), nullptr);
    EXPECT_NE(dynamic_cast<ads_testing::ScriptedInterstitialAdUnit*>(InterstitialAdUnit::For(in, lp(AdFormat::Interstitial)).get()), nullptr);
    // The second SDK has no app-open ads: whatever is installed, its row gets the empty unit.
    EXPECT_NE(dynamic_cast<EmptyAppOpenAdUnit*>(AppOpenAdUnit::For(ao, lp(AdFormat::AppOpen)).get()), nullptr);
    for (Mediation m : {Mediation::None, Mediation::MAX, Mediation::AdMob}) {
        auto row = ads_testing::Row("x", AdFormat::Rewarded, 1, m);
        EXPECT_NE(dynamic_cast<EmptyRewardedVideoAdUnit*>(RewardedVideoAdUnit::For(rv, row).get()), nullptr);
    }
}

}  // namespace
}  // namespace Larkspan::Ads
