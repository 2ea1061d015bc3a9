/*
 * Tests the ad loaders against a scripted SDK that records the calls it gets and answers later. A
 * test scripts the answers, builds a loader from JSON metadata with Make, calls Load and steps the
 * app until enough events have arrived. The fixture turns loader signals into short strings, so
 * what was reported is compared as text, and what was asked is read from the SDK's call list.
 */
#include "ads/admob/AdMobAdLoader.h"

#include "engine/sdk/AdSdk.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Larkspan::Ads {
namespace {

using engine::AdSdk;

// A successful answer. Tests tell ads apart by the response id, and the adapter's class name
// decides the network name in the recorded event.
AdSdk::LoadAnswer Fill(const std::string& responseId, const std::string& adapter = "com.pangle.PangleAdapter") {
    AdSdk::LoadAnswer answer;
    answer.response = AdSdk::ResponseInfo{responseId, AdSdk::AdapterResponseInfo{adapter, "source-" + responseId, {}}, {}};
    return answer;
}
// A failure answer; the code given here is the number that shows up in the failed event.
AdSdk::LoadAnswer NoFill(int code = 3) { return AdSdk::LoadAnswer{false, {code, "No fill.", true, std::nullopt}, std::nullopt}; }

int Count(const std::string& prefix) {
    auto calls = AdSdk::calls();
    // rfind with position 0 matches only at the start of a call. Callers include the opening
    // bracket in the prefix, so longer method names are not counted.
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class Loaders : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    std::vector<std::string> events;
    // Sticky: one load or failure handler run on the SDK's thread keeps it true for the rest of
    // the test.
    bool offMainThread = false;
    std::shared_ptr<AdMobAdLoader> loader;
    std::vector<engine::ScopedConnection> connections;

    std::shared_ptr<AdMobAdLoader> Make(const std::string& metadata, AdFormat format = AdFormat::Rewarded) {
        AdMobAdUnitConfig config = AdMobAdUnitConfig::FromMetadata(metadata);
        loader = AdMobAdLoader::For(ads_testing::Row("unit", format), config, format);
        // Drops the handlers of the loader made before, so its late events are not recorded beside
        // those of the new one.
        connections.clear();
        connections.emplace_back(loader->OnAdLoaded().connect([this](const AdInfo& info) {
            offMainThread |= AdSdk::onSdkThread();
            events.push_back("loaded " + info.CreativeId + " " + info.AdNetwork + " " + info.AdFormat);
        }));
        connections.emplace_back(loader->OnAdLoadFailed().connect([this](const AdError& error) {
            offMainThread |= AdSdk::onSdkThread();
            events.push_back("failed " + std::to_string(error.Code));
        }));
        connections.emplace_back(loader->OnAdExhausted().connect([this](const std::string& id) { events.push_back("exhausted " + id); }));
        return loader;
    }
    // Counts every event since the list was last cleared, so a second wait must ask for the
    // running total.
    bool WaitForEvents(size_t count) {
        return test_support::stepUntil(app, [&] { return events.size() >= count; }, 100'000);
    }
};

TEST_F(Loaders, TheLoaderTypeAndTheFormatPickTheLoader) {
    struct Case {
        const char* metadata;
        AdFormat format;
        const char* kind;
        uint32_t buffer;
    };
    // The last column is the buffer size the loader ends up with: 2 when a preloader's metadata
    // names none, and 0 for the single loader even where 3 was given.
    const Case cases[] = {
        {R"({"LoaderType":2,"BufferSize":3})", AdFormat::Rewarded, "preload", 3},
        {R"({"LoaderType":2,"BufferSize":3})", AdFormat::Interstitial, "preload", 3},
        {R"({"LoaderType":2})", AdFormat::AppOpen, "preload", 2},
        {R"({"LoaderType":1,"BufferSize":3})", AdFormat::Rewarded, "single", 0},
        {R"({"LoaderType":1})", AdFormat::AppOpen, "single", 0},
        {R"({"BufferSize":3})", AdFormat::Rewarded, "empty", 0},
        {R"({"LoaderType":7})", AdFormat::Interstitial, "empty", 0},
        {R"({"LoaderType":2})", AdFormat::Banner, "empty", 0},
        {R"({"LoaderType":1})", AdFormat::None, "empty", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.metadata) + " " + AdFormatExtensions::ToLoggingString(c.format));
        auto made = Make(c.metadata, c.format);
        const char* kind = dynamic_cast<AdMobAdPreloader*>(made.get())      ? "preload"
                           : dynamic_cast<AdMobAdSingleLoader*>(made.get()) ? "single"
                           : made == AdMobAdLoader::Empty()                 ? "empty"
                                                                            : "other";
        EXPECT_STREQ(kind, c.kind);
        EXPECT_EQ(made->LoaderConfig().BufferSize, c.buffer);
        if (made != AdMobAdLoader::Empty()) {
            EXPECT_EQ(made->LoaderConfig().AdUnitId, "unit");
        }
    }
}

TEST_F(Loaders, TheEmptyLoaderNeverLoadsAndRaisesNothing) {
    Make("{}");
    EXPECT_FALSE(loader->Load({}));
    // Five frames give a wrongly queued event the chance to show before the checks.
    app.runFrames(5);
    EXPECT_FALSE(loader->IsLoaded());
    EXPECT_EQ(loader->NumAdsAvailable(), 0);
    EXPECT_EQ(loader->Dequeue(), nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(AdSdk::calls().empty());
}

TEST_F(Loaders, APreloaderStartsTheSdkOnceUntilDisposed) {
    Make(R"({"LoaderType":2,"BufferSize":1})");
    AdSdk::AdRequest request;
    request.customTargeting["tier"] = "gold";
    EXPECT_TRUE(loader->Load(request));
    EXPECT_TRUE(loader->Load(request)) << "a second load starts nothing and says it runs";
    EXPECT_EQ(Count("startPreload("), 1);
    EXPECT_EQ(AdSdk::calls()[0], "startPreload(Rewarded,unit,buffer=1,targeting={tier=gold})");
    ASSERT_TRUE(WaitForEvents(1));
    loader->Dispose();
    EXPECT_EQ(Count("destroyPreloader(Rewarded,unit)"), 1);
    EXPECT_FALSE(loader->IsLoaded());
    EXPECT_TRUE(loader->Load(request));
    EXPECT_EQ(Count("startPreload("), 2) << "after disposal the next load starts preloading again";
    // The first event is still in the list, so two means one new fill.
    ASSERT_TRUE(WaitForEvents(2));
}

TEST_F(Loaders, APreloaderReportsEachFillAndFailureOnTheMainThread) {
    // Answers are used in order: r1 fills one of the two places and the failure leaves the other
    // empty, hence one available ad below.
    AdSdk::script().loads = {Fill("r1"), NoFill(3)};
    Make(R"({"LoaderType":2,"BufferSize":2})", AdFormat::Interstitial);
    ASSERT_TRUE(loader->Load({}));
    EXPECT_TRUE(events.empty()) << "the SDK answers later";
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(events, (std::vector<std::string>{"loaded r1 pangle interstitial", "failed 3"}));
    EXPECT_FALSE(offMainThread);
    EXPECT_TRUE(loader->IsLoaded());
    EXPECT_EQ(loader->NumAdsAvailable(), 1);
}

// Dequeue destroys the buffered ads that can no longer be shown on its way to a showable one.
TEST_F(Loaders, APreloaderDequeueSkipsAdsThatCanNoLongerBeShown) {
    struct Case {
        bool firstExpires, secondExpires;
        const char* handedOut;  // "" for none
        std::vector<bool> destroyed;
    };
    // First row: a has expired, so it is destroyed and b is handed out. Second: both are destroyed
    // and nothing comes back. Third: a is still good, so b is not touched.
    const Case cases[] = {{true, false, "b", {true, false}}, {true, true, "", {true, true}}, {false, false, "a", {false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handedOut);
        // Without this the wait for two events would be met by those of the previous row.
        events.clear();
        AdSdk::script().loads = {Fill("a"), Fill("b")};
        Make(R"({"LoaderType":2,"BufferSize":2})");
        ASSERT_TRUE(loader->Load({}));
        ASSERT_TRUE(WaitForEvents(2));
        auto buffered = AdSdk::bufferedAds(AdSdk::Format::Rewarded, "unit");
        ASSERT_EQ(buffered.size(), 2u);
        if (c.firstExpires) buffered[0]->expire();
        if (c.secondExpires) buffered[1]->expire();
        // Set before Dequeue, since taking an ad makes the SDK load again; failing answers keep
        // new ads out of the buffer.
        AdSdk::script().loads = {NoFill(), NoFill()};  // the refills of what is taken
        auto ad = loader->Dequeue();
        EXPECT_EQ(ad ? ad->responseInfo().responseId : "", c.handedOut);
        EXPECT_EQ(buffered[0]->isDestroyed(), c.destroyed[0]);
        EXPECT_EQ(buffered[1]->isDestroyed(), c.destroyed[1]);
        loader->Dispose();  // the refills of the taken ads go with it
    }
}

TEST_F(Loaders, ASingleLoaderHoldsTheLaterOfTwoAdsAndReportsFailures) {
    // Two fills, then a failure, used up by the three loads below: r2 replaces r1 and survives the
    // failure.
    AdSdk::script().loads = {Fill("r1"), Fill("r2"), NoFill(2)};
    Make(R"({"LoaderType":1})", AdFormat::AppOpen);
    EXPECT_TRUE(loader->Load({}));
    EXPECT_TRUE(loader->Load({}));
    EXPECT_EQ(Count("load(AppOpen,unit,"), 2) << "every call is a request";
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(events, (std::vector<std::string>{"loaded r1 pangle app_open", "loaded r2 pangle app_open"}));
    EXPECT_FALSE(offMainThread);
    EXPECT_TRUE(loader->IsLoaded());
    EXPECT_EQ(loader->NumAdsAvailable(), 1);
    EXPECT_TRUE(loader->Load({}));
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(events[2], "failed 2");
    EXPECT_TRUE(loader->IsLoaded()) << "a failed request leaves the held ad";
    auto ad = loader->Dequeue();
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->responseInfo().responseId, "r2");
    EXPECT_FALSE(loader->IsLoaded());
    EXPECT_EQ(loader->Dequeue(), nullptr);
}

TEST_F(Loaders, ASingleLoadersExpiredAdIsLoadedButNotAvailableAndDisposalDestroysIt) {
    Make(R"({"LoaderType":1})");
    loader->Load({});
    ASSERT_TRUE(WaitForEvents(1));
    ASSERT_EQ(AdSdk::loadedAds().size(), 1u);
    // Keeping the ad here lets the test read its state after the loader has let go of it.
    auto held = AdSdk::loadedAds()[0];
    held->expire();
    EXPECT_TRUE(loader->IsLoaded());
    EXPECT_EQ(loader->NumAdsAvailable(), 0);
    loader->Dispose();
    EXPECT_FALSE(loader->IsLoaded());
    EXPECT_TRUE(held->isDestroyed()) << "disposal destroys the held ad";
}

}  // namespace
}  // namespace Larkspan::Ads
