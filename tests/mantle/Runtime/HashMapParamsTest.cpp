/*
 * Pins down the arithmetic that turns a requested capacity into a slot count, a load limit, a
 * probe jump and a next size. A capacity is divided by the load factor and taken up to a size from
 * a fixed ladder; the limit is that size times the load factor, rounded to the nearest integer.
 * The expected numbers are exact, so a change of rounding or ladder shows up here before it alters
 * how maps grow.
 */
#include "mantle/Runtime/HashMapParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Larkspan::Mantle::HashMapParams;
using Larkspan::Mantle::TruncToInt32;

TEST(HashMapParams, DefaultIsSeventeenSlotsHoldingTwelve) {
    const HashMapParams built(10, 0.72f, false, 101);
    EXPECT_EQ(built, HashMapParams::Default);
    EXPECT_EQ(HashMapParams::Default.MinSize, 17);
    EXPECT_EQ(HashMapParams::Default.StoredSize, 17);
    EXPECT_FLOAT_EQ(HashMapParams::Default.LoadFactor, 0.72f);
    EXPECT_EQ(HashMapParams::Default.HashPrime, 101);
    EXPECT_FLOAT_EQ(HashMapParams::Default.GrowFactor, 2.0f);
    EXPECT_EQ(HashMapParams::Default.CalcLoadLimit(), 12);
    // The second constructor takes its arguments in another order but must build an equal record.
    EXPECT_EQ(HashMapParams(101, false, 0.72f), HashMapParams::Default);
}

TEST(HashMapParams, CapacitiesGiveLadderSizesAndLimits) {
    struct Case {
        int32_t capacity, slots, limit;
    };
    // Capacity 13 gives 13 / 0.72 = 18.05, so 23 slots, and 23 * 0.72 = 16.56 rounds to 17. The
    // limit can fall one short of the request: 43 / 0.72 = 59.7 yields 59 slots, which hold 42.
    const Case cases[] = {{0, 3, 2},   {2, 3, 2},   {3, 5, 4},   {4, 5, 4},    {5, 11, 8},    {8, 11, 8},
                          {9, 17, 12}, {12, 17, 12}, {13, 23, 17}, {17, 23, 17}, {18, 29, 21}, {21, 29, 21},
                          {22, 37, 27}, {27, 37, 27}, {28, 47, 34}, {34, 47, 34}, {35, 59, 42}, {43, 59, 42},
                          {78, 127, 91}, {92, 127, 91}, {1000, 1531, 1102}};
    for (const Case& c : cases) {
        HashMapParams p = c.capacity;  // a bare capacity converts
        EXPECT_EQ(p.StoredSize, c.slots) << c.capacity;
        EXPECT_EQ(p.MinSize, c.slots) << c.capacity;
        EXPECT_EQ(p.CalcLoadLimit(), c.limit) << c.capacity;
    }
}

TEST(HashMapParams, LoadFactorIsClamped) {
    struct Case {
        float given, stored;
        int32_t slots, limit;
    };
    // A factor of 5 is cut to 1, so 10 entries need 11 slots, all usable. 0.01 is raised to 0.072:
    // 10 / 0.072 = 138.9 leads to 149 slots, and 149 * 0.072 = 10.7 rounds to 11.
    const Case cases[] = {{5.0f, 1.0f, 11, 11}, {0.01f, 0.072f, 149, 11}, {0.72f, 0.72f, 17, 12}};
    for (const Case& c : cases) {
        HashMapParams p(10, c.given, false, 101);
        EXPECT_FLOAT_EQ(p.LoadFactor, c.stored);
        EXPECT_EQ(p.StoredSize, c.slots);
        EXPECT_EQ(p.CalcLoadLimit(), c.limit);
    }
}

TEST(HashMapParams, FixedCapacityNeverGrows) {
    HashMapParams p = HashMapParams::FixedCapacity(4);
    EXPECT_FLOAT_EQ(p.GrowFactor, 1.0f);
    EXPECT_TRUE(p.IsFixedSize());
    EXPECT_EQ(p.StoredSize, 5);
    EXPECT_EQ(p.CalcLoadLimit(), 4);
    // A grow factor of 1 is what marks a fixed size, so the next size is the current one whatever
    // the maximum allows.
    EXPECT_EQ(p.CalcNextSize(5, 2146435069), 5);
    EXPECT_FALSE(HashMapParams::Default.IsFixedSize());
}

