/*
 * Runs one set of typed tests over the rewarded, interstitial and app-open units. Kind supplies
 * what differs between the formats, and the fixture makes the unit, connects listeners and logs
 * each raised event as a line of text. A test scripts the SDK's answers first, then makes the
 * unit, loads, shows, and steps the app until the awaited line appears. Loads and shows are then
 * checked twice, by the event log and by the SDK's record of calls.
 */
#include "ads/admob/AdMobFullScreenAdUnits.h"

#include "ads/admob/AdMobInstall.h"
#include "engine/sdk/AdSdk.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

// The first ad SDK's rewarded-video, interstitial and app-open units against the SDK's stand-in,
// run for each format.
namespace Larkspan::Ads {
namespace {

using engine::AdSdk;
using State = FullScreenAdUnit::State;

// Maps a unit class to its base, its manager context and the format constants of both sides. A new
// format needs a specialization here, a branch in Make and in the last test, and an entry in
// Units; the primary template is left undefined, so a missing specialization fails to compile.
template <class Unit>
struct Kind;
template <>
struct Kind<AdMobRewardedVideoAdUnit> {
    using Base = RewardedVideoAdUnit;
    using Context = RewardedVideoAdsManagerContext;
    static constexpr AdFormat format = AdFormat::Rewarded;
    static constexpr AdSdk::Format sdkFormat = AdSdk::Format::Rewarded;
};
template <>
struct Kind<AdMobInterstitialAdUnit> {
    using Base = InterstitialAdUnit;
    using Context = InterstitialAdsManagerContext;
    static constexpr AdFormat format = AdFormat::Interstitial;
    static constexpr AdSdk::Format sdkFormat = AdSdk::Format::Interstitial;
};
template <>
struct Kind<AdMobAppOpenAdUnit> {
    using Base = AppOpenAdUnit;
    using Context = AppOpenAdsManagerContext;
    static constexpr AdFormat format = AdFormat::AppOpen;
    static constexpr AdSdk::Format sdkFormat = AdSdk::Format::AppOpen;
};

// responseId comes back to the tests as the CreativeId of the ad's record, and the extra
// mediation_group_name as its MediationGroup. Different ids show which ad an event speaks of.
AdSdk::LoadAnswer Fill(const std::string& responseId) {
    AdSdk::LoadAnswer answer;
    answer.response = AdSdk::ResponseInfo{responseId, AdSdk::AdapterResponseInfo{"com.vungle.VungleAdapter", "src", {}},
                                          {{"mediation_group_name", "group-1"}}};
    return answer;
}
AdSdk::LoadAnswer NoFill() { return AdSdk::LoadAnswer{false, {3, "No fill.", true, std::nullopt}, std::nullopt}; }

// LoaderType 2 preloads and keeps BufferSize ads; LoaderType 1 holds a single ad and fetches the
// next at the close of the shown one.
constexpr const char* kPreload2 = R"({"LoaderType":2,"BufferSize":2})";
constexpr const char* kSingle = R"({"LoaderType":1})";

template <class Unit>
class AdMobUnit : public ::testing::Test {
protected:
    // Members are destroyed from the last to the first, so the connections go before the unit, and
    // the unit before its context and the app.
    engine::testing::TestApp app;
    typename Kind<Unit>::Context context;
    std::shared_ptr<typename Kind<Unit>::Base> unit;
    std::vector<engine::ScopedConnection> connections;
    // What the unit raised, in order; the async paid events come from the SDK's thread.
    std::mutex mutex;
    std::vector<std::string> events;
    std::atomic<bool> paidAsyncOnSdkThread{false};
    std::atomic<bool> mainEventOffMainThread{false};
    // Filled before the "display failed" line is noted, so a test may read it as soon as it has
    // seen that line.
    AdDisplayError displayError;

    void SetUp() override { InstallAdMob(); }

