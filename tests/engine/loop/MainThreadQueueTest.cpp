#include "engine/loop/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace engine {
namespace {

TEST(MainThreadQueue, RunsWorkerPostsOnDrainAndDefersPostsMadeWhileDraining) {
    MainThreadQueue::clear();
    int ran = 0;
    std::thread worker([&] { MainThreadQueue::post([&] { ++ran; MainThreadQueue::post([&] { ran += 10; }); }); });
    worker.join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(MainThreadQueue::drain(), 1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(MainThreadQueue::drain(), 1);
    EXPECT_EQ(ran, 11);
}

}  // namespace
}  // namespace engine
