/*
 * Pins the delays that ExponentialBackoff yields after repeated failures. Next counts a failure,
 * Get turns the count into a delay and Reset sets the count back to 0. The delay is the base
 * raised to the start exponent plus the count, capped at the end exponent.
 */
#include "ads/common/ExponentialBackoff.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace Larkspan::Ads {
namespace {

// Next comes before Get, so the first delay listed is the one after one failure, not the initial
// value.
std::vector<float> Delays(ExponentialBackoff& backoff, int failures) {
    std::vector<float> delays;
    for (int i = 0; i < failures; ++i) {
        backoff.Next();
        delays.push_back(backoff.Get());
    }
    return delays;
}

TEST(ExponentialBackoff, AUnitsBackoffDoublesUpTo64AndStartsAgainAfterAReset) {
    ExponentialBackoff unit(1, 6, 2);
    // With start 1 the first failure gives 2^(1+1) = 4; from the fifth on the exponent stays at 6,
    // which is 64.
    EXPECT_EQ(Delays(unit, 7), (std::vector<float>{4, 8, 16, 32, 64, 64, 64}));
    unit.Reset();
    EXPECT_EQ(Delays(unit, 1), std::vector<float>{4});
}

TEST(ExponentialBackoff, TheMediationBackoffDoublesUpTo256) {
    ExponentialBackoff mediation(1, 8, 2);
    EXPECT_EQ(Delays(mediation, 9), (std::vector<float>{4, 8, 16, 32, 64, 128, 256, 256, 256}));
}

TEST(ExponentialBackoff, TheLastValueStandsUntilTheCountChanges) {
    ExponentialBackoff backoff(1, 6, 2);
    EXPECT_EQ(backoff.Get(), 0) << "no failure yet";
    backoff.Next();
    backoff.Next();
    EXPECT_EQ(backoff.Get(), 8);
    backoff.Reset();
    // Count 0 now gives 2^1 = 2, unlike the 0 before any change of the count.
    EXPECT_EQ(backoff.Get(), 2) << "a success after failures: the count changed to 0";
    EXPECT_EQ(backoff.Get(), 2);
}

TEST(ExponentialBackoff, ExponentsAreClampedAndOrdered) {
    struct Case {
        float start, end;
        float expected;
    };
    // A start above the end is lowered to it (7, 3 gives 2^3 = 8), negative exponents become 0
    // (2^0 = 1), and a start that is not a number counts as 0 (2^1 = 2).
    for (const Case& c : {Case{7, 3, 8}, Case{-1, -1, 1}, Case{std::numeric_limits<float>::quiet_NaN(), 2, 2},
                          Case{0, 1e12f, 2}}) {
        ExponentialBackoff backoff(c.start, c.end, 2);
        backoff.Next();
        EXPECT_EQ(backoff.Get(), c.expected) << c.start << " " << c.end;
    }
    ExponentialBackoff same(7, 3, 2);
    EXPECT_EQ(Delays(same, 3), (std::vector<float>{8, 8, 8}));
    // A huge exponent gives the largest float, never infinity.
    ExponentialBackoff huge(200, 3e9f, 2);
    // 2^201 is far above the float range, so the result is held at its maximum.
    huge.Next();
    EXPECT_EQ(huge.Get(), std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace Larkspan::Ads
