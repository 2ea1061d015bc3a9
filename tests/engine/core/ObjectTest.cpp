#include "engine/core/Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/BlockPool.h"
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

// An object and its liveness block are two blocks of the pool, given back when the last of them
// goes (the block when the last handle does): a second round of the same objects takes no new
// memory, also with handles outliving their objects.
TEST(Object, ObjectsAndTheirLivenessBlocksComeFromThePool) {
    std::thread([] {
        constexpr int kObjects = 50;
        auto round = [] {
            const BlockPool::Counts before = BlockPool::counts();
            std::vector<std::unique_ptr<Built>> objects;
            std::vector<Handle<Built>> handles;
            for (int i = 0; i < kObjects; ++i) {
                objects.push_back(std::make_unique<Built>());
                handles.emplace_back(objects.back().get());
            }
            objects.clear();
            for (const Handle<Built>& handle : handles) EXPECT_FALSE(handle);
            handles.clear();
            const BlockPool::Counts after = BlockPool::counts();
            return std::pair(after.handedOut - before.handedOut, after.fromSystem - before.fromSystem);
        };
        const auto [handedOut, fromSystem] = round();
        EXPECT_EQ(handedOut, 2 * kObjects);
        EXPECT_GT(fromSystem, 0);
        EXPECT_EQ(round(), std::pair(2LL * kObjects, 0LL));
    }).join();
}

}  // namespace
}  // namespace engine
