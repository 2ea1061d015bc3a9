/*
 * Runs a table keyed by address through the same random steps as a std::unordered_map and compares
 * the two, then pins down null keys and the empty table.
 */
#include "engine/core/PointerTable.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

// Random sets, overwrites and erases against the standard map, on keys packed closely (one
// array), so runs of neighbours form and erases shift entries back across them and the wrap.
TEST(PointerTable, RandomSetsAndErasesFindWhatAMapFinds) {
    std::vector<long long> storage(300);
    // A fixed seed makes a failing round repeat exactly.
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        PointerTable<int> table;
        // Odd rounds reserve room first, even ones start without it, so both ways of growing get
        // exercised.
        if (round % 2) table.reserve(40);
        std::unordered_map<const void*, int> model;
        // From 20 keys in round 0 to 286 in round 19, which stays inside the 300 elements of
        // storage.
        const int keys = 20 + round * 14;
        for (int step = 0; step < 3000; ++step) {
            const void* key = &storage[std::uniform_int_distribution<int>(0, keys - 1)(rng)];
            if (rng() % 3 == 0) {
                table.erase(key);
                model.erase(key);
            } else {
                const int value = static_cast<int>(rng() % 1000);
                table.set(key, value);
                model[key] = value;
            }
            ASSERT_EQ(table.size(), model.size());
        }
        for (int k = 0; k < keys; ++k) {
            const void* key = &storage[k];
            const int* found = table.find(key);
            auto it = model.find(key);
            ASSERT_EQ(found != nullptr, it != model.end()) << "key " << k << " round " << round;
            if (found) {
                EXPECT_EQ(*found, it->second);
            }
        }
        // Comparing values alone would miss an entry that was skipped or visited twice, hence the
        // count.
        size_t visited = 0;
        table.forEach([&](const void* key, int value) {
            ++visited;
            EXPECT_EQ(model.at(key), value);
        });
        EXPECT_EQ(visited, model.size());
    }
}

TEST(PointerTable, NullIsNoKeyAndAnEmptyTableFindsNothing) {
    PointerTable<int> table;
    int a = 0;
    EXPECT_EQ(table.find(&a), nullptr);
    EXPECT_EQ(table.find(nullptr), nullptr);
    table.erase(&a);
    // The stored value is 0, so presence has to show in the returned pointer, not in the value.
    table.set(&a, 0);
    EXPECT_EQ(table.find(nullptr), nullptr);
    ASSERT_NE(table.find(&a), nullptr);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(&a), nullptr);
}

}  // namespace
}  // namespace engine
