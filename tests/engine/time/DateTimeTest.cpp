/*
 * Checks calendar arithmetic, zone conversion, the packed and Unix forms, and the writing and
 * reading of date texts. Each test runs under a virtual clock that the fixture installs with the
 * Paris zone, and DateTime takes both the current time and the local offset from it, so results do
 * not depend on the machine. Values are mostly compared by ticks, which leaves out the kind; where
 * Utc, Local or Unspecified matters, it is checked separately.
 */
#include "engine/time/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/loop/Clock.h"

namespace {

using engine::DateParseStyle;
using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

// The optional is dereferenced unchecked, so the parts passed here must form a real date.
DateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *DateTime::fromParts(y, mo, d, h, mi, s, 0, DateTimeKind::Utc);
}
DateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *DateTime::fromParts(y, mo, d, h, mi, s, 0, DateTimeKind::Local);
}

class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Clock = std::make_shared<engine::VirtualClock>();
        m_Clock->setTimeZone("Europe/Paris");
        engine::Clock::install(m_Clock);
    }
    // The installed clock is shared by the whole process, so it is taken out again before another
    // test can read it.
    void TearDown() override { engine::Clock::install(nullptr); }
    std::shared_ptr<engine::VirtualClock> m_Clock;
};

TEST_F(DateTimeTest, CalendarPartsAndTicks) {
    DateTime d = *DateTime::fromParts(2024, 2, 29, 13, 45, 30, 250, DateTimeKind::Utc);
    EXPECT_EQ(d.year(), 2024);
    EXPECT_EQ(d.month(), 2);
    EXPECT_EQ(d.day(), 29);
    EXPECT_EQ(d.hour(), 13);
    EXPECT_EQ(d.minute(), 45);
    EXPECT_EQ(d.second(), 30);
    EXPECT_EQ(d.millisecond(), 250);
    EXPECT_EQ(d.dayOfWeek(), 4);  // Thursday
    EXPECT_EQ(d.dayOfYear(), 60);
    EXPECT_EQ(DateTime().dayOfWeek(), 1);  // 0001-01-01 was a Monday
    EXPECT_EQ(DateTime::unixEpoch().ticks(), 621355968000000000);
    // A tick is 100 nanoseconds, so 9999999 more reach the last tick of that second and of the
    // range.
    EXPECT_EQ(utc(9999, 12, 31, 23, 59, 59).ticks() + 9999999, DateTime::MaxTicks);
    EXPECT_FALSE(DateTime::fromParts(2023, 2, 29));
    EXPECT_FALSE(DateTime::fromParts(2023, 13, 1));
    EXPECT_FALSE(DateTime::fromParts(2023, 1, 1, 24));
    EXPECT_FALSE(DateTime::fromParts(0, 1, 1));
    EXPECT_EQ((utc(2020, 1, 2) - utc(2020, 1, 1)).ticks(), TimeSpan::TicksPerDay);
}

