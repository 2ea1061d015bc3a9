/*
 * Checks that seeding makes the random draws repeatable, that ranges respect their bounds, and
 * that the state hash can be read without advancing the generator.
 */
#include "engine/random/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace engine {
namespace {

TEST(Random, SameSeedGivesSameDrawsAndRangesKeepTheirBounds) {
    Random::seed(42);
    int a = Random::range(0, 1000);
    std::string g = Random::guid();
    Random::seed(42);
    EXPECT_EQ(Random::range(0, 1000), a);
    EXPECT_EQ(Random::guid(), g);
    EXPECT_EQ(g.size(), 32u);
    EXPECT_EQ(g.find_first_not_of("0123456789abcdef"), std::string::npos);

    std::set<int> ints;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::range(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 3);
        ints.insert(v);
        float f = Random::range(1.5f, 2.5f);
        ASSERT_GE(f, 1.5f);
        ASSERT_LE(f, 2.5f);
    }
    // Whole-number ranges leave out the upper bound, so -3 to 3 has six values, -3 to 2, and 2000
    // draws must hit them all. The float range may return its upper bound.
    EXPECT_EQ(ints.size(), 6u);
    EXPECT_EQ(Random::range(5, 5), 5);
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(Random::range(7, 2), 7);
}

TEST(Random, StateHashFollowsTheStateAndDrawsNothing) {
    Random::seed(3);
    const uint32_t seeded = Random::stateHash();
    EXPECT_EQ(Random::stateHash(), seeded);
    const uint32_t draw = Random::nextUInt();
    EXPECT_NE(Random::stateHash(), seeded);
    Random::seed(3);
    EXPECT_EQ(Random::stateHash(), seeded);
    EXPECT_EQ(Random::nextUInt(), draw);
    Random::seed(4);
    EXPECT_NE(Random::stateHash(), seeded);
}

}  // namespace
}  // namespace engine
