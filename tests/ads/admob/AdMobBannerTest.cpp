/*
 * Runs the banner unit and its view classes against the scripted ad SDK. A test makes a unit from
 * a metadata text, loads it or plays callbacks on its view, and then compares the log of raised
 * events. The callbacks run on the SDK's thread and the plain events are posted to the main
 * thread, which the test advances step by step; paid and click also have an async event raised
 * directly on the SDK's thread.
 */
#include "ads/admob/AdMobBanner.h"

#include "ads/admob/AdMobInstall.h"
#include "engine/sdk/AdSdk.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Larkspan::Ads {
namespace {

using engine::AdSdk;

// Holds what the listeners touch: the log is guarded by the mutex and the two flags are atomic,
// because the async listeners run on the SDK's thread.
class AdMobBanner : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    BannerAdsManagerContext context;
    std::shared_ptr<BannerAdUnit> unit;
    std::vector<engine::ScopedConnection> connections;
    std::mutex mutex;
    std::vector<std::string> events;
    // Both flags start at the expected value and a wrong thread flips them for the rest of the
    // test, so one misplaced event among many is caught.
    std::atomic<bool> asyncOnSdkThread{true};
    std::atomic<bool> postedOffMainThread{false};

    // InstallAdMob comes before Make, which expects the factory to return the SDK's own unit. The
    // adapter class scripted here is what the events later report as the network "applovin".
    void SetUp() override {
        InstallAdMob();
        AdSdk::script().fillResponse.loadedAdapterResponseInfo->adapterClassName = "com.applovin.mediation.ApplovinAdapter";
    }
    void Note(const std::string& line, bool async = false) {
        if (async && !AdSdk::onSdkThread()) asyncOnSdkThread = false;
        if (!async && AdSdk::onSdkThread()) postedOffMainThread = true;
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(line);
    }
    // Returns a copy, so the caller can search it without holding the lock while the SDK's thread
    // adds lines.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    bool WaitFor(const std::string& line) {
        return test_support::stepUntil(app, [&] {
            auto all = Events();
            return std::find(all.begin(), all.end(), line) != all.end();
        }, 100'000);
    }
    void Make(const std::string& metadata, BannerAdUnit::RefreshRates rates = {}) {
        AdUnitConfig row = ads_testing::Row("banner", AdFormat::Banner);
        row.Metadata = metadata;
        unit = BannerAdUnit::For(context, row, rates);
        ASSERT_NE(dynamic_cast<AdMobBannerAdUnit*>(unit.get()), nullptr);
        // SetUp has to come before a test calls View: the view is read right after Make, with no
        // load yet.
        unit->SetUp();
        auto& u = *unit;
        connections.emplace_back(u.OnAdLoaded().connect([this](const AdInfo& i) { Note("loaded " + i.AdNetwork + " " + i.AdFormat); }));
        connections.emplace_back(u.OnAdLoadFailed().connect([this](const AdError& e) { Note("load failed " + std::to_string(e.Code)); }));
        connections.emplace_back(u.OnAdPaidAsync().connect([this](const AdInfo& i) { Note("paid async " + std::to_string(i.Revenue), true); }));
        connections.emplace_back(u.OnAdPaid().connect([this](const AdInfo& i) { Note("paid " + std::to_string(i.Revenue) + " " + i.AdNetwork); }));
        connections.emplace_back(u.OnAdClickedAsync().connect([this](const AdInfo&) { Note("clicked async", true); }));
        connections.emplace_back(u.OnAdClicked().connect([this](const AdInfo&) { Note("clicked"); }));
        connections.emplace_back(u.OnAdImpressionRecorded().connect([this] { Note("impression"); }));
        connections.emplace_back(u.OnAdDisplayed().connect([this](const AdInfo&) { Note("displayed"); }));
        connections.emplace_back(u.OnAdClosed().connect([this](const AdInfo&) { Note("closed"); }));
    }
    AdSdk::Banner View() { return AdSdk::bannerViews().at(0); }
};

