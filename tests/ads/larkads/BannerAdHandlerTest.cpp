/*
 * Drives the banner waterfall with scripted providers on the test app's clock. A handler fetches
 * one provider at a time in registration order: a load shows that provider and starts the refresh
 * wait, a failure or time-out moves on to the next, and running out of providers starts the
 * no-fill wait. The tests answer by hand with Succeed and Fail, then run frames so that those
 * waits expire. The routines depend on the dispatcher, so GlobalDispatcher::Init has to come
 * before StartShowingBannerAds.
 */
#include "ads/larkads/LarkadsHandlers.h"

#include "ads/larkads/GlobalDispatcher.h"
#include "ads/manager/AdsEvents.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "tests/ads/support/ScriptedAdProviders.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace Larkspan::Larkads {
namespace {

using testing::MakeProvider;
using testing::ScriptedBanner;

constexpr int kFramesPerSecond = 60;

// Members are destroyed in reverse order, so the handler goes while the app it runs on still
// exists. The fixture shares ownership of a and b, which keeps their counters readable after the
// handler is gone.
struct BannerAdHandlerTest : ::testing::Test {
    engine::testing::TestApp app;
    std::unique_ptr<BannerAdHandler> handler = std::make_unique<BannerAdHandler>();
    std::shared_ptr<ScriptedBanner> a = MakeProvider<ScriptedBanner>("a", 2);
    std::shared_ptr<ScriptedBanner> b = MakeProvider<ScriptedBanner>("b", 1);

    BannerAdHandlerTest() {
        Larkspan::testing::UseEnvironment();
        GlobalContext::CreateGlobalContext();
        GlobalDispatcher::Init();
        handler->RegisterAdProvider(a);
        handler->RegisterAdProvider(b);
    }
    // Adding 0.5 before the cast rounds to the nearest frame, as a bare cast would cut a product
    // just below a whole number down by one: 5.5 s gives 330.5, hence 330 frames.
    void Seconds(double seconds) { app.runFrames(static_cast<int>(seconds * kFramesPerSecond + 0.5)); }
};

// A plain TEST, because the fixture's constructor would already have called Init. The global
// context does exist here, so the exception can be put down to the dispatcher alone.
TEST(BannerAdHandlerWithoutDispatcher, StartingTheWaterfallFailsAsTheFrameworkIsNotInitialised) {
    engine::testing::TestApp app;
    Larkspan::testing::UseEnvironment();
    GlobalContext::CreateGlobalContext();
    BannerAdHandler handler;
    handler.RegisterAdProvider(MakeProvider<ScriptedBanner>("a"));
    EXPECT_THROW(handler.StartShowingBannerAds(), std::logic_error);
}

TEST_F(BannerAdHandlerTest, ProvidersAreFetchedInRegistrationOrderAndTheFirstToLoadIsShown) {
    std::vector<OnAdsEvent> events;
    // The pair of this and the constant's address identifies the callback; the unregister call
    // below repeats the pair with an empty function. It has to happen before the test ends, since
    // the lambda refers to the local events vector.
    EventCenter::RegisterEvent<OnAdsEvent>(
        EventCallbackWithData<OnAdsEvent>(this, &kFramesPerSecond, [&](OnAdsEvent& e) { events.push_back(e); }));
    // Long enough that no refresh falls within the 20 s run at the end; an unset interval would
    // refresh almost at once.
    handler->BannerAdsRefreshInterval = 1000;
    handler->StartShowingBannerAds();
    EXPECT_EQ(handler->currentlyFetchingProvider, a) << "registration order, not priority";
    EXPECT_TRUE(handler->isCountingdownForFetchTimeout);
    a->Fail();
    EXPECT_EQ(handler->currentlyFetchingProvider, b);
    b->Succeed();
    EXPECT_EQ(handler->ActiveProvider, b);
    EXPECT_EQ(handler->currentlyFetchingProvider, nullptr);
    EXPECT_EQ(b->shows, 1);
    EXPECT_TRUE(handler->IsShowingBannerAd());

    b->Impression("house", 0.1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].adsType, AdsType::Banner);
    EXPECT_EQ(events[0].network, "house");
    EXPECT_EQ(events[0].error, "none");
    EXPECT_EQ(events[0].state, AdsState::Success);
    EXPECT_EQ(events[0].source, "main_menu");
    EXPECT_EQ(events[0].value, static_cast<double>(0.1f)) << "narrowed to float precision";
    EventCenter::UnregisterEvent<OnAdsEvent>(EventCallbackWithData<OnAdsEvent>(this, &kFramesPerSecond, {}));

    Seconds(20);
    EXPECT_EQ(handler->ActiveProvider, b) << "the time-out was cancelled by the load";
    EXPECT_FALSE(handler->isCountingdownForFetchTimeout);
}

// The 15 s belong to the whole pass, not to one provider. At 14.5 s b is still being fetched, at
// 16 s it has timed out. The no-fill wait then runs from 15 s to 45 s, so nothing is loaded at 44
// s and a is loaded again by 45.5 s.
TEST_F(BannerAdHandlerTest, AFetchThatNeverAnswersTimesOutAfter15SecondsAndTheNextKeepsTheRunningCount) {
    handler->StartShowingBannerAds();
    Seconds(5.5);
    a->Fail();  // 5 s into the count-down
    ASSERT_EQ(handler->currentlyFetchingProvider, b);
    Seconds(9);
    EXPECT_EQ(handler->currentlyFetchingProvider, b);
    Seconds(1.5);
    EXPECT_EQ(handler->currentlyFetchingProvider, nullptr) << "b got the remaining 10 s";
    EXPECT_TRUE(handler->isCountingdownForNoFillFetch) << "every provider failed";
    EXPECT_EQ(a->loads, 1);
    Seconds(28);  // 44 s: the wait began at 15 s
    EXPECT_EQ(a->loads, 1);
    Seconds(1.5);
    EXPECT_EQ(a->loads, 2) << "after the 30 s no-fill wait the waterfall starts again";
    EXPECT_EQ(handler->currentlyFetchingProvider, a);
}

