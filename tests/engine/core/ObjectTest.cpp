#include "engine/core/Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
namespace {

struct Built : Component {};

TEST(Object, InstanceIdsStayUniqueWhenObjectsAreMadeOnSeveralThreads) {
    constexpr int kThreads = 4, kEach = 5000;
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i) ids[t].push_back(Built().instanceId());
        });
    for (auto& t : threads) t.join();
    std::vector<int> all;
    for (auto& list : ids) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace engine
