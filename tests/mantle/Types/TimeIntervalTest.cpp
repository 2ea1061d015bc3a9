/*
 * Checks the interval type without a running application, where the frame length is fixed and each
 * result can be calculated. An interval is a count plus a flag that says whether it counts ticks
 * of 100 nanoseconds or frames. Most tests turn on which operations keep the flag, which convert,
 * and which use the raw count. Conversions do not all round alike, so expected values can differ
 * by a single tick.
 */
#include "mantle/Types/TimeInterval.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/ProcessRegistry.h"

namespace Larkspan::Mantle {
namespace {

using TI = TimeInterval;
using Units = TimeInterval::Units;

// Outside play (no scene host) a frame is a sixtieth of a second.
class TimeIntervalTest : public ::testing::Test {
protected:
    // Clears what an earlier test may have left in the process, so that no running scene changes
    // the frame length.
    void SetUp() override { engine::ProcessRegistry::resetAll(); }
};

TEST_F(TimeIntervalTest, TextFormsPickUnitsByMagnitude) {
    struct Case {
        TI value;
        const char* text;
    };
    // The unit follows the size and is not the largest one that fits: 2.5 hours print as 150
    // minutes because hours start at four. Frame intervals keep their count and print with f.
    const Case cases[] = {
        {TI::OfSeconds(1.5), "1.5s"},
        {TI::OfSeconds(0.25), "250.0ms"},
        {TI(12), "12t"},
        {TI::OfFrames(30), "30f"},
        {TI::Minute * 5, "5.0m"},
        {TI::OfMicros(45), "45.0\u03bcs"},
        {TI::OfHours(2.5), "150.0m"},
        {TI::OfHours(5), "5.0h"},
        {TI::OfDays(3), "3.0d"},
        {TI(-12), "-12t"},
        {TI::OfSeconds(-1.5), "-1.5s"},
        {TI::MinValue, "-9223372036854775808t"},
        {TI::Zero, "0t"},
    };
    for (const auto& tc : cases) EXPECT_EQ(tc.value.ToString(), tc.text) << tc.text;

    EXPECT_EQ((TI::Week * 2).ToString(Units::Weeks), "2.0w");
    EXPECT_EQ(TI::OfSeconds(1.25).ToString(Units::Milliseconds, "F0"), "1250ms");
    // An explicit unit converts frames first: 3 sixtieths of a second are 500,000 ticks.
    EXPECT_EQ(TI::OfFrames(3).ToString(Units::Ticks), "500000t");
}

TEST_F(TimeIntervalTest, DetectUnitsThresholds) {
    struct Case {
        std::int64_t ticks;
        Units units;
    };
    // The rows sit on both sides of each limit: 3 microseconds, 1 millisecond, half a second, 5
    // minutes, 4 hours and 3 days. The sign is ignored, so -30 acts like 30. INT64_MIN has no
    // positive counterpart in 64 bits and stays in ticks.
    const Case cases[] = {
        {29, Units::Ticks}, {30, Units::Microseconds}, {9'999, Units::Microseconds},
        {10'000, Units::Milliseconds}, {4'999'999, Units::Milliseconds}, {5'000'000, Units::Seconds},
        {2'999'999'999, Units::Seconds}, {3'000'000'000, Units::Minutes}, {143'999'999'999, Units::Minutes},
        {144'000'000'000, Units::Hours}, {2'591'999'999'999, Units::Hours}, {2'592'000'000'000, Units::Days},
        {-30, Units::Microseconds}, {INT64_MIN, Units::Ticks},
    };
    for (const auto& tc : cases) EXPECT_EQ(TI::DetectUnits(tc.ticks), tc.units) << tc.ticks;
}

TEST_F(TimeIntervalTest, SmolParseReadsNumberAndSuffix) {
    struct Case {
        const char* text;
        TI expected;
    };
    // A number without a suffix counts frames, but an unknown suffix such as x means ticks. A
    // fractional frame count cannot stay a count and becomes ticks. Spaces before the suffix are
    // accepted, as are both Unicode characters for micro. Text without a number gives zero.
    const Case cases[] = {
        {"250.0ms", TI(2'500'000)},
        {"5.0m", TI(3'000'000'000)},
        {"45.0\u03bcs", TI(450)},
        {"45.0\u00b5s", TI(450)},
        {"45.0us", TI(450)},
        {"2w", TI(12'096'000'000'000)},
        {"30", TI::OfFrames(30)},
        {"30f", TI::OfFrames(30)},
        {"7.5", TI(1'250'000)},  // 7.5 frames at a sixtieth of a second, truncated
        {"12t", TI(12)},
        {"12x", TI(12)},
        {"12 ticks", TI(12)},
        {"", TI::Zero},
        {"s", TI(0)},
        {"1.5s", TI(15'000'000)},
        {"1.5 secs", TI(15'000'000)},
        {"2min", TI(1'200'000'000)},
        {"1h", TI::Hour},
        {"1d", TI::Day},
        {"-2s", TI(-20'000'000)},
        {"abc", TI(0)},
    };
    for (const auto& tc : cases) {
        const TI got = TI::SmolParse(tc.text);
        // Shows the count with its kind, since equality depends on both and the ticks alone could
        // look right.
        EXPECT_EQ(got, tc.expected) << '"' << tc.text << "\" gave " << got.Ticks << (got.m_AsFrames ? "f" : "t");
    }
}

TEST_F(TimeIntervalTest, TextRoundTripsWithinFormatPrecision) {
    // The text holds one decimal, so the round trip works for values that fit it. An interval of
    // 1.25 s would lose its last digit.
    const TI values[] = {TI::OfSeconds(1.5), TI::OfMillis(250), TI(12), TI::OfFrames(30), TI::Minute * 5,
                         TI::OfMicros(45), TI::OfHours(5), TI::OfDays(3)};
    for (TI v : values) {
        const TI back = TI::SmolParse(v.ToString());
        EXPECT_EQ(back.m_AsFrames, v.m_AsFrames) << v.ToString();
        EXPECT_EQ(back.Ticks, v.Ticks) << v.ToString();
    }
}

TEST_F(TimeIntervalTest, OfFramesKeepsWholeCountsAsFrames) {
    EXPECT_EQ(TI::OfFrames(3.0000001f), TI::OfFrames(3));
    const TI half = TI::OfFrames(2.5f);
    EXPECT_FALSE(half.m_AsFrames);
    // 2.5 frames are 416,666.67 ticks, and the fraction is cut off, not rounded.
    EXPECT_EQ(half.Ticks, 416'666);
}

TEST_F(TimeIntervalTest, ConstructionRoundsHalfAwayFromZero) {
    struct Case {
        const char* name;
        TI got;
        std::int64_t ticks;
    };
    // A tick is 0.1 microseconds, so 0.05 is half a tick and becomes 1, or -1 when negative. The
    // argument type picks the unit: a double is seconds and an integer is ticks. 1.23456789 s is
    // 12,345,678.9 ticks, which shows rounding and truncation side by side.
    const Case cases[] = {
        {"micros", TI::OfMicros(0.05), 1},
        {"negative micros", TI::OfMicros(-0.05), -1},
        {"millis", TI::OfMillis(1.00005), 10'001},
        {"seconds implicit", TI(1.23456789), 12'345'679},
        {"seconds truncated", TI::FromSecondsTruncated(1.23456789), 12'345'678},
        {"minutes", TI::OfMinutes(1), 600'000'000},
        {"span", TI(engine::TimeSpan(77)), 77},
    };
    for (const auto& tc : cases) EXPECT_EQ(tc.got.Ticks, tc.ticks) << tc.name;
}

TEST_F(TimeIntervalTest, ArithmeticKeepsOrConvertsKinds) {
    struct Case {
        const char* name;
        TI got;
        TI expected;
    };
    // Two frame intervals stay in frames. A mixed pair becomes ticks, with 6 frames counting as
    // 1,000,000. Dividing by zero gives MaxValue whatever the sign. Overflow wraps around, and
    // MinValue divided by -1 stays MinValue, a division that is undefined for plain integers in
    // C++.
    const Case cases[] = {
        {"frames plus frames", TI::OfFrames(2) + TI::OfFrames(3), TI::OfFrames(5)},
        {"frames plus ticks", TI::OfFrames(6) + TI::Second, TI(11'000'000)},
        {"ticks minus frames", TI::Second - TI::OfFrames(6), TI(9'000'000)},
        {"negate keeps kind", -TI::OfFrames(4), TI(-4, true)},
        {"times int", TI::OfFrames(4) * 3, TI::OfFrames(12)},
        {"times double truncates", TI(10) * 0.55, TI(5)},
        {"int times", 3 * TI::Second, TI(30'000'000)},
        {"divide int", TI(7) / 2, TI(3)},
        {"divide by zero int", TI(7) / 0, TI::MaxValue},
        {"divide negative by zero", TI(-7) / 0, TI::MaxValue},
        {"divide by zero double", TI(-7) / 0.0, TI::MaxValue},
        {"divide double", TI(10) / 4.0, TI(2)},
        {"wraps", TI::MaxValue + TI::One, TI::MinValue},
        {"min divided by minus one", TI::MinValue / -1, TI::MinValue},
    };
    for (const auto& tc : cases) EXPECT_EQ(tc.got, tc.expected) << tc.name << ": " << tc.got.Ticks;
    EXPECT_DOUBLE_EQ(TI(30) / TI(20), 1.5);
    // A ratio of two intervals gives 0 for a zero divisor, unlike division by a number.
    EXPECT_DOUBLE_EQ(TI(30) / TI::Zero, 0.0);
}

TEST_F(TimeIntervalTest, ComparisonAndEquality) {
    const TI sixty = TI::OfFrames(60);
    // Equality compares count and kind, ordering compares the duration. Sixty frames and one
    // second are therefore neither equal nor ordered, and code must not infer equality from the
    // absence of an order.
    EXPECT_FALSE(sixty == TI::Second);
    EXPECT_FALSE(sixty < TI::Second);
    EXPECT_FALSE(sixty > TI::Second);
    EXPECT_TRUE(sixty <= TI::Second);
    EXPECT_TRUE(TI::OfFrames(59) < TI::Second);
    EXPECT_TRUE(TI::OfFrames(61) > TI::Second);
    EXPECT_TRUE(sixty.Equals(engine::TimeSpan(TI::Second.Ticks)));
    // Against a time span, frames get some slack: 99,000 ticks off still matches, but two whole
    // frames off does not. A tick interval has to match exactly, as the row with one extra tick
    // shows.
    EXPECT_TRUE(TI::OfFrames(60).Equals(engine::TimeSpan(10'099'000)));
    EXPECT_FALSE(TI::OfFrames(62).Equals(engine::TimeSpan(TI::Second.Ticks)));
    EXPECT_FALSE(TI(10'000'001).Equals(engine::TimeSpan(TI::Second.Ticks)));
    EXPECT_TRUE(TI(0, true).Equals(engine::TimeSpan(0)));
    // Subtracting these two would wrap to -1 and give the wrong sign, so the extremes guard
    // against comparing by difference.
    EXPECT_GT(TI::MaxValue.CompareTo(TI::MinValue), 0);
    EXPECT_LT(TI::MinValue.CompareTo(TI::MaxValue), 0);
    EXPECT_EQ(TI::Second.CompareTo(engine::TimeSpan(TI::Second.Ticks)), 0);
    EXPECT_NE(TI(5).GetHashCode(), TI(5, true).GetHashCode());
    EXPECT_EQ(TI(5).GetHashCode(), TI(5).GetHashCode());
}

TEST_F(TimeIntervalTest, RoundToIntervalTable) {
    struct Case {
        const char* name;
        TI value;
        TI step;
        TI expected;
    };
    // The remainder decides: it goes up when it reaches half the step, with that half rounded
    // down. For 8 by 5 the remainder 3 is at least 2, giving 10. A negative remainder never gets
    // there, so -2.6 goes to -2. With mixed kinds the step is converted to the value's kind, so
    // 333,333 ticks count as 2 frames and 7 becomes 8.
    const Case cases[] = {
        {"2.4s down", TI::OfSeconds(2.4), TI::Second, TI::OfSeconds(2)},
        {"2.5s up", TI::OfSeconds(2.5), TI::Second, TI::OfSeconds(3)},
        {"-2.6s toward zero", TI::OfSeconds(-2.6), TI::Second, TI::OfSeconds(-2)},
        {"zero step", TI::OfSeconds(2.6), TI::Zero, TI::Zero},
        {"unit step", TI(7), TI::One, TI(7)},
        {"exact multiple", TI(20), TI(10), TI(20)},
        {"odd step floor half", TI(8), TI(5), TI(10)},
        {"frames by ticks", TI::OfFrames(7), TI(333'333), TI::OfFrames(8)},
        {"ticks by frames", TI(250'000), TI::OfFrames(1), TI(333'334)},
    };
    // Each row is copied because rounding changes the interval in place and also returns it. Both
    // results are checked.
    for (auto tc : cases) {
        const TI returned = tc.value.RoundToInterval(tc.step);
        EXPECT_EQ(tc.value, tc.expected) << tc.name << ": " << tc.value.Ticks;
        EXPECT_EQ(returned, tc.expected) << tc.name;
    }
}

TEST_F(TimeIntervalTest, BoundsCompareRawCounts) {
    EXPECT_EQ(TI(5).Clamped(TI(10), TI(20)), TI(10));
    EXPECT_EQ(TI(25).Clamped(TI(10), TI(20)), TI(20));
    EXPECT_EQ(TI(15).Clamped(TI(10), TI(20)), TI(15));
    // Raw counts: 5 frames are below 10 ticks, and the bound comes back whole.
    EXPECT_EQ(TI::OfFrames(5).AtLeast(TI(10)), TI(10));
    // The kind comes from whichever side is returned, so a frame interval can turn into ticks
    // here. As a duration, 50 frames would be over 8 million ticks.
    EXPECT_EQ(TI::OfFrames(50).AtMost(TI(10)), TI(10));
    EXPECT_EQ(TI(3).AtMost(TI::OfFrames(10)), TI(3));
}

TEST_F(TimeIntervalTest, ConversionsOutsidePlayUseSixtyFrames) {
    EXPECT_EQ(TI::Frame.WithSystemTicks(), TI(166'667));
    EXPECT_EQ(TI::LastFrame(), TI(166'667));
    EXPECT_EQ(TI::Second.WithFrameTicks(), TI::OfFrames(60));
    EXPECT_EQ(TI::Second.Frames(), 60);
    EXPECT_EQ(TI::ThisSession(), TI::Zero);
    TI t = TI::Second;
    t.SetFrames(3);
    // Setting frames keeps the kind: a tick interval takes the length of 3 frames, while the frame
    // interval below just takes the count 9.
    EXPECT_EQ(t, TI(500'000));
    TI f = TI::OfFrames(1);
    f.SetFrames(9);
    EXPECT_EQ(f, TI::OfFrames(9));
    EXPECT_DOUBLE_EQ(TI::OfFrames(60).Seconds(), 1.0);
    EXPECT_DOUBLE_EQ(TI::OfFrames(1).Millis(), 16.6667);
    EXPECT_DOUBLE_EQ(TI::Day.ToUnits(Units::Weeks), 1.0 / 7);
    // In this call ticks means the raw count of 5, whereas ToString with the same unit converts
    // frames first.
    EXPECT_DOUBLE_EQ(TI::OfFrames(5).ToUnits(Units::Ticks), 5);
    // A count too large for an int is capped at the largest int and does not wrap.
    EXPECT_EQ(TI(INT64_MAX, true).Frames(), 2'147'483'647);
    EXPECT_EQ(static_cast<std::int64_t>(TI::OfFrames(2)), 333'333);
    EXPECT_DOUBLE_EQ(static_cast<double>(TI::Milli * 5), 0.005);
}

TEST_F(TimeIntervalTest, StepsByOneFrameOrTheSmoothedLength) {
    TI frames = TI::OfFrames(3);
    frames.IncrementFrame(2);
    EXPECT_EQ(frames, TI::OfFrames(5));
    TI ticks = TI::Second;
    ticks.DecrementFrame();
    // One frame takes away 166,666 ticks, cut off from 166,666.67. Three frames add 500,000, not
    // three times 166,666, so the count is multiplied before the fraction is dropped.
    EXPECT_EQ(ticks, TI(10'000'000 - 166'666));
    ticks.IncrementFrame(3);
    EXPECT_EQ(ticks, TI(10'000'000 - 166'666 + 500'000));
}

TEST_F(TimeIntervalTest, UnixTimeAndDateArithmetic) {
    EXPECT_EQ((TI::Epoch + TI::Second).ToUnixTime(), 1000);
    // A plain second and a second after the epoch both give 1000 milliseconds, so short intervals
    // are taken as already counted from the epoch.
    EXPECT_EQ(TI::Second.ToUnixTime(), 1000);
    // 1.5 milliseconds round up to 2.
    EXPECT_EQ(TI::OfMicros(1500).ToUnixTime(), 2);
    const engine::DateTime epoch(TI::Epoch.Ticks, engine::DateTimeKind::Utc);
    EXPECT_EQ((epoch + TI::Day).ticks(), TI::Epoch.Ticks + TI::Day.Ticks);
    EXPECT_EQ((epoch - TI::OfFrames(1)).ticks(), TI::Epoch.Ticks - 166'667);
    EXPECT_EQ(TI::Day.ToDateTime().kind(), engine::DateTimeKind::Utc);
}

TEST_F(TimeIntervalTest, JsonWritesTicksBareAndFramesQuoted) {
    // Bare integers are read back as ticks, so frames need the quoted form with its suffix to keep
    // their kind.
    EXPECT_EQ(TI::OfSeconds(1.5).WriteJson(false), "15000000");
    EXPECT_EQ(TI::OfFrames(30).WriteJson(true), "\"30f\"");
}

TEST_F(TimeIntervalTest, YieldChoosesTheWait) {
    struct Case {
        const char* name;
        TI value;
        bool scaled;
        IntervalWait::Kind kind;
        int frames;
        double seconds;
    };
    // A count under two, negative ones included, waits one frame whatever its kind. From two on,
    // frames wait by count and ticks by seconds, and the argument picks real or scaled time.
    const Case cases[] = {
        {"one tick", TI(1), false, IntervalWait::Kind::OneFrame, 0, 0},
        {"one frame", TI::OfFrames(1), false, IntervalWait::Kind::OneFrame, 0, 0},
        {"negative", TI::OfSeconds(-5), false, IntervalWait::Kind::OneFrame, 0, 0},
        {"two frames", TI::OfFrames(2), false, IntervalWait::Kind::Frames, 2, 0},
        {"real seconds", TI::OfSeconds(0.5), false, IntervalWait::Kind::RealSeconds, 0, 0.5},
        {"scaled seconds", TI::OfSeconds(0.5), true, IntervalWait::Kind::ScaledSeconds, 0, 0.5},
    };
    for (const auto& tc : cases) {
        const IntervalWait w = tc.value.Yield(tc.scaled);
        EXPECT_EQ(w.kind(), tc.kind) << tc.name;
        // The frame count is compared just for the kind that waits by frames, while the seconds
        // must be 0 for each kind that does not use them.
        if (tc.kind == IntervalWait::Kind::Frames) {
            EXPECT_EQ(w.frames(), tc.frames) << tc.name;
        }
        EXPECT_DOUBLE_EQ(w.seconds(), tc.seconds) << tc.name;
    }
}

TEST_F(TimeIntervalTest, CountdownStepsUntilNothingIsLeft) {
    TI frames = TI::OfFrames(3);
    // Starts at 1 because the call that returns false is a step as well: three frames give true,
    // true, false.
    int steps = 1;
    while (frames.MoveNext()) ++steps;
    EXPECT_EQ(steps, 3);
    TI time = TI::Milli * 40;  // 2.4 frames of a sixtieth
    steps = 1;
    while (time.MoveNext()) ++steps;
    EXPECT_EQ(steps, 3);
    // Counting down uses up the interval's own value, and Reset refuses with an exception.
    EXPECT_THROW(time.Reset(), std::logic_error);
}

}  // namespace
}  // namespace Larkspan::Mantle