// Paris changes its offset at 01:00 UTC. In March 00:59 UTC is 01:59 local and one minute later it
// is 03:00; in October two UTC times an hour apart share the local time 02:30, so the offset is
// checked beside the ticks.
TEST_F(DateTimeTest, ConvertsAcrossTheDaylightSavingChangesOfTheClocksZone) {
    struct Case {
        DateTime utcTime;
        DateTime localTime;
        int offsetHours;
    } cases[] = {
        {utc(2024, 3, 31, 0, 59), local(2024, 3, 31, 1, 59), 1},
        {utc(2024, 3, 31, 1, 0), local(2024, 3, 31, 3, 0), 2},
        {utc(2024, 7, 1, 12), local(2024, 7, 1, 14), 2},
        {utc(2024, 10, 27, 0, 30), local(2024, 10, 27, 2, 30), 2},  // first pass through 02:30
        {utc(2024, 10, 27, 1, 30), local(2024, 10, 27, 2, 30), 1},  // second pass, standard time
        {utc(2024, 12, 24, 23), local(2024, 12, 25, 0), 1},
    };
    for (const auto& c : cases) {
        DateTime l = c.utcTime.toLocalTime();
        EXPECT_EQ(l.kind(), DateTimeKind::Local);
        EXPECT_EQ(l.ticks(), c.localTime.ticks()) << c.utcTime.format("O");
        EXPECT_EQ(DateTime::localOffsetAt(c.utcTime).ticks(), c.offsetHours * TimeSpan::TicksPerHour);
    }
    // Local to UTC: a repeated hour reads as standard time; a skipped one too.
    EXPECT_EQ(local(2024, 10, 27, 2, 30).toUniversalTime().ticks(), utc(2024, 10, 27, 1, 30).ticks());
    // 02:30 does not exist on that day; taking the standard offset of one hour gives 01:30 UTC.
    EXPECT_EQ(local(2024, 3, 31, 2, 30).toUniversalTime().ticks(), utc(2024, 3, 31, 1, 30).ticks());
    EXPECT_EQ(local(2024, 7, 1, 14).toUniversalTime().ticks(), utc(2024, 7, 1, 12).ticks());
    // Unspecified counts as local going to UTC, as UTC going to local.
    DateTime unspecified = utc(2024, 7, 1, 14).withKind(DateTimeKind::Unspecified);
    // The same unspecified 14:00 moves two hours either way: back to 12 when read as local,
    // forward to 16 when read as UTC.
    EXPECT_EQ(unspecified.toUniversalTime().hour(), 12);
    EXPECT_EQ(unspecified.toLocalTime().hour(), 16);
    EXPECT_EQ(DateTime::zoneOffsetAt("America/New_York", utc(2024, 7, 1)).ticks(), -4 * TimeSpan::TicksPerHour);
    EXPECT_EQ(DateTime::zoneOffsetAt("America/New_York", utc(2024, 1, 1)).ticks(), -5 * TimeSpan::TicksPerHour);
    // An unknown zone name counts as UTC and reports no error.
    EXPECT_EQ(DateTime::zoneOffsetAt("No/Such_Zone", utc(2024, 1, 1)).ticks(), 0);

    // The zone is read at each conversion, so changing it on the shared clock takes effect at
    // once: 12 + 9 = 21.
    m_Clock->setTimeZone("Asia/Tokyo");
    EXPECT_EQ(utc(2024, 7, 1, 12).toLocalTime().hour(), 21);
}

TEST_F(DateTimeTest, NowComesFromTheEnginesClock) {
    EXPECT_EQ(DateTime::utcNow().ticks(), utc(2026, 1, 1).ticks());
    EXPECT_EQ(DateTime::utcNow().kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::now().hour(), 1);
    EXPECT_EQ(DateTime::now().kind(), DateTimeKind::Local);
    m_Clock->advance(90);
    EXPECT_EQ(DateTime::utcNow().minute(), 1);
    EXPECT_EQ(DateTime::utcNow().second(), 30);
    // Local and UTC ticks differ by an hour here, yet both stand for one instant, so their Unix
    // seconds agree.
    EXPECT_EQ(DateTime::now().toUnixSeconds(), DateTime::utcNow().toUnixSeconds());
}

TEST_F(DateTimeTest, UnixTimeAndPackedForm) {
    EXPECT_EQ(utc(1970, 1, 1, 0, 0, 10).toUnixSeconds(), 10);
    EXPECT_EQ(DateTime::fromUnixSeconds(10).ticks(), utc(1970, 1, 1, 0, 0, 10).ticks());
    EXPECT_EQ(DateTime::fromUnixMilliseconds(1'700'000'000'123).toUnixMilliseconds(), 1'700'000'000'123);
    EXPECT_EQ(utc(1969, 12, 31, 23, 59, 59).toUnixSeconds(), -1);
    // One in the morning in Paris is midnight UTC, the epoch itself.
    EXPECT_EQ(local(1970, 1, 1, 1).toUnixSeconds(), 0);
    // Seconds beyond the calendar stop at the last tick instead of overflowing.
    EXPECT_EQ(DateTime::fromUnixSeconds(INT64_MAX).ticks(), DateTime::MaxTicks);

    EXPECT_EQ(utc(2020, 1, 1).toBinary(), 0x48D78E4D8B7C0000);
    auto back = DateTime::fromBinary(0x48D78E4D8B7C0000);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind(), DateTimeKind::Utc);
    EXPECT_EQ(back->ticks(), utc(2020, 1, 1).ticks());
    // Local values are stored as their UTC ticks and come back local.
    auto l = local(2020, 6, 1, 12);
    // The top two bits hold the kind: 2 for local here, and 1 in the UTC value above. The ticks
    // take the 62 bits below.
    EXPECT_EQ(static_cast<std::uint64_t>(l.toBinary()) >> 62, 2u);
    auto lb = DateTime::fromBinary(l.toBinary());
    ASSERT_TRUE(lb);
    EXPECT_EQ(lb->kind(), DateTimeKind::Local);
    EXPECT_EQ(lb->ticks(), l.ticks());
    // The kind bits are zero, but the 62 tick bits are all ones, about 4.6e18, which is past
    // MaxTicks.
    EXPECT_FALSE(DateTime::fromBinary(0x3FFFFFFFFFFFFFFF));
}

