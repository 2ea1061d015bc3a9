/*
 * Checks the scripted analytics SDK through its static interface: a test sets what script() should
 * answer, makes calls, then reads back events(), calls(), topics() and crash keys. Two threads
 * matter here. The dependency answer, the token and the messages reach their callbacks on the
 * SDK's worker thread, while work given to runOnMainThread waits for the next app.step(). A
 * TestApp has to exist first, because the SDK's recorded calls and pending work start afresh with
 * each new one.
 */
#include "engine/sdk/AnalyticsSdk.h"

#include "engine/testing/TestApp.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

using Status = AnalyticsSdk::DependencyStatus;

struct AnalyticsSdkTest : ::testing::Test {
    testing::TestApp app;
    // Keeps stepping the fixture's app while it waits, since an answer from the worker comes at no
    // fixed frame. The last argument bounds the wait, so a lost answer fails the test instead of
    // hanging it.
    bool waitFor(const std::function<bool()>& condition) { return test_support::stepUntil(app, condition, 100'000); }
};

TEST(AnalyticsSdkStandInTest, TheDependencyCheckAnswersTheScriptedStatusOnTheWorkerThread) {
    for (Status scripted : {Status::Available, Status::UnavailableMissing, Status::UnavailableOther}) {
        // A new app per status keeps the passes apart: the check of calls() below expects exactly
        // one entry, and would find two on the second pass if the record carried over.
        testing::TestApp fresh;
        AnalyticsSdk::script().dependencies = scripted;
        std::atomic<bool> done{false}, onWorker{false};
        // Not atomic, yet read from the test thread: the callback writes it before storing done,
        // and the test reads it after loading done as true, which orders the two accesses. Setting
        // done earlier in the callback would make this a data race.
        std::optional<Status> answer;
        AnalyticsSdk::checkAndFixDependencies([&](Status status) {
            onWorker = AnalyticsSdk::onSdkThread();
            answer = status;
            done = true;
        });
        ASSERT_TRUE(test_support::stepUntil(fresh, [&] { return done.load(); }, 100'000)) << AnalyticsSdk::statusName(scripted);
        EXPECT_TRUE(onWorker);
        EXPECT_EQ(answer, scripted);
        EXPECT_EQ(AnalyticsSdk::calls(), std::vector<std::string>{"checkAndFixDependencies"});
    }
}

TEST_F(AnalyticsSdkTest, MainThreadWorkRunsAtTheNextFrameInPostingOrder) {
    std::vector<int> ran;
    AnalyticsSdk::runOnMainThread([&] { ran.push_back(1); });
    AnalyticsSdk::runOnMainThread([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    app.step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(AnalyticsSdkTest, EventsKeepTheirTypedParametersInOrder) {
    AnalyticsSdk::logEvent("plain");
    AnalyticsSdk::logEvent("typed", {{"text", std::string("a b")}, {"whole", std::int64_t{7}}, {"real", 0.5}});
    const auto events = AnalyticsSdk::events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (AnalyticsSdk::Event{"plain", {}}));
    ASSERT_EQ(events[1].parameters.size(), 3u);
    // std::get throws if the variant holds another type, so this also proves that 7 stayed a
    // 64-bit integer and was not turned into a real or a text.
    EXPECT_EQ(std::get<std::int64_t>(events[1].parameters[1].value), 7);
    EXPECT_EQ(AnalyticsSdk::calls(),
              (std::vector<std::string>{"logEvent(plain,{})", "logEvent(typed,{text=\"a b\",whole=7,real=0.5})"}));
}

TEST_F(AnalyticsSdkTest, AScriptedRefusalRaisesAndRecordsNothing) {
    AnalyticsSdk::script().raisesOnEvent = "bad";
    EXPECT_THROW(AnalyticsSdk::logEvent("bad"), std::runtime_error);
    AnalyticsSdk::logEvent("good");
    // The refused event leaves no trace in events(), so "good" sits at index 0, and the refusal
    // does not block later events with other names.
    ASSERT_EQ(AnalyticsSdk::events().size(), 1u);
    EXPECT_EQ(AnalyticsSdk::events()[0].name, "good");
}

TEST_F(AnalyticsSdkTest, SwitchesKeysAndTopicsKeepTheirLastState) {
    EXPECT_TRUE(AnalyticsSdk::analyticsCollectionEnabled());
    EXPECT_TRUE(AnalyticsSdk::crashCollectionEnabled());
    AnalyticsSdk::setAnalyticsCollectionEnabled(false);
    AnalyticsSdk::setCrashCollectionEnabled(false);
    AnalyticsSdk::crashSetCustomKey("Flight", "3");
    AnalyticsSdk::crashSetCustomKey("Flight", "4");
    AnalyticsSdk::subscribe("news");
    AnalyticsSdk::subscribe("news");
    AnalyticsSdk::subscribe("sales");
    // One unsubscribe undoes both subscriptions to "news", so topics behave as a set and not as a
    // counter.
    AnalyticsSdk::unsubscribe("news");
    EXPECT_FALSE(AnalyticsSdk::analyticsCollectionEnabled());
    EXPECT_FALSE(AnalyticsSdk::crashCollectionEnabled());
    EXPECT_EQ(AnalyticsSdk::crashKeys(), (std::map<std::string, std::string>{{"Flight", "4"}}));
    EXPECT_EQ(AnalyticsSdk::topics(), std::vector<std::string>{"sales"});
}

TEST_F(AnalyticsSdkTest, TheTokenAndMessagesArriveOnTheWorkerThread) {
    AnalyticsSdk::script().token = "tok-1";
    // Guards seen, which the worker appends to while the waiting test thread polls its size.
    std::mutex mutex;
    std::vector<std::string> seen;
    // The callbacks count wrong-thread calls here and the test thread checks the total once the
    // wait is over.
    std::atomic<int> offWorker{0};
    auto note = [&](std::string line) {
        if (!AnalyticsSdk::onSdkThread()) ++offWorker;
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(std::move(line));
    };
    ScopedConnection token = AnalyticsSdk::tokenReceived().connect([&](const std::string& t) { note("token " + t); });
    ScopedConnection message = AnalyticsSdk::messageReceived().connect([&](const std::string& f) { note("from " + f); });
    // The fetch is requested before the two deliveries, and the expected list relies on the worker
    // answering in that same order.
    AnalyticsSdk::getTokenAsync([&](std::string t) { note("fetched " + t); });
    AnalyticsSdk::deliverToken("tok-2");
    AnalyticsSdk::deliverMessage("sender");
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size() == 3;
    }));
    EXPECT_EQ(offWorker.load(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"fetched tok-1", "token tok-2", "from sender"}));
}

TEST(AnalyticsSdkStandInTest, WorkPostedBeforeAResetDoesNotRunAfterIt) {
    // Declared outside the block because the posted lambda holds a reference to it and must not
    // outlive it, even if the work wrongly ran under the second app.
    bool ran = false;
    {
        testing::TestApp first;
        // The first app is destroyed without a step, so this work is still pending when the second
        // app starts and takes its frame.
        AnalyticsSdk::runOnMainThread([&] { ran = true; });
    }
    testing::TestApp next;
    next.step();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(AnalyticsSdk::calls().empty());
}

}  // namespace
}  // namespace engine
