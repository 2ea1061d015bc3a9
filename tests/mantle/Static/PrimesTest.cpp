/*
 * Checks the prime helpers against tables of expected results, from single primality tests up to
 * the ladder of hash table sizes. The size lookup may return its own argument, whereas the
 * next-prime search moves strictly upwards until it meets the cap. A hash prime h rules out a
 * prime p when h divides p - 1, and some rows exist for that rule alone.
 */
#include "mantle/Static/Primes.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/random/Random.h"

using Larkspan::Mantle::Primes;

TEST(Primes, LadderHasItsTellingRungs) {
    auto sizes = Primes::HashableSizes();
    ASSERT_EQ(sizes.size(), 92u);
    const std::vector<int32_t> first38 = {5,    11,   17,   23,   29,   37,   47,   59,   71,   89,
                                          107,  127,  149,  173,  211,  251,  293,  347,  401,  463,
                                          541,  631,  733,  853,  983,  1151, 1327, 1531, 1777, 2053,
                                          2371, 2729, 3163, 3643, 4201, 4861, 5623, 6469};
    for (size_t i = 0; i < first38.size(); ++i) EXPECT_EQ(sizes[i], first38[i]) << "rung " << i + 1;
    const std::vector<int32_t> last4 = {8146133, 9368059, 10773289, 12389291};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sizes[88 + i], last4[i]) << "rung " << 89 + i;
    EXPECT_EQ(sizes.back(), Primes::MaxSizePrime);
    for (int32_t r : sizes) {
        EXPECT_TRUE(Primes::IsPrime(r)) << r;
        EXPECT_NE((r - 1) % 101, 0) << "rung " << r << " would be skipped by the default hash prime";
    }
}

TEST(Primes, NextHashableSizeFollowsTheLadder) {
    struct Case {
        int32_t current, hashprime, incr, expected;
    };
    // With incr 0 a value that is already a rung stays, and with 1 it goes one rung further: 3554
    // rounds up to 3643, then moves to 4201. Hash prime 3 refuses 37 because 36 divides by 3, and
    // its answer 41 is not a rung, so that search leaves the ladder.
    const Case cases[] = {
        {13, 101, 0, 17},   {17, 101, 0, 17},   {17, 101, 1, 23},       {2, 101, 0, 3},
        {-50, 101, 0, 3},   {37, 3, 0, 41},     {36, 3, 0, 41},         {37, 193, 0, 37},
        {3554, 101, 1, 4201}, {12389291, 101, 0, 12389291},
        {12389292, 101, 0, Primes::NextNoLookup(12389292, 101)},
        {2146435069, 101, 0, 2146435069},       {INT32_MAX, 101, 1, 2146435069},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Primes::NextHashableSize(c.current, c.hashprime, c.incr), c.expected)
            << c.current << "," << c.hashprime << "," << c.incr;
    }
}

TEST(Primes, NextNoLookupStartsAboveTheOddNumber) {
    struct Case {
        int32_t current, hashprime, expected;
    };
    // An even value is made odd first and the search starts two above that, so 4 becomes 5 and
    // gives 7. The value 2 is an exception and gives 3.
    const Case cases[] = {
        {5, 101, 7},  {4, 101, 7},  {2, 101, 3}, {2146435069, 101, 2146435069},
        {2146435068, 101, 2146435069}, {6, 3, 11} /* 7 skipped: 6 divisible by 3 */, {100, 101, 103},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Primes::NextNoLookup(c.current, c.hashprime), c.expected) << c.current << "," << c.hashprime;
        EXPECT_EQ(Primes::Next(c.current, c.hashprime), c.expected);
    }
}

TEST(Primes, NearestToPrefersTheUpperOnATie) {
    struct Case {
        int32_t value, expected;
    };
    // 9 is two away from both 7 and 11 and takes 11, while 119 is six above 113 and eight below
    // 127. INT32_MAX is itself prime but lies above the cap.
    const Case cases[] = {{101, 101}, {100, 101}, {9, 11}, {119, 113}, {2, 2}, {-4, 2},
                          {3, 3},     {4, 5},     {INT32_MAX, 2146435069}, {2146435060, 2146435069}};
    for (const Case& c : cases) EXPECT_EQ(Primes::NearestTo(c.value), c.expected) << c.value;
}

TEST(Primes, PrimalityTests) {
    struct Case {
        // Wide enough for both overloads; the 32-bit rows are cast back to select the 32-bit one.
        int64_t value;
        bool prime;
    };
    const Case cases32[] = {{1, false}, {-7, false}, {2, true}, {9, false}, {3, true}, {25, false},
                            {2147483647, true}, {0, false}, {INT32_MIN, false}};
    for (const Case& c : cases32) {
        EXPECT_EQ(Primes::IsPrime(static_cast<int32_t>(c.value)), c.prime) << c.value;
        EXPECT_EQ(Primes::IsPrimeLookup(static_cast<int32_t>(c.value)), c.prime) << c.value;
    }
    const Case cases64[] = {{2146435069, true}, {4294967291LL, true}, {4294967297LL, false},
                            {-7, false},        {2, true},            {10000000019LL, true}};
    for (const Case& c : cases64) EXPECT_EQ(Primes::IsPrime(c.value), c.prime) << c.value;
    EXPECT_TRUE(Primes::IsPrimeNoLookup(9, 2)) << "a root below 3 tests nothing";
}

TEST(Primes, NextLongStaysWithinItsBounds) {
    EXPECT_EQ(Primes::Next(int64_t{0}), 3);
    EXPECT_EQ(Primes::Next(int64_t{4294967279LL}), 4294967291LL);
    EXPECT_EQ(Primes::NextLongNoLookup(Primes::MaxLongValue), Primes::MaxLongValue);
    EXPECT_EQ(Primes::NextLongNoLookup(INT64_MAX), Primes::MaxLongValue);
}

TEST(Primes, GetRandomIsAPrimeInRange) {
    engine::Random::seed(7);
    for (int i = 0; i < 50; ++i) {
        int32_t p = Primes::GetRandom(1000, 2000);
        EXPECT_TRUE(Primes::IsPrime(p)) << p;
        // 997 and 2003 are the primes just outside the requested range, so a result slightly
        // beyond either end is accepted.
        EXPECT_GE(p, 997);
        EXPECT_LE(p, 2003);
    }
}