    // The async paid listener passes true and is exempt from the thread check. The lock is needed
    // because both threads append.
    void Note(const std::string& line, bool fromSdkThread = false) {
        if (!fromSdkThread && AdSdk::onSdkThread()) mainEventOffMainThread = true;
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(line);
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    bool Saw(const std::string& line) {
        auto all = Events();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    bool WaitFor(const std::string& line) {
        return test_support::stepUntil(app, [&] { return Saw(line); }, 100'000);
    }

    void Make(const std::string& metadata) {
        AdUnitConfig row = ads_testing::Row("unit", Kind<Unit>::format);
        row.Metadata = metadata;
        // The branches must be if constexpr: each factory returns its own base type, and a plain
        // if would have to compile the assignments for the other formats too.
        if constexpr (Kind<Unit>::format == AdFormat::Rewarded) unit = RewardedVideoAdUnit::For(context, row);
        if constexpr (Kind<Unit>::format == AdFormat::Interstitial) unit = InterstitialAdUnit::For(context, row);
        if constexpr (Kind<Unit>::format == AdFormat::AppOpen) unit = AppOpenAdUnit::For(context, row);
        ASSERT_NE(dynamic_cast<Unit*>(unit.get()), nullptr);
        unit->SetUp();
        auto& u = *unit;
        connections.emplace_back(u.OnAdLoaded().connect([this](const AdInfo& i) { Note("loaded " + i.CreativeId); }));
        connections.emplace_back(u.OnAdDownloaded().connect([this](const AdInfo& i) { Note("downloaded " + i.CreativeId); }));
        connections.emplace_back(u.OnAdLoadFailed().connect([this](const AdError& e) { Note("load failed " + std::to_string(e.Code)); }));
        connections.emplace_back(
            u.OnAdDownloadFailed().connect([this](const AdError& e) { Note("download failed " + std::to_string(e.Code)); }));
        connections.emplace_back(u.OnAdShowAttempt().connect([this](const AdInfo& i) { Note("show attempt " + i.CreativeId); }));
        connections.emplace_back(u.OnAdDisplayed().connect([this](const AdInfo& i) { Note("displayed " + i.CreativeId); }));
        connections.emplace_back(u.OnAdDisplayFailed().connect([this](const AdDisplayError& e) {
            displayError = e;
            Note("display failed");
        }));
        connections.emplace_back(u.OnAdClicked().connect([this](const AdInfo&) { Note("clicked"); }));
        connections.emplace_back(u.OnAdClosed().connect([this](const AdInfo& i) { Note("closed " + i.CreativeId); }));
        connections.emplace_back(u.OnAdPaid().connect([this](const AdInfo& i) {
            Note("paid " + std::to_string(i.Revenue) + " " + i.Precision + " " + i.CurrencyCode);
        }));
        connections.emplace_back(u.OnAdPaidAsync().connect([this](const AdInfo& i) {
            paidAsyncOnSdkThread = AdSdk::onSdkThread();
            Note("paid async " + std::to_string(i.Revenue), true);
        }));
        connections.emplace_back(u.OnAdDisposed().connect([this] { Note("disposed"); }));
        if constexpr (Kind<Unit>::format == AdFormat::Rewarded)
            connections.emplace_back(u.OnAdRewarded().connect([this](const AdInfo&) { Note("rewarded"); }));
    }
    // Loads and waits for the first ad.
    void LoadReady(const std::string& responseId = "response") {
        unit->LoadAd();
        ASSERT_TRUE(WaitFor("loaded " + responseId));
        EXPECT_EQ(unit->GetState(), State::Ready);
    }
};

using Units = ::testing::Types<AdMobRewardedVideoAdUnit, AdMobInterstitialAdUnit, AdMobAppOpenAdUnit>;
TYPED_TEST_SUITE(AdMobUnit, Units);

TYPED_TEST(AdMobUnit, TheFirstPreloadedAdMakesTheUnitReadyAndTheSecondIsOnlyADownload) {
    AdSdk::script().loads = {Fill("r1"), Fill("r2")};
    this->Make(kPreload2);
    this->LoadReady("r1");
    // Three lines are the whole outcome: loaded and downloaded for the first ad, then downloaded
    // alone for the second, since the unit is ready already.
    ASSERT_TRUE(test_support::stepUntil(this->app, [&] { return this->Events().size() == 3; }, 100'000))
        << "the second ad carries the first ad's record";
    auto events = this->Events();
    EXPECT_EQ(events, (std::vector<std::string>{"loaded r1", "downloaded r1", "downloaded r1"}));
    EXPECT_EQ(this->unit->LoadedAdInfo().CreativeId, "r1");
    EXPECT_EQ(this->unit->LoadedAdInfo().MediationGroup, "group-1");
    EXPECT_FALSE(this->mainEventOffMainThread);
}

// The SDK may buffer both ads before the main thread hears of the first: the unit still becomes
// ready, once.
TYPED_TEST(AdMobUnit, TwoAdsBufferedBeforeTheFirstReportStillMakeTheUnitReadyOnce) {
    AdSdk::script().loads = {Fill("r1"), Fill("r2")};
    this->Make(kPreload2);
    this->unit->LoadAd();
    // Both fetches are queued on the SDK's thread ahead of this; no frame runs until they are done.
    std::promise<void> fetched;
    AdSdk::runOnSdkThread([&] { fetched.set_value(); });
    fetched.get_future().wait();
    // Proves the intended start: the SDK holds two ads while no frame has told the unit about
    // either.
    EXPECT_EQ(AdSdk::numAdsAvailable(Kind<TypeParam>::sdkFormat, "unit"), 2);
    ASSERT_TRUE(test_support::stepUntil(this->app, [&] { return this->Events().size() == 3; }, 100'000));
    EXPECT_EQ(this->Events(), (std::vector<std::string>{"loaded r1", "downloaded r1", "downloaded r1"}));
    EXPECT_EQ(this->unit->GetState(), State::Ready);
}

TYPED_TEST(AdMobUnit, APreloadFailureWhileAnAdIsBufferedIsOnlyADownloadFailure) {
    AdSdk::script().loads = {Fill("r1"), NoFill()};
    this->Make(kPreload2);
    this->LoadReady("r1");
    // The failed refill is reported by the download event alone; the unit stays Ready because r1
    // can still be shown.
    ASSERT_TRUE(this->WaitFor("download failed 3"));
    EXPECT_FALSE(this->Saw("load failed 3"));
    EXPECT_EQ(this->unit->GetState(), State::Ready);
    EXPECT_TRUE(this->unit->IsReady());
}

// The same no-fill as in the test above, but no ad is held: both failure events are raised and the
// unit falls back to Idle.
TYPED_TEST(AdMobUnit, AFailedLoadWithNothingHeldFailsTheUnit) {
    AdSdk::script().loads = {NoFill()};
    this->Make(kSingle);
    this->unit->LoadAd();
    ASSERT_TRUE(this->WaitFor("load failed 3"));
    EXPECT_TRUE(this->Saw("download failed 3"));
    EXPECT_EQ(this->unit->GetState(), State::Idle);
}

TYPED_TEST(AdMobUnit, StaticPairsGoIntoEveryRequestAndConditionalPairsNever) {
    this->Make(R"({"LoaderType":1,"StaticKVs":[{"Key":"tier","Value":"gold"},{"Key":"ab","Value":"b"}],
                   "ConditionalKVs":[{"Key":"FIRST_IMPRESSION","Value":"{\"_impressionCount\":3}"}]})");
    this->unit->LoadAd();
    this->unit->LoadAd();
    const std::string format = AdSdk::formatName(Kind<TypeParam>::sdkFormat);
    // The pairs are listed by key, so ab precedes tier although the metadata gives tier first. Two
    // loads in a row give two equal requests: the unit does not hold back the second while the
    // first is under way.
    const std::string expected = "load(" + format + ",unit,targeting={ab=b,tier=gold})";
    EXPECT_EQ(AdSdk::calls(), (std::vector<std::string>{expected, expected}));
}

// Without LoaderType the loader is None, and BufferSize alone does not bring one: LoadAd sends
// nothing and raises no failure either.
TYPED_TEST(AdMobUnit, AUnitWithoutALoaderNeverBecomesReady) {
    this->Make(R"({"BufferSize":2})");
    this->unit->LoadAd();
    this->app.runFrames(10);
    EXPECT_FALSE(this->unit->IsReady());
    EXPECT_TRUE(AdSdk::calls().empty());
    EXPECT_TRUE(this->Events().empty());
}

TYPED_TEST(AdMobUnit, AShownAdPlaysToItsCloseOnTheMainThreadAndIsDestroyed) {
    AdSdk::script().loads = {Fill("r1")};
    this->Make(kSingle);
    this->LoadReady("r1");
    this->unit->ShowAd();
    ASSERT_TRUE(this->WaitFor("closed r1"));
    // The main thread's events in order; the async one comes from the SDK's thread meanwhile.
    auto events = this->Events();
    // The async line comes from another thread, so its place in the log may vary. It is taken out
    // before the comparison, and the count of 1 proves that it was raised exactly once.
    EXPECT_TRUE(std::erase(events, "paid async 0.012000") == 1);
    std::vector<std::string> expected{"loaded r1", "downloaded r1", "show attempt r1", "displayed r1",
                                      "paid 0.012000 Precise USD"};
    if (Kind<TypeParam>::format == AdFormat::Rewarded) expected.push_back("rewarded");
    expected.push_back("closed r1");
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(this->mainEventOffMainThread);
    EXPECT_TRUE(this->paidAsyncOnSdkThread);
    EXPECT_EQ(this->context.ImpressionCount.load(), 1);
    ASSERT_EQ(AdSdk::shownAds().size(), 1u);
    EXPECT_TRUE(AdSdk::shownAds()[0]->isDestroyed()) << "the unit destroys its shown ad after the close";
    const std::string load = std::string("load(") + AdSdk::formatName(Kind<TypeParam>::sdkFormat) + ",unit,targeting={})";
    EXPECT_EQ(AdSdk::calls(), (std::vector<std::string>{load, "show(ad#1)", load, "destroy(ad#1)"}))
        << "the single loader fetches again at the close, then the shown ad goes";
}

TYPED_TEST(AdMobUnit, ThePaidEventIsRaisedOnTheSdkThreadBeforeThePostedOne) {
    // Autoplay is off, so the shown ad stays open and the test plays the one callback it wants.
    AdSdk::script().autoPlay = false;
    this->Make(kSingle);
    this->LoadReady("response");
    this->unit->ShowAd();
    auto ad = AdSdk::shownAds().at(0);
    // 2'500'000 millionths become 2.5, which to_string prints with six decimals as 2.500000.
    ad->playPaid(AdSdk::AdValue{AdSdk::AdValue::Precision::Estimated, 2'500'000, "EUR"});
    ASSERT_TRUE(this->WaitFor("paid 2.500000 Estimated EUR"));
    auto events = this->Events();
    auto async = std::find(events.begin(), events.end(), "paid async 2.500000");
    auto posted = std::find(events.begin(), events.end(), "paid 2.500000 Estimated EUR");
    ASSERT_NE(async, events.end());
    EXPECT_LT(async, posted);
    EXPECT_TRUE(this->paidAsyncOnSdkThread);
    EXPECT_FALSE(this->mainEventOffMainThread);
    EXPECT_EQ(this->unit->Revenue(), 2.5);
    EXPECT_EQ(this->unit->LoadedAdInfo().CreativeId, "response") << "the paid record keeps the ad's record";
    EXPECT_EQ(this->context.ImpressionCount.load(), 1);
}

TYPED_TEST(AdMobUnit, AShowFailureWithoutAnSdkErrorPassesTheEmptyError) {
    // The show fails and gives no error with it: the unit puts in the empty error, whose AdUnitId
    // is blank, but still passes the record of the ad that failed.
    AdSdk::script().shows.push_back({true, std::nullopt, std::nullopt, false});
    this->Make(kSingle);
    this->LoadReady();
    this->unit->ShowAd();
    ASSERT_TRUE(this->WaitFor("display failed"));
    EXPECT_EQ(this->displayError.Error.Code, AdError::Empty().Code);
    EXPECT_EQ(this->displayError.Error.Message, "");
    EXPECT_EQ(this->displayError.Error.AdUnitId, "");
    EXPECT_EQ(this->displayError.Info.CreativeId, "response");
    EXPECT_TRUE(AdSdk::shownAds().at(0)->isDestroyed());
}

TYPED_TEST(AdMobUnit, AShowFailureOfTheSdkCarriesItsError) {
    // Here the SDK gives an error: its code is kept and the ad unit id is filled in, where the
    // empty error has a blank one.
    AdSdk::script().shows.push_back({true, AdSdk::AdError{7, "Ad expired.", false, std::nullopt}, std::nullopt, false});
    this->Make(kSingle);
    this->LoadReady();
    this->unit->ShowAd();
    ASSERT_TRUE(this->WaitFor("display failed"));
    EXPECT_EQ(this->displayError.Error.Code, 7);
    EXPECT_EQ(this->displayError.Error.AdUnitId, "unit");
}

TYPED_TEST(AdMobUnit, AShowWithNoAdLeftFailsAtOnce) {
    this->Make(kPreload2);
    this->LoadReady("response");
    // Both ads have to be in the buffer before they are expired, or a late one would arrive valid
    // and could be shown.
    ASSERT_TRUE(test_support::stepUntil(
        this->app, [&] { return AdSdk::numAdsAvailable(Kind<TypeParam>::sdkFormat, "unit") == 2; }, 100'000));
    for (auto& ad : AdSdk::bufferedAds(Kind<TypeParam>::sdkFormat, "unit")) ad->expire();
    // Set after the first two fills and before the show, so that a refill cannot bring a valid ad.
    AdSdk::script().loads = {NoFill(), NoFill()};
    this->unit->ShowAd();
    // No frame runs between ShowAd and this check, so the failure has to be raised inside the
    // call.
    EXPECT_TRUE(this->Saw("display failed"));
    EXPECT_EQ(this->displayError.Error.Code, 0);
    EXPECT_TRUE(AdSdk::shownAds().empty());
}

// The conditional text is placed inside a JSON string, hence the escaped quotes in the raw
// literals. paid tells whether the show plays a paid event, which is what counts as an impression
// here.
struct ConditionCase {
    const char* name;
    const char* conditional;  // the FIRST_IMPRESSION value, or none
    bool paid;
    bool disposes;
};

// At the close the unit disposes itself if the context's impressions have reached the condition's
// count: 1 of 1 does, 1 of 2 does not, and 0 is met even with no paid impression. Without the
// condition the unit lives on.
TYPED_TEST(AdMobUnit, TheFirstImpressionConditionDisposesTheUnitAfterItsClose) {
    const ConditionCase cases[] = {
        {"count 1, one paid impression", R"({\"_impressionCount\":1})", true, true},
        {"count 2, one paid impression", R"({\"_impressionCount\":2})", true, false},
        {"count 0 disposes whatever was shown", R"({\"_impressionCount\":0})", false, true},
        {"no condition never disposes", nullptr, true, false},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the script, the impression count and the log start
        // afresh. A count left at 1 by the first case would let the second reach 2 and dispose.
        AdSdk::script() = AdSdk::Script();
        this->context.ImpressionCount = 0;
        {
            std::lock_guard<std::mutex> lock(this->mutex);
            this->events.clear();
        }
        this->connections.clear();
        // This show succeeds and closes but plays no paid event, so the impression count stays at
        // 0.
        if (!c.paid) AdSdk::script().shows.push_back({false, std::nullopt, std::nullopt, false});
        std::string metadata = R"({"LoaderType":1)";
        if (c.conditional)
            metadata += std::string(R"(,"ConditionalKVs":[{"Key":"FIRST_IMPRESSION","Value":")") + c.conditional + R"("}])";
        metadata += "}";
        this->Make(metadata);
        this->unit->LoadAd();
        ASSERT_TRUE(this->WaitFor("loaded response"));
        this->unit->ShowAd();
        ASSERT_TRUE(this->WaitFor("closed response"));
        EXPECT_EQ(this->context.ImpressionCount.load(), c.paid ? 1 : 0);
        EXPECT_EQ(this->Saw("disposed"), c.disposes);
        if (c.disposes) {
            EXPECT_EQ(this->unit->GetState(), State::Disabled);
            auto* admob = dynamic_cast<TypeParam*>(this->unit.get());
            EXPECT_EQ(admob->Loader(), AdMobAdLoader::Empty());
        }
        // The listeners go first, while the unit they are connected to still exists.
        this->connections.clear();
        this->unit.reset();
    }
}

TYPED_TEST(AdMobUnit, DisposalDestroysTheShownAdAndTheLoader) {
    AdSdk::script().autoPlay = false;
    this->Make(kPreload2);
    this->LoadReady("response");
    this->unit->ShowAd();
    auto shown = AdSdk::shownAds().at(0);
    this->unit->Dispose();
    EXPECT_TRUE(shown->isDestroyed());
    EXPECT_TRUE(this->Saw("disposed"));
    EXPECT_EQ(this->unit->GetState(), State::Disabled);
    const std::string format = AdSdk::formatName(Kind<TypeParam>::sdkFormat);
    // The preloader goes after the shown ad, so its destruction is the last call.
    EXPECT_EQ(AdSdk::calls().back(), "destroyPreloader(" + format + ",unit)");
    // The shown ad's late callbacks reach nothing.
    shown->playClosed();
    shown->playPaid(AdSdk::AdValue{});
    // This task runs behind the late callbacks on the SDK's thread, and the frames deliver
    // anything they posted; only then does a missing event prove that none was raised.
    std::atomic<bool> drained{false};
    AdSdk::runOnSdkThread([&] { drained = true; });
    ASSERT_TRUE(test_support::stepUntil(this->app, [&] { return drained.load(); }, 100'000));
    this->app.runFrames(2);
    EXPECT_FALSE(this->Saw("closed response"));
    EXPECT_EQ(this->context.ImpressionCount.load(), 0);
}

TYPED_TEST(AdMobUnit, AnAdMobRowGetsThePlainUnitWithoutTheSdksModule) {
    // The row is made as in the other tests, but with the module uninstalled the factory returns
    // another class of unit. SetUp installs the module again for the next test.
    UninstallAdMob();
    AdUnitConfig row = ads_testing::Row("unit", Kind<TypeParam>::format);
    std::shared_ptr<FullScreenAdUnit> plain;
    if constexpr (Kind<TypeParam>::format == AdFormat::Rewarded) plain = RewardedVideoAdUnit::For(this->context, row);
    if constexpr (Kind<TypeParam>::format == AdFormat::Interstitial) plain = InterstitialAdUnit::For(this->context, row);
    if constexpr (Kind<TypeParam>::format == AdFormat::AppOpen) plain = AppOpenAdUnit::For(this->context, row);
    EXPECT_EQ(dynamic_cast<TypeParam*>(plain.get()), nullptr);
}

}  // namespace
}  // namespace Larkspan::Ads
