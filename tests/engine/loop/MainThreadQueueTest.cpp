/*
 * Checks that tasks posted from any thread run only when drain() is called, and that drain()
 * returns how many it took. Each test clears the static queue first.
 */
#include "engine/loop/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/log/Log.h"

namespace engine {
namespace {

TEST(MainThreadQueue, RunsWorkerPostsOnDrainAndDefersPostsMadeWhileDraining) {
    MainThreadQueue::clear();
    int ran = 0;
    // The join makes sure the task is queued before the first drain. Its inner post waits for the
    // second drain, so ran goes 0, 1, 11.
    std::thread worker([&] { MainThreadQueue::post([&] { ++ran; MainThreadQueue::post([&] { ran += 10; }); }); });
    worker.join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(MainThreadQueue::drain(), 1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(MainThreadQueue::drain(), 1);
    EXPECT_EQ(ran, 11);
}

TEST(MainThreadQueue, AThrowingTaskIsLoggedAndTheRestOfItsBatchStillRuns) {
    MainThreadQueue::clear();
    LogCapture log;
    std::vector<int> ran;
    MainThreadQueue::post([&] { ran.push_back(1); });
    MainThreadQueue::post([] { throw std::runtime_error("completion broke"); });
    MainThreadQueue::post([&] { ran.push_back(3); });
    // The throwing task counts among the three.
    EXPECT_EQ(MainThreadQueue::drain(), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(log.count("completion broke"), 1);
    EXPECT_EQ(MainThreadQueue::pending(), 0);
}

}  // namespace
}  // namespace engine
