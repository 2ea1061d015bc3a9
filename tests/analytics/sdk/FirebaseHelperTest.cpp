/*
 * Drives the FirebaseHelper singleton against a scripted AnalyticsSdk and checks what arrives
 * there, in what order and on which thread. Events logged before readiness wait in a queue that a
 * worker drains after Init, while crash lines and exceptions from that time are dropped. Callbacks
 * come back to the main thread, so tests step the app until a condition holds instead of counting
 * on a fixed number of frames. The device decision, privacy state and SDK script are set before
 * Init where they should shape the start.
 */
#include "analytics/sdk/FirebaseHelper.h"

#include "ads/manager/AdsManager.h"
#include "engine/log/Log.h"
#include "engine/sdk/AnalyticsSdk.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/privacy/PrivacyHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Larkspan {
namespace {

using engine::AnalyticsSdk;
using Status = AnalyticsSdk::DependencyStatus;

// A release build on a device that is not low-end, with the global context to host the routine.
void UseReleaseDevice() {
    testing::UseEnvironment({{"isDebugBuild", engine::Value(false)}});
    AdsManager::SetLEDDecision(false);
    GlobalContext::CreateGlobalContext();
}

// The SDK keeps each call as text with its arguments, so the match is on the whole string:
// "subscribe(news)" is found, "subscribe" alone is not.
bool Called(const std::string& call) {
    const auto calls = AnalyticsSdk::calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Names only, in the order the SDK took the events; tests that care about parameters read the
// events themselves.
std::vector<std::string> EventNames() {
    std::vector<std::string> names;
    for (const auto& event : AnalyticsSdk::events()) names.push_back(event.name);
    return names;
}

struct FirebaseHelperTest : ::testing::Test {
    engine::testing::TestApp app;
    engine::LogCapture log;
    void SetUp() override { UseReleaseDevice(); }
    bool Until(const std::function<bool()>& condition) { return test_support::stepUntil(app, condition, 100'000); }
    // Starts the forwarder and steps until its callback ran.
    void Start() {
        bool done = false;
        FirebaseHelper::Instance().Init([&] { done = true; });
        // A fatal assertion in a helper function leaves only that function, so a test that calls
        // Start goes on after a failed wait, with the failure recorded.
        ASSERT_TRUE(Until([&] { return done; }));
    }
};

TEST_F(FirebaseHelperTest, EventsBeforeReadinessReachTheSdkInOrderThroughTheWorkerDrain) {
    FirebaseHelper& helper = FirebaseHelper::Instance();
    // One event for each parameter type, all before Init, so all five have to pass through the
    // queue.
    helper.LogEvent("plain");
    helper.LogEventWithParameters("int", "n", 3);
    helper.LogEventWithParameters("long", "n", std::int64_t{1} << 40);
    helper.LogEventWithParameters("double", "x", 0.25);
    helper.LogEventWithParameters("text", "s", std::string("v"));
    EXPECT_TRUE(AnalyticsSdk::events().empty());
    helper.Init({});
    // The main thread keeps logging while the SDK's worker drains the queue.
    int next = 0;
    // How many events fit in before readiness depends on thread timing. The loop therefore counts
    // them in next, and its bound turns a start that never finishes into a failed assertion rather
    // than a hang.
    while (!helper.IsInit() && next < 100'000) {
        helper.LogEvent("during" + std::to_string(next++));
        app.step();
    }
    ASSERT_TRUE(helper.IsInit());
    helper.LogEvent("after");

    std::vector<std::string> expected{"plain", "int", "long", "double", "text"};
    // With next at 2 the expected names are plain, int, long, double, text, during0, during1,
    // after. An event sent twice, lost or overtaken at the switch from queue to direct sending
    // would break the comparison.
    for (int i = 0; i < next; ++i) expected.push_back("during" + std::to_string(i));
    expected.push_back("after");
    EXPECT_EQ(EventNames(), expected) << "each event once, in the order logged";
    const auto events = AnalyticsSdk::events();
    EXPECT_EQ(events[1].parameters, (std::vector<AnalyticsSdk::Parameter>{{"n", std::int64_t{3}}})) << "an int is widened";
    // The value needs more than 32 bits, so any narrowing on its way through the queue would
    // change it.
    EXPECT_EQ(events[2].parameters, (std::vector<AnalyticsSdk::Parameter>{{"n", std::int64_t{1} << 40}}));
    EXPECT_EQ(events[3].parameters, (std::vector<AnalyticsSdk::Parameter>{{"x", 0.25}}));
    EXPECT_EQ(events[4].parameters, (std::vector<AnalyticsSdk::Parameter>{{"s", std::string("v")}}));
    EXPECT_TRUE(helper.CachedEvents().empty());
}

TEST(FirebaseHelperStartTest, TheStartCallbackRunsOnceOnTheMainThreadWhateverTheSdkAnswers) {
    struct Case {
        Status status;
        bool ready;
    };
    // Each status gets its own TestApp and its own scripted answer before Init, so one event is
    // logged on each side of the start in every case.
    for (const Case& c : {Case{Status::Available, true}, Case{Status::UnavailableMissing, false},
                          Case{Status::UnavailableUpdateRequired, false}}) {
        SCOPED_TRACE(AnalyticsSdk::statusName(c.status));
        engine::testing::TestApp fresh;
        UseReleaseDevice();
        AnalyticsSdk::script().dependencies = c.status;
        FirebaseHelper& helper = FirebaseHelper::Instance();
        helper.LogEvent("early");
        int runs = 0;
        bool onMain = true;
        const std::thread::id main = std::this_thread::get_id();
        helper.Init([&] {
            ++runs;
            // The flag is combined with its old value, so a single call on another thread keeps it
            // false even if a later call is on the main thread.
            onMain = onMain && std::this_thread::get_id() == main;
        });
        ASSERT_TRUE(test_support::stepUntil(fresh, [&] { return runs > 0; }, 100'000));
        // The wait ends at the first callback; the extra frames give a second one time to show up
        // in the count.
        fresh.runFrames(30);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(onMain);
        EXPECT_EQ(helper.IsInit(), c.ready);
        helper.LogEvent("later");
        helper.LogEventToCrashlytics("line");
        if (c.ready) {
            EXPECT_EQ(EventNames(), (std::vector<std::string>{"early", "later"}));
            EXPECT_TRUE(Called("crash.log(line)"));
        } else {
            EXPECT_TRUE(AnalyticsSdk::events().empty()) << "nothing is ever sent";
            // The two are "early", which was never drained, and "later", which was queued although
            // the start had already answered.
            EXPECT_EQ(helper.CachedEvents().size(), 2u) << "the queue keeps growing";
            EXPECT_FALSE(Called("crash.log(line)")) << "crash lines are dropped, not queued";
        }
    }
}

TEST(FirebaseHelperStartTest, ReadinessSettlesCollectionUserIdAndCrashKeys) {
    struct Case {
        const char* name;
        bool optedOutBefore;
        bool optOutDuringRun;
        bool collecting;
    };
    for (const Case& c : {Case{"opted in", false, false, true}, Case{"opted out before the start", true, false, false},
                          Case{"opted out during the run", false, true, false}}) {
        SCOPED_TRACE(c.name);
        engine::testing::TestApp fresh;
        UseReleaseDevice();
        if (c.optedOutBefore) PrivacyHelper::Instance().SetIsOptOut(true);
        FirebaseHelper& helper = FirebaseHelper::Instance();
        // This call comes before Init and leaves SDK collection on. What switches collection off
        // in the second case is the privacy state, which is applied when the SDK becomes ready.
        helper.OptOut();
        EXPECT_TRUE(AnalyticsSdk::analyticsCollectionEnabled()) << "an opt-out before readiness does nothing at once";
        helper.Init({});
        // Three crash keys are taken as the sign that the readiness work has run. Init gets an
        // empty callback here, so there is no other signal to wait for.
        ASSERT_TRUE(test_support::stepUntil(fresh, [] { return AnalyticsSdk::crashKeys().size() == 3; }, 100'000));
        // Set only after readiness, so this case shows that a change of the privacy state reaches
        // the running SDK without another Init.
        if (c.optOutDuringRun) PrivacyHelper::Instance().SetIsOptOut(true);
        EXPECT_EQ(AnalyticsSdk::analyticsCollectionEnabled(), c.collecting);
        EXPECT_EQ(AnalyticsSdk::crashCollectionEnabled(), c.collecting);
        const std::string udid = engine::Application::identity().deviceId;
        EXPECT_TRUE(Called("setUserId(" + udid + ")"));
        EXPECT_TRUE(Called("crash.setUserId(" + udid + ")"));
        // Debug is NO because the environment is a release build. The test supplies neither a
        // country nor a flight, which leaves the empty text and -1.
        EXPECT_EQ(AnalyticsSdk::crashKeys(),
                  (std::map<std::string, std::string>{{"Country", ""}, {"Debug", "NO"}, {"Flight", "-1"}}));
    }
}

// The token used to be written by the fetch's worker continuation while the main thread read it.
TEST_F(FirebaseHelperTest, TheTokenIsHandedToTheMainThread) {
    AnalyticsSdk::script().token = "fetched-token";
    FirebaseHelper& helper = FirebaseHelper::Instance();
    Start();
    const std::thread::id main = std::this_thread::get_id();
    std::string got;
    bool onMain = false;
    // The thread is noted inside the callback, since the token's value alone would not show where
    // it was delivered.
    helper.FetchFirebaseToken([&](const std::string& token) {
        got = token;
        onMain = std::this_thread::get_id() == main;
    });
    ASSERT_TRUE(Until([&] { return !got.empty(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(helper.FirebaseToken(), "fetched-token");

    std::string again;
    helper.FetchFirebaseToken([&](const std::string& token) { again = token; });
    // No step lies between the request and this check, so the callback must have run inside the
    // call.
    EXPECT_EQ(again, "fetched-token") << "a known token answers at once";
    const auto calls = AnalyticsSdk::calls();
    // Two fetches were made but only the first asked the SDK; the second was answered from the
    // stored token.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "getTokenAsync"), 1);

    // A token the SDK delivers on its own replaces the stored one without a new fetch, but only
    // after the app has stepped.
    AnalyticsSdk::deliverToken("refreshed");
    ASSERT_TRUE(Until([&] { return helper.FirebaseToken() == "refreshed"; }));
}

TEST_F(FirebaseHelperTest, AFailedDrainDropsTheRestOfTheQueueAndLaterEventsGoOn) {
    // The scripted SDK raises on events with this name, both while the queue is drained and when
    // they are sent directly.
    AnalyticsSdk::script().raisesOnEvent = "bad";
    FirebaseHelper& helper = FirebaseHelper::Instance();
    helper.LogEvent("first");
    helper.LogEvent("bad");
    helper.LogEvent("dropped");
    Start();
    // Counted before "bad" is logged again, so the one line belongs to the drain. By then "first"
    // has been sent and "dropped" has been discarded with the rest of the queue.
    EXPECT_EQ(log.count("Process cached events error the SDK refused the event bad"), 1);
    // With the SDK ready this goes straight to it and is refused again. The error must not leave
    // LogEvent, or the test would end before "later".
    helper.LogEvent("bad");
    helper.LogEvent("later");
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"first", "later"}));
}

TEST_F(FirebaseHelperTest, AdImpressionsCarryTheirParametersInOrderWhenSwitchedOn) {
    Start();
    Ads::AdInfo info;
    info.AdNetwork = "net";
    info.AdId = "unit-7";
    info.AdFormat = "rewarded";
    info.Revenue = 0.0125;
    info.CurrencyCode = "USD";
    FirebaseHelper& helper = FirebaseHelper::Instance();
    // Of the three calls only the second may send: the first has no info, and the third comes
    // after the switch is turned off. That is why exactly one event is expected.
    helper.SendAdImpression(nullptr, Ads::Mediation::AdMob);
    helper.SendAdImpression(&info, Ads::Mediation::AdMob);
    GlobalContext::Environment().enableFirebaseAdImpressionLogging = false;
    helper.SendAdImpression(&info, Ads::Mediation::AdMob);
    const auto events = AnalyticsSdk::events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "ad_impression");
    // The platform text comes from the mediation argument and the unit name from AdId. Revenue
    // stays a double, so it is compared as a number and not as text.
    EXPECT_EQ(events[0].parameters, (std::vector<AnalyticsSdk::Parameter>{{"ad_platform", std::string("AdMob")},
                                                                          {"ad_source", std::string("net")},
                                                                          {"ad_unit_name", std::string("unit-7")},
                                                                          {"ad_format", std::string("rewarded")},
                                                                          {"value", 0.0125},
                                                                          {"currency", std::string("USD")}}));
}

TEST_F(FirebaseHelperTest, AttributeMapsLoseEntriesWithAnEmptyKeyOrValue) {
    Start();
    // Four entries go in and two survive: the first has no key and "b" has no value. The event
    // itself is still sent.
    FirebaseHelper::Instance().LogFirebaseEventWithAttributes("e", {{"", "x"}, {"a", "1"}, {"b", ""}, {"c", "3"}});
    // An empty map does not suppress the event; it goes out without parameters.
    FirebaseHelper::Instance().LogFirebaseEventWithAttributes("empty", {});
    const auto events = AnalyticsSdk::events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].parameters, (std::vector<AnalyticsSdk::Parameter>{{"a", std::string("1")}, {"c", std::string("3")}}));
    EXPECT_TRUE(events[1].parameters.empty());
}

TEST_F(FirebaseHelperTest, OnALowEndDeviceNothingReachesTheSdkAndInitAnswersAtOnce) {
    // Replaces the decision made in SetUp, and has to come before Init, which answers differently
    // on such a device.
    AdsManager::SetLEDDecision(true);
    FirebaseHelper& helper = FirebaseHelper::Instance();
    bool answered = false;
    helper.Init([&] { answered = true; });
    // Checked before any step, so the callback has run inside Init itself.
    EXPECT_TRUE(answered);
    helper.LogEvent("e");
    helper.LogEventWithParameters("e", "k", 1);
    helper.LogEventWithParameters("e", "k", std::int64_t{1});
    helper.LogEventWithParameters("e", "k", 1.0);
    helper.LogEventWithParameters("e", "k", std::string("v"));
    helper.LogFirebaseEventWithAttributes("e", {{"k", "v"}});
    helper.LogEventToCrashlytics("line");
    helper.LogException(std::runtime_error("boom"));
    helper.SubscribeAsync("news");
    helper.UnsubscribeAsync("news");
    helper.FetchFirebaseToken([](const std::string&) {});
    // Work handed to a later frame would show up here, so the empty call list also covers delayed
    // calls.
    app.runFrames(30);
    EXPECT_TRUE(AnalyticsSdk::calls().empty());
    // Nothing is queued either; otherwise the queue would grow all session with no drain to empty
    // it.
    EXPECT_TRUE(helper.CachedEvents().empty());
}

TEST_F(FirebaseHelperTest, CrashReportsAndTopicsGoToTheSdkOnceReady) {
    FirebaseHelper& helper = FirebaseHelper::Instance();
    helper.SubscribeAsync("news");
    // Exceptions are not held for later: this one is missing even after Start, while the topic
    // request made just before it goes through.
    helper.LogException(std::runtime_error("too early"));
    Start();
    helper.LogEventToCrashlytics("line");
    helper.LogException(std::runtime_error("boom"));
    helper.UnsubscribeAsync("news");
    EXPECT_TRUE(Called("subscribe(news)")) << "topics need no readiness";
    EXPECT_FALSE(Called("crash.recordException(too early)"));
    EXPECT_TRUE(Called("crash.log(line)"));
    EXPECT_TRUE(Called("crash.recordException(boom)"));
    // The topic was added before the start and removed after it, so both calls must have acted on
    // the same set of topics.
    EXPECT_TRUE(AnalyticsSdk::topics().empty());
}

}  // namespace
}  // namespace Larkspan