// Halves round away from zero, so -1.5 ms becomes -2 ms. Seconds are rounded to milliseconds as
// well: 1.0004 s is 1000.4 ms and loses the rest.
TEST_F(DateTimeTest, TimeSpansRoundToWholeMilliseconds) {
    EXPECT_EQ(TimeSpan::fromMilliseconds(1.6)->ticks(), 2 * TimeSpan::TicksPerMillisecond);
    EXPECT_EQ(TimeSpan::fromMilliseconds(-1.5)->ticks(), -2 * TimeSpan::TicksPerMillisecond);
    EXPECT_EQ(TimeSpan::fromSeconds(1.0004)->ticks(), TimeSpan::TicksPerSecond);
    EXPECT_EQ(TimeSpan::fromDays(1)->ticks(), TimeSpan::TicksPerDay);
    // 1e10 days are about 8.6e21 ticks, far more than 64 bits hold.
    EXPECT_FALSE(TimeSpan::fromDays(1e10));
    EXPECT_FALSE(TimeSpan::fromSeconds(std::nan("")));
    TimeSpan t(TimeSpan::TicksPerDay + 2 * TimeSpan::TicksPerHour + 3 * TimeSpan::TicksPerMinute + 4 * TimeSpan::TicksPerSecond);
    // These are the parts of the span, not totals: hours() gives 2, although the span lasts 26
    // hours.
    EXPECT_EQ(t.days(), 1);
    EXPECT_EQ(t.hours(), 2);
    EXPECT_EQ(t.minutes(), 3);
    EXPECT_EQ(t.seconds(), 4);
    EXPECT_FALSE(TimeSpan::maxValue().plus(TimeSpan(1)));
    EXPECT_FALSE(utc(9999, 12, 31).plusDays(1));
    EXPECT_EQ(utc(2020, 1, 1).plusSeconds(61)->minute(), 1);
}

