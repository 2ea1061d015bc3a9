/*
 * Checks where and when GlobalDispatcher runs the work it is given. On the main thread Invoke and
 * InvokeAsync run an action at once; from another thread they queue it for RunQueue, and Invoke
 * also blocks its caller until the action has run. Frame and delay requests are carried by the
 * global context and advance as the test app steps frames. Init has to precede all of these calls,
 * so the tests make that call themselves and the fixture leaves it out.
 */
#include "ads/larkads/GlobalDispatcher.h"

#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Larkspan::Larkads {
namespace {

// Polls until a worker's action is in the queue, yielding so that the worker gets to run. There is
// no time limit: if fewer than count actions are ever queued, the test hangs.
void WaitUntilQueued(int count) {
    while (GlobalDispatcher::MAIN_QUEUE_DISPATCHER()->QueuedCount() < count) std::this_thread::yield();
}

struct GlobalDispatcherTest : ::testing::Test {
    engine::testing::TestApp app;
    GlobalDispatcherTest() { testing::UseEnvironment(); }
};

TEST_F(GlobalDispatcherTest, EveryCallBeforeInitFailsWithItsMessage) {
    std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"IsMainThread", [] { GlobalDispatcher::IsMainThread(); }},
        {"Invoke", [] { GlobalDispatcher::Invoke([] {}); }},
        {"InvokeAsync", [] { GlobalDispatcher::InvokeAsync([] {}); }},
        {"InvokeAfterEndOfFrame", [] { GlobalDispatcher::InvokeAfterEndOfFrame([] {}); }},
        {"InvokeAfterNumberOfFrames", [] { GlobalDispatcher::InvokeAfterNumberOfFrames(1, [] {}); }},
        {"InvokeAfterDelay", [] { GlobalDispatcher::InvokeAfterDelay(1, [] {}); }},
        {"RunQueue", [] { GlobalDispatcher::RunQueue(); }},
    };
    for (const auto& [name, call] : calls) {
        // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
        // ADD_FAILURE does not leave the loop, so one entry point that fails to throw does not
        // hide the others.
        try {
            call();
            ADD_FAILURE() << name << " did not throw";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Call GlobalDispatcher.Init() first.") << name;
        }
    }
}

TEST_F(GlobalDispatcherTest, OnTheMainThreadWorkRunsAtOnceAndFromAWorkerItWaitsForTheQueue) {
    GlobalDispatcher::Init();
    std::vector<std::string> ran;
    GlobalDispatcher::InvokeAsync([&] { ran.push_back("main async"); });
    GlobalDispatcher::Invoke([&] { ran.push_back("main sync"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"main async", "main sync"}));
    EXPECT_TRUE(GlobalDispatcher::IsMainThread());

    // Starts as true, the wrong answer, so the check below passes only if the worker really wrote
    // false.
    bool workerIsMain = true;
    std::thread worker([&] {
        workerIsMain = GlobalDispatcher::IsMainThread();
        GlobalDispatcher::InvokeAsync([&] { ran.push_back("worker 1"); });
        GlobalDispatcher::InvokeAsync([&] { ran.push_back("worker 2"); });
    });
    // Joining first makes it safe to read ran and workerIsMain here without a lock, as the worker
    // has finished with both.
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(ran.size(), 2u) << "queued, not run";
    GlobalDispatcher::RunQueue();
    EXPECT_EQ(ran, (std::vector<std::string>{"main async", "main sync", "worker 1", "worker 2"}));
}

TEST_F(GlobalDispatcherTest, InvokeFromAWorkerBlocksItUntilTheMainThreadHasRunTheAction) {
    GlobalDispatcher::Init();
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        GlobalDispatcher::Invoke([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // Joining here instead would deadlock: the worker is blocked inside Invoke until this thread
    // runs the queue. Once the action is known to be queued, returned must still be false,
    // whatever the thread timing.
    WaitUntilQueued(1);
    EXPECT_FALSE(returned.load());
    GlobalDispatcher::RunQueue();
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(GlobalDispatcherTest, ACallbackMayWaitForAWorkerThatQueuesMoreWithoutDeadlock) {
    GlobalDispatcher::Init();
    std::vector<std::string> ran;
    // Started from a thread because on the main thread InvokeAsync would run the action at once.
    // Joining it before the next thread starts fixes the queue order.
    std::thread outside([&] { GlobalDispatcher::InvokeAsync([&] { ran.push_back("first"); }); });
    outside.join();
    // The first callback waits for a worker that queues: with the queue's lock held while
    // callbacks run, the worker could never get it.
    std::thread queuer([&] {
        GlobalDispatcher::InvokeAsync([&] {
            ran.push_back("waiting");
            std::thread inner([&] { GlobalDispatcher::InvokeAsync([&] { ran.push_back("queued meanwhile"); }); });
            inner.join();
        });
    });
    queuer.join();
    // This run takes the two actions queued before it. The one added by the inner thread during
    // the run is left for the next RunQueue, so an action that queues more work cannot keep a run
    // going forever.
    GlobalDispatcher::RunQueue();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "waiting"}));
    GlobalDispatcher::RunQueue();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "waiting", "queued meanwhile"}));
}