TEST(HashMapParams, CheckRejectsInvalidRecords) {
    HashMapParams zero{};
    EXPECT_FALSE(zero.Check());
    EXPECT_TRUE(HashMapParams::Default.Check());
    HashMapParams p = HashMapParams::Default;
    p.HashPrime = 2;
    EXPECT_FALSE(p.Check());
    p.HashPrime = 3;
    EXPECT_FALSE(p.Check());
    // Starts over from Default, since the rejected HashPrime would otherwise fail Check whatever
    // GrowFactor is.
    p = HashMapParams::Default;
    p.GrowFactor = 0.5f;
    EXPECT_FALSE(p.Check());
    p.GrowFactor = 1.0f;
    EXPECT_TRUE(p.Check());
    EXPECT_TRUE(p.IsFixedSize());
}

TEST(HashMapParams, HashPrimeIsTheNearestPrimeOfItsMagnitude) {
    EXPECT_EQ(HashMapParams(10, 0.72f, false, 100).HashPrime, 101);
    EXPECT_EQ(HashMapParams(10, 0.72f, false, 193).HashPrime, 193);
    // The magnitude comes from clearing the sign bit, not from negating: -101 is 0xFFFFFF9B, which
    // becomes 0x7FFFFF9B and not 101.
    EXPECT_EQ(HashMapParams(10, 0.72f, false, -101).HashPrime, HashMapParams(10, 0.72f, false, 0x7FFFFF9B).HashPrime);
}

// A jump of 0 would probe the same slot for ever, and a jump of the full size would return to it,
// hence the range. Hash 0 gives the smallest jump, 1.
TEST(HashMapParams, JumpStaysBetweenOneAndSizeLessOne) {
    const HashMapParams& p = HashMapParams::Default;
    EXPECT_EQ(p.CalcJump(0, 17), 1);
    const int32_t sizes[] = {3, 17, 47, 127, 1531, 2146435069};
    const int32_t hashes[] = {0, 1, 16, 17, 12345, 0x7FFFFFFF, 0x40000000, 99991};
    for (int32_t n : sizes) {
        for (int32_t h : hashes) {
            int32_t j = p.CalcJump(h, n);
            EXPECT_GE(j, 1);
            EXPECT_LE(j, n - 1);
        }
    }
    // Wrap-around: 0x7FFFFFFF * 101 mod 2^32, bit 31 cleared, mod 16, plus 1.
    EXPECT_EQ(p.CalcJump(0x7FFFFFFF, 17), static_cast<int32_t>(1 + ((0x7FFFFFFFu * 101u) & 0x7FFFFFFFu) % 16u));
}

TEST(HashMapParams, GrowthChainOfADefaultMap) {
    const HashMapParams& p = HashMapParams::Default;
    EXPECT_EQ(p.CalcNextSize(17, 2146435069), 47);
    EXPECT_EQ(p.CalcNextSize(1777, 2146435069), 4201);
    const int32_t chain[] = {17, 47, 127, 347, 853, 2053, 4861, 11369, 26387, 61091, 141403,
                             327163, 756853, 1750871, 4050019, 9368059};
    // Stops one short of the end, because the last size has no successor in the list.
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        EXPECT_EQ(p.CalcNextSize(chain[i], 2146435069), chain[i + 1]) << chain[i];
    }
    const int32_t limits[] = {12, 34, 91, 250, 614, 1478, 3500};
    for (size_t i = 0; i < std::size(limits); ++i) EXPECT_EQ(p.CalcLoadLimit(chain[i]), limits[i]);
    // Doubling 1500000000 would not fit in an int32_t, so the cap has to apply without the result
    // wrapping.
    EXPECT_EQ(p.CalcNextSize(1500000000, 2146435069), 2146435069) << "capped by the largest size";
}

TEST(HashMapParams, StoringSizesNeverGoesBelowMinimum) {
    HashMapParams p = 10;
    EXPECT_EQ(p.StoreInternalSize(3), 17);
    EXPECT_EQ(p.StoreInternalSize(47), 47);
    // A stored size may shrink again, here from 47 to 23, as long as it stays at or above the
    // minimum of 17.
    EXPECT_EQ(p.StoreLoadLimit(13), 23);
    EXPECT_EQ(p.CalcInternalSize(2), 17);
    EXPECT_EQ(p.ResetStoredSize(), 17);
    EXPECT_EQ(p.StoredSize, 17);
}

TEST(HashMapParams, FloatToIntRules) {
    struct Case {
        double value;
        int32_t expected;
    };
    // Fractions are cut towards zero and finite values out of range stop at the nearest limit.
    // Infinity does not follow its sign: both infinities give INT32_MIN, and NaN gives 0.
    const Case cases[] = {{1.9, 1},
                          {-1.9, -1},
                          {3e9, INT32_MAX},
                          {-3e9, INT32_MIN},
                          {std::numeric_limits<double>::infinity(), INT32_MIN},
                          {-std::numeric_limits<double>::infinity(), INT32_MIN},
                          {std::nan(""), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(TruncToInt32(c.value), c.expected) << c.value;
        EXPECT_EQ(TruncToInt32(static_cast<float>(c.value)), c.expected) << c.value;
    }
}