TEST_F(BannerAdHandlerTest, WithoutProvidersItWarnsAndWaitsForTheNoFillTimeout) {
    BannerAdHandler empty;
    engine::LogCapture log;
    empty.StartShowingBannerAds();
    EXPECT_TRUE(log.contains("No banner ads providers."));
    EXPECT_TRUE(empty.isCountingdownForNoFillFetch);
    // Pushed straight into the list after the start, so it can be found only if the list is read
    // again when the 30 s are over. The fixture's own handler is never started here, so the one
    // load comes from this handler.
    empty.AdProviders.push_back(a);
    Seconds(30.5);
    EXPECT_EQ(a->loads, 1) << "the wait takes a fresh copy of the providers";
    EXPECT_FALSE(empty.isCountingdownForNoFillFetch);
}

TEST_F(BannerAdHandlerTest, AShownBannerIsRefreshedAfterTheIntervalFromTheTopOfTheList) {
    handler->BannerAdsRefreshInterval = 10;
    handler->StartShowingBannerAds();
    a->Succeed();
    ASSERT_EQ(handler->ActiveProvider, a);
    // Changing the interval now must not move the running wait: the refresh still comes between
    // 9.5 s and 10.5 s, and so does the later one for b.
    handler->BannerAdsRefreshInterval = 99;  // the wait is built already
    Seconds(9.5);
    EXPECT_EQ(a->destroys, 0);
    Seconds(1);
    EXPECT_EQ(a->destroys, 1);
    EXPECT_EQ(a->loads, 2);
    EXPECT_EQ(handler->currentlyFetchingProvider, a);
    a->Fail();
    EXPECT_EQ(handler->ActiveProvider, nullptr) << "the failed provider was the shown one";
    EXPECT_EQ(a->destroys, 2);
    b->Succeed();
    EXPECT_EQ(handler->ActiveProvider, b);
    Seconds(10.5);
    EXPECT_EQ(b->destroys, 1) << "refreshed again after the same 10 s";
}

TEST_F(BannerAdHandlerTest, AnIntervalStillUnsetRefreshesOnTheNextFrame) {
    handler->StartShowingBannerAds();
    a->Succeed();
    app.step();
    app.step();
    EXPECT_EQ(a->destroys, 1);
    EXPECT_EQ(a->loads, 2);
}

// Four answers, each stopped by a different check: no provider, a provider that is not ready, a
// ready one that is not being fetched, and a failure from one not being fetched. None may disturb
// the fetch of a.
TEST_F(BannerAdHandlerTest, AnswersFromTheWrongProviderOrInTheWrongStateAreRejected) {
    handler->StartShowingBannerAds();
    engine::LogCapture log;
    handler->OnAdLoadSuccess(AdEventResult(nullptr, ""));
    handler->OnAdLoadSuccess(AdEventResult(b, ""));  // not ready
    b->ready = true;
    handler->OnAdLoadSuccess(AdEventResult(b, ""));
    handler->OnAdLoadFail(AdEventResult(b, ""));
    EXPECT_EQ(handler->ActiveProvider, nullptr);
    EXPECT_EQ(handler->currentlyFetchingProvider, a);
    EXPECT_TRUE(log.contains("Error: expecting provider to be non-null"));
    EXPECT_TRUE(log.contains("Error: expecting a ready ad provider here."));
    EXPECT_TRUE(log.contains("Loaded wrong ad provider"));
    EXPECT_TRUE(log.contains("CurrentlyFetchingProvider does not match larkadsProvider"));
}

TEST_F(BannerAdHandlerTest, StoppingDestroysEveryProviderAndHidingReachesTheShownOne) {
    handler->StartShowingBannerAds();
    a->Succeed();
    handler->ToggleBannerAdVisiblity(false);
    // The flag is inverted on its way down: visible = false reaches the provider as hide = true.
    EXPECT_EQ(a->hides, (std::vector<bool>{true}));
    EXPECT_TRUE(handler->isHidingBannerAd);
    handler->StopShowingBannerAds();
    EXPECT_EQ(handler->ActiveProvider, nullptr);
    EXPECT_EQ(a->destroys, 2) << "once as a provider, once as the shown one";
    EXPECT_EQ(b->destroys, 1);
    b->ready = true;
    handler->OnAdLoadSuccess(AdEventResult(b, ""));
    EXPECT_EQ(handler->ActiveProvider, nullptr) << "a stopped waterfall takes no banner";
    // Longer than the 15 s time-out and the 30 s no-fill wait together, so a surviving routine
    // would have loaded something by now.
    Seconds(60);
    EXPECT_EQ(a->loads, 1) << "nothing is fetched after a stop";
}

TEST_F(BannerAdHandlerTest, AHiddenWaterfallLoadsButDoesNotShow) {
    handler->ToggleBannerAdVisiblity(false);
    handler->StartShowingBannerAds();
    a->Succeed();
    EXPECT_EQ(handler->ActiveProvider, a);
    EXPECT_EQ(a->shows, 0);
}

TEST_F(BannerAdHandlerTest, DestroyingTheHandlerStopsItsRoutines) {
    handler->StartShowingBannerAds();
    handler.reset();
    // Had the routines outlived the handler, a would have timed out at 15 s and b would have been
    // loaded.
    Seconds(60);
    EXPECT_EQ(a->loads, 1);
    EXPECT_EQ(b->loads, 0);
}

}  // namespace
}  // namespace Larkspan::Larkads