TEST_F(AdMobBanner, ThePreloadTypeGetsTheRefreshingViewAndEveryOtherThePlainOne) {
    struct Case {
        const char* metadata;
        bool refreshing;
        uint32_t buffer;
    };
    // A refreshing view clamps its buffer, 0 to 1 and 15 to 10; the plain view reports 0 even with
    // a BufferSize of 4. With 4096 MB the first threshold above is 6000, index 1, so the class
    // size 3 wins over the BufferSize of 9.
    const Case cases[] = {
        {R"({"LoaderType":2,"BufferSize":4})", true, 4},
        {R"({"LoaderType":2,"BufferSize":0})", true, 1},    // the component clamps into 1..10
        {R"({"LoaderType":2,"BufferSize":15})", true, 10},
        // the device's class by memory (4096 MB here)
        {R"({"LoaderType":2,"PreloaderType":1,"BufferSize":9,"BufferSizes":[1,3,5],"DeviceSegments":[3000,6000,8000]})", true, 3},
        {R"({"LoaderType":1,"BufferSize":4})", false, 0},
        {R"({})", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metadata);
        AdUnitConfig row = ads_testing::Row("banner", AdFormat::Banner);
        AdMobAdUnitConfig config = AdMobAdUnitConfig::FromMetadata(c.metadata);
        auto impl = BannerViewImplFactory::For(row, config, {{"admob", 30}});
        auto* view = dynamic_cast<BannerViewImpl*>(impl.get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(dynamic_cast<BannerRefreshViewImpl*>(impl.get()) != nullptr, c.refreshing);
        EXPECT_EQ(view->View()->refreshing(), c.refreshing);
        EXPECT_EQ(view->View()->bufferSize(), c.buffer);
        EXPECT_EQ(view->View()->position(), AdSdk::AdPosition::Bottom);
        EXPECT_EQ(view->View()->size(), BannerViewImplFactory::BANNER_SIZE());
        if (c.refreshing) {
            EXPECT_EQ(view->View()->refreshRates(), (std::map<std::string, int>{{"admob", 30}}));
        }
        impl->Dispose();
        EXPECT_TRUE(view->View() == nullptr);
    }
    EXPECT_GT(BannerViewImplFactory::BANNER_SIZE().width, 0);
    EXPECT_GE(BannerViewImplFactory::BANNER_SIZE().height, 50);
}

// The metadata holds a pair, yet the recorded request shows empty targeting: the banner does not
// send StaticKVs, unlike the full-screen units.
TEST_F(AdMobBanner, ANewBannerStaysHiddenUntilShownAndItsRequestsCarryNoPairs) {
    Make(R"({"LoaderType":1,"StaticKVs":[{"Key":"tier","Value":"gold"}]})");
    EXPECT_FALSE(View()->isVisible());
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("loaded applovin banner"));
    EXPECT_EQ(unit->GetState(), BannerAdUnit::State::Ready);
    EXPECT_FALSE(View()->isVisible()) << "a loaded banner is not shown by itself";
    unit->ShowAd();
    EXPECT_TRUE(View()->isVisible());
    unit->HideAd();
    EXPECT_FALSE(View()->isVisible());
    auto calls = AdSdk::calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "loadBanner(banner,targeting={})"), calls.end());
    EXPECT_FALSE(postedOffMainThread);
}

TEST_F(AdMobBanner, ALoadWithoutAnAdapterResponseRaisesNothingAndAFailureChangesNoState) {
    Make("{}");
    AdSdk::script().loads.push_back({false, {3, "No fill.", true, std::nullopt}, std::nullopt});
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("load failed 3"));
    EXPECT_EQ(unit->GetState(), BannerAdUnit::State::Loading);
    // Two incomplete answers: a response that names no loaded adapter, then no response at all.
    // Neither may raise an event or move the unit out of Loading.
    View()->playLoaded(AdSdk::ResponseInfo{"r", std::nullopt, {}});
    View()->playLoaded(std::nullopt);
    // Absence can be checked only once the callbacks have run. This task queues behind them on the
    // SDK's thread, so when it is done they are too, and the two frames afterwards deliver
    // whatever they posted.
    std::atomic<bool> drained{false};
    AdSdk::runOnSdkThread([&] { drained = true; });
    ASSERT_TRUE(test_support::stepUntil(app, [&] { return drained.load(); }, 100'000));
    app.runFrames(2);
    EXPECT_EQ(Events(), std::vector<std::string>{"load failed 3"});
    EXPECT_EQ(unit->GetState(), BannerAdUnit::State::Loading);
}

TEST_F(AdMobBanner, PaidAndClickRaiseTheirAsyncEventsOnTheSdkThreadBeforeThePostedOnes) {
    Make("{}");
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("loaded applovin banner"));
    // The amount is in millionths of the currency: 1'500 becomes a revenue of 0.001500.
    View()->playPaid(AdSdk::AdValue{AdSdk::AdValue::Precision::Precise, 1'500, "USD"});
    View()->playClicked();
    View()->playImpression();
    View()->playOpened();
    View()->playClosed();
    ASSERT_TRUE(WaitFor("closed"));
    auto events = Events();
    // Gives a line's place in the log, or the log's length if it is missing, so a missing earlier
    // event fails its comparison.
    auto at = [&](const std::string& line) { return std::find(events.begin(), events.end(), line) - events.begin(); };
    EXPECT_LT(at("paid async 0.001500"), at("paid 0.001500 applovin"));
    EXPECT_LT(at("clicked async"), at("clicked"));
    EXPECT_LT(at("impression"), at("displayed"));
    EXPECT_LT(at("displayed"), at("closed"));
    EXPECT_TRUE(asyncOnSdkThread);
    EXPECT_FALSE(postedOffMainThread);
    // The paid and the impression callbacks both played, yet one impression is counted.
    EXPECT_EQ(context.ImpressionCount.load(), 1);
}

TEST_F(AdMobBanner, AfterDisposalNothingReachesTheSdkOrTheListeners) {
    Make("{}");
    unit->LoadAd();
    ASSERT_TRUE(WaitFor("loaded applovin banner"));
    // Taken before the disposal, so the test can still ask the destroyed view and play a late
    // callback on it.
    auto view = View();
    unit->Dispose();
    EXPECT_TRUE(view->isDestroyed());
    EXPECT_EQ(unit->GetState(), BannerAdUnit::State::Disabled);
    // Counted after Dispose, so the calls made by the disposal itself do not matter.
    const size_t callsBefore = AdSdk::calls().size();
    unit->ShowAd();
    unit->HideAd();
    unit->LoadAd();
    view->playPaid(AdSdk::AdValue{});
    std::atomic<bool> drained{false};
    AdSdk::runOnSdkThread([&] { drained = true; });
    ASSERT_TRUE(test_support::stepUntil(app, [&] { return drained.load(); }, 100'000));
    app.runFrames(2);
    EXPECT_EQ(AdSdk::calls().size(), callsBefore);
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(context.ImpressionCount.load(), 0);
}

}  // namespace
}  // namespace Larkspan::Ads