TEST_F(GlobalDispatcherTest, AThrowingCallbackEndsTheRunAndTheRestWaitForTheNext) {
    GlobalDispatcher::Init();
    std::vector<std::string> ran;
    std::thread worker([&] {
        GlobalDispatcher::InvokeAsync([&] { ran.push_back("a"); });
        GlobalDispatcher::InvokeAsync([] { throw std::runtime_error("broken callback"); });
        GlobalDispatcher::InvokeAsync([&] { ran.push_back("b"); });
    });
    worker.join();
    EXPECT_THROW(GlobalDispatcher::RunQueue(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    // Of three queued actions, the first ran and the second was taken out before it threw, which
    // leaves one. If the throwing action stayed in the queue, the next run would fail on it again
    // and never reach b.
    EXPECT_EQ(GlobalDispatcher::MAIN_QUEUE_DISPATCHER()->QueuedCount(), 1);
    GlobalDispatcher::RunQueue();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
}

TEST_F(GlobalDispatcherTest, FrameAndDelayRequestsNeedTheGlobalContext) {
    GlobalDispatcher::Init();
    // The frame count is 2 because a count of 0 runs the action at once and would not put the
    // request on the context.
    for (auto call : {std::function<void()>([] { GlobalDispatcher::InvokeAfterEndOfFrame([] {}); }),
                      std::function<void()>([] { GlobalDispatcher::InvokeAfterNumberOfFrames(2, [] {}); })}) {
        try {
            call();
            ADD_FAILURE() << "did not throw";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Setup GlobalContext first.");
        }
    }
    bool ran = false;
    GlobalDispatcher::InvokeAfterDelay(0, [&] { ran = true; });
    app.runFrames(3);
    EXPECT_FALSE(ran) << "without the global context a delay does nothing";
}

// A request for 2 frames is still waiting after the first step and runs in the second, while the
// end-of-frame action runs in the first. The three further frames show that neither repeats.
TEST_F(GlobalDispatcherTest, FrameCountsAndDelaysRunOnTheGlobalContext) {
    GlobalContext::CreateGlobalContext();
    GlobalDispatcher::Init();
    int zero = 0, two = 0, endOfFrame = 0;
    GlobalDispatcher::InvokeAfterNumberOfFrames(0, [&] { ++zero; });
    EXPECT_EQ(zero, 1) << "0 frames: at once";
    GlobalDispatcher::InvokeAfterNumberOfFrames(2, [&] { ++two; });
    GlobalDispatcher::InvokeAfterEndOfFrame([&] { ++endOfFrame; });
    app.step();
    EXPECT_EQ(endOfFrame, 1);
    EXPECT_EQ(two, 0);
    app.step();
    EXPECT_EQ(two, 1);
    app.runFrames(3);
    EXPECT_EQ(two, 1);
    EXPECT_EQ(endOfFrame, 1);

    bool delayed = false;
    engine::Time::setTimeScale(0);
    GlobalDispatcher::InvokeAfterDelay(0.5f, [&] { delayed = true; });
    app.runFrames(120);
    EXPECT_FALSE(delayed) << "scaled time stands still";
    engine::Time::setTimeScale(1);
    // The delay of 0.5 s is 30 frames at 60 a second. The 120 frames at time scale 0 added
    // nothing, so 20 frames are too few and 40 are enough.
    app.runFrames(20);
    EXPECT_FALSE(delayed);
    app.runFrames(20);
    EXPECT_TRUE(delayed);
}

}  // namespace
}  // namespace Larkspan::Larkads