// "O" writes seven decimals and marks the kind by its ending: Z for UTC, an offset for local,
// nothing for unspecified. F drops trailing zeros and, when no digit is left, the point before
// them.
TEST_F(DateTimeTest, InvariantTextForms) {
    DateTime d = *DateTime::fromParts(2020, 1, 1, 9, 5, 7, 123, DateTimeKind::Utc);
    struct Case {
        DateTime value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {d, "O", "2020-01-01T09:05:07.1230000Z"},
        {d.withKind(DateTimeKind::Unspecified), "O", "2020-01-01T09:05:07.1230000"},
        {local(2024, 7, 1, 14), "O", "2024-07-01T14:00:00.0000000+02:00"},
        {d, "R", "Wed, 01 Jan 2020 09:05:07 GMT"},
        {d, "yyyy-MM-dd", "2020-01-01"},
        {d, "MM/dd/yyyy HH:mm:ss", "01/01/2020 09:05:07"},
        {d, "HH-mm-ss", "09-05-07"},
        {d, "s", "2020-01-01T09:05:07"},
        {d, "h:mm tt", "9:05 AM"},
        {d, "yy.M.d ss.FFF", "20.1.1 07.123"},
        {utc(2020, 1, 1), "HH:mm:ss.FFF", "00:00:00"},
        {d, "dddd, MMMM dd", "Wednesday, January 01"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.format(c.pattern), c.text) << c.pattern;
    EXPECT_EQ(d.toString(), "01/01/2020 09:05:07");
}

TEST_F(DateTimeTest, ExactParsingOfTheSameForms) {
    auto o = DateTime::parseExact("2020-01-01T00:00:00.0000000Z", "O", DateParseStyle::RoundtripKind);
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o->kind(), DateTimeKind::Utc);
    EXPECT_EQ(o->ticks(), utc(2020, 1, 1).ticks());
    // Default styles turn a zoned text into local time.
    auto asLocal = DateTime::parseExact("2020-01-01T00:00:00.0000000Z", "O");
    ASSERT_TRUE(asLocal.ok());
    EXPECT_EQ(asLocal->kind(), DateTimeKind::Local);
    // Midnight UTC is one o'clock in Paris in January.
    EXPECT_EQ(asLocal->hour(), 1);
    auto offset = DateTime::parseExact("2024-07-01T14:00:00.5000000+02:00", "O", DateParseStyle::AdjustToUniversal);
    ASSERT_TRUE(offset.ok());
    EXPECT_EQ(offset->kind(), DateTimeKind::Utc);
    // 14:00 at +02:00 is 12:00 UTC, and the half second adds 5,000,000 ticks.
    EXPECT_EQ(offset->ticks(), utc(2024, 7, 1, 12).ticks() + 5'000'000);
    auto plain = DateTime::parseExact("2020-01-01T09:05:07.1230000", "O");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->kind(), DateTimeKind::Unspecified);
    auto rfc = DateTime::parseExact("Wed, 01 Jan 2020 09:05:07 GMT", "R");
    ASSERT_TRUE(rfc.ok()) << rfc.error();
    EXPECT_EQ(rfc->format("MM/dd/yyyy HH:mm:ss"), "01/01/2020 09:05:07");
    auto us = DateTime::parseExact("12/31/2023 23:59:58", "MM/dd/yyyy HH:mm:ss");
    ASSERT_TRUE(us.ok());
    EXPECT_EQ(us->ticks(), utc(2023, 12, 31, 23, 59, 58).ticks());
    EXPECT_EQ(DateTime::parseExact("2023-02-28", "yyyy-MM-dd")->day(), 28);
    EXPECT_EQ(DateTime::parseExact("01-02-03", "HH-mm-ss")->second(), 3);

    // Exact parsing allows no slack: a one-digit month, a trailing space or an "O" text without
    // its seven decimals is refused, just like a day that does not exist.
    const char* bad[][2] = {
        {"2023-02-29", "yyyy-MM-dd"}, {"2023-1-01", "yyyy-MM-dd"}, {"2023-01-01 ", "yyyy-MM-dd"},
        {"13/01/2023 00:00:00", "MM/dd/yyyy HH:mm:ss"}, {"2020-01-01T00:00:00Z", "O"},
        {"Wed, 01 Foo 2020 09:05:07 GMT", "R"}, {"", "yyyy-MM-dd"}, {"24-00-00", "HH-mm-ss"},
    };
    for (const auto& b : bad) {
        auto r = DateTime::parseExact(b[0], b[1]);
        EXPECT_FALSE(r.ok()) << b[0];
        EXPECT_FALSE(r.error().empty());
    }
}

TEST_F(DateTimeTest, GeneralReaderTakesTheCommonInvariantForms) {
    struct Case {
        const char* text;
        DateTime expected;
    } cases[] = {
        {"2020-01-01T09:05:07.1230000Z", utc(2020, 1, 1, 9, 5, 7).plus(TimeSpan(1'230'000))->toLocalTime()},
        {"2020-01-01T09:05:07", utc(2020, 1, 1, 9, 5, 7)},
        {" 2020-01-01 09:05 ", utc(2020, 1, 1, 9, 5)},
        {"2020-01-01", utc(2020, 1, 1)},
        {"1/2/2020 3:04:05", utc(2020, 1, 2, 3, 4, 5)},
        {"12/31/2023 11:59:58 PM", utc(2023, 12, 31, 23, 59, 58)},
        {"01/02/2020", utc(2020, 1, 2)},
        {"Wed, 01 Jan 2020 09:05:07 GMT", utc(2020, 1, 1, 9, 5, 7)},
    };
    // Ticks alone are compared, so utc() merely supplies the digits expected. The ISO text ending
    // in Z is moved to local time, whereas the one ending in GMT keeps its 09:05:07.
    for (const auto& c : cases) {
        auto r = DateTime::parse(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(r->ticks(), c.expected.ticks()) << c.text;
    }
    // Slashed dates are read month first, and 31/12/2023 is refused instead of being tried the
    // other way round.
    for (const char* bad : {"", "yesterday", "2020-13-01", "31/12/2023", "2020-01-01T25:00:00"})
        EXPECT_FALSE(DateTime::parse(bad).ok()) << bad;
}

}  // namespace
