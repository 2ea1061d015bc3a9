/*
 * Exercises the host object that runs coroutines and queued actions for the ads code. Actions may
 * be queued from any thread and run in order on the main thread when a frame is stepped, whereas a
 * coroutine runs up to its first wait inside StartCoroutine. Each test creates its own TestApp,
 * and the host appears in that app's scene when Instance is first called.
 */
#include "ads/common/AdsCoroutineManager.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Larkspan::Ads {
namespace {

TEST(AdsCoroutineManager, TheHostIsOnePersistentObjectMadeOnFirstUse) {
    engine::testing::TestApp app;
    EXPECT_EQ(engine::SceneObject::find("[AdsCoroutineManager]"), nullptr);
    AdsCoroutineManagerInternal& host = AdsCoroutineManager::Instance();
    EXPECT_EQ(&AdsCoroutineManager::Instance(), &host);
    EXPECT_EQ(engine::SceneObject::find("[AdsCoroutineManager]"), &host.sceneObject());
}

TEST(AdsCoroutineManager, ARoutineRunsItsFirstStepAtOnceAndCanBeStopped) {
    engine::testing::TestApp app;
    int steps = 0;
    auto routine = [&]() -> engine::Routine {
        for (;;) {
            ++steps;
            co_await engine::nextFrame();
        }
    };
    // The count is 1 before any frame, then each frame resumes the loop once: two frames make it
    // 3.
    engine::RoutineHandle handle = AdsCoroutineManager::StartCoroutine(routine());
    EXPECT_EQ(steps, 1);
    app.runFrames(2);
    EXPECT_EQ(steps, 3);
    AdsCoroutineManager::StopCoroutine(handle);
    app.runFrames(2);
    EXPECT_EQ(steps, 3);
}

TEST(AdsCoroutineManager, QueuedActionsRunInOrderAtTheNextFrameAndAThrowDoesNotStopTheRest) {
    engine::testing::TestApp app;
    engine::LogCapture log;
    std::vector<std::string> ran;
    auto& host = AdsCoroutineManager::Instance();
    host.ExecuteInUpdate([&] { ran.push_back("a"); });
    // A null action is accepted and must not disturb those queued around it.
    host.ExecuteInUpdate(nullptr);
    host.ExecuteInUpdate([] { throw std::runtime_error("queued failure"); });
    host.ExecuteInUpdate([&] {
        ran.push_back("b");
        // Queued while the queue runs: waits for the next frame.
        AdsCoroutineManager::Instance().ExecuteInUpdate([&] { ran.push_back("c"); });
    });
    EXPECT_TRUE(ran.empty());
    app.step();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.contains("queued failure"));
    app.step();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AdsCoroutineManager, ActionsQueuedFromAnotherThreadRunOnTheMainThread) {
    engine::testing::TestApp app;
    auto& host = AdsCoroutineManager::Instance();
    const std::thread::id main = std::this_thread::get_id();
    std::vector<bool> onMain;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            host.ExecuteInUpdate([&onMain, main] { onMain.push_back(std::this_thread::get_id() == main); });
    });
    // Joining before the step means all 100 actions are queued when the frame runs, so one step is
    // enough. The worker only queues; onMain is written by the actions, and each entry tells
    // whether its action ran on the main thread.
    worker.join();
    app.step();
    EXPECT_EQ(onMain, std::vector<bool>(100, true));
}

}  // namespace
}  // namespace Larkspan::Ads
