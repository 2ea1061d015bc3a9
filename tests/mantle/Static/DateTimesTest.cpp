/*
 * Checks the date helpers against a clock held at one instant, in a zone that differs from UTC, so
 * that a mix-up of the two would show. Instants are converted to Unix time, spreadsheet days and
 * text, and stored in the settings. A DateTime carries a kind besides its ticks, and several
 * checks look at it separately, because equal ticks with another kind mean another instant.
 * Unusable text makes the text readers throw, while TryGetPlayerPref returns false.
 */
#include "mantle/Static/DateTimes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {
namespace {

using engine::DateTime;
using engine::DateTimeKind;

// Builds a UTC time from its parts. They must form a real date, because the result of fromParts is
// dereferenced without a check.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return *DateTime::fromParts(y, mo, d, h, mi, s, ms, DateTimeKind::Utc);
}

// A fixed clock at 2020-06-15 13:45:30 UTC in a zone two hours ahead.
class DateTimesTest : public ::testing::Test {
protected:
    // Sets the clock before the zone is read by any test body; in June, Berlin is at UTC+2.
    void SetUp() override {
        app.clock().setUtcNow(Utc(2020, 6, 15, 13, 45, 30).toTimePoint());
        app.clock().setTimeZone("Europe/Berlin");
    }
    engine::testing::TestApp app;
};

TEST_F(DateTimesTest, ConvertsToAndFromTheEpochs) {
    struct Case {
        DateTime when;
        double unixSeconds;
        double spreadsheetDays;
    };
    // The two scales treat early dates differently. Day 0 of the spreadsheet count is 1899-12-30,
    // so 1900-01-01 is day 2, and anything before day 0 is held at 0, whereas Unix seconds go
    // negative. A default DateTime gives 0 on both scales instead of a huge negative number.
    const std::vector<Case> cases = {
        {Utc(1970, 1, 1, 0, 0, 10), 10.0, 25569.0 + 10.0 / 86400.0},
        {DateTime(), 0.0, 0.0},
        {Utc(1900, 1, 1), -2208988800.0, 2.0},
        {Utc(1899, 12, 1), -2211667200.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DateTimes::ToUnixSeconds(c.when), c.unixSeconds) << c.when.format("O");
        EXPECT_NEAR(DateTimes::ToSpreadsheetDays(c.when), c.spreadsheetDays, 1e-9) << c.when.format("O");
    }
    // Fractions of a millisecond are rounded, so 1.6 becomes 2.
    EXPECT_EQ(DateTimes::FromUnixMillis(1.6), Utc(1970, 1, 1, 0, 0, 0, 2));
    EXPECT_EQ(DateTimes::FromUnixSeconds(86400.0), Utc(1970, 1, 2));
    EXPECT_EQ(DateTimes::FromUnixSeconds(86400.0).kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTimes::FromUnixTicks(5).ticks(), DateTimes::Epoch.ticks() + 5);
    EXPECT_DOUBLE_EQ(DateTimes::ToUnixDays(Utc(1970, 1, 3)), 2.0);
    // A local time counts in the zone: 15:45 in Berlin is 13:45 UTC.
    DateTime local = Utc(2020, 6, 15, 13, 45, 30).toLocalTime();
    EXPECT_EQ(local.hour(), 15);
    EXPECT_DOUBLE_EQ(DateTimes::ToUnixSeconds(local), DateTimes::ToUnixSeconds(Utc(2020, 6, 15, 13, 45, 30)));
}

TEST_F(DateTimesTest, AnswersTodayFromTheClock) {
    // Today is midnight of the UTC date, not of the date in Berlin.
    EXPECT_EQ(DateTimes::Today(), Utc(2020, 6, 15));
    EXPECT_EQ(DateTimes::Today().kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTimes::Tomorrow(), Utc(2020, 6, 16));
    EXPECT_EQ(DateTimes::Yesterday(), Utc(2020, 6, 14));
    // A second has 10,000,000 ticks, so this is the very last tick of the day; the next line is
    // the first tick of the following one.
    EXPECT_TRUE(DateTimes::IsToday(Utc(2020, 6, 15, 23, 59, 59).ticks() + 9'999'999));
    EXPECT_FALSE(DateTimes::IsToday(Utc(2020, 6, 16).ticks()));
    EXPECT_DOUBLE_EQ(DateTimes::NowUnixMillis(true), DateTimes::NowUnixMillis(false));
    EXPECT_DOUBLE_EQ(DateTimes::NowUnixSeconds(), DateTimes::ToUnixSeconds(Utc(2020, 6, 15, 13, 45, 30)));
}

TEST_F(DateTimesTest, ApproximatelyUsesTheEpsilonsTicks) {
    DateTime a = Utc(2020, 1, 1);
    DateTime tenMinutes = Utc(2020, 1, 1, 0, 10);
    // 5,000,000 ticks are half a second, inside the epsilon of one second used below.
    DateTime halfSecond(a.ticks() + 5'000'000, DateTimeKind::Utc);
    EXPECT_FALSE(DateTimes::Approximately(a, tenMinutes, TimeInterval::OfSeconds(1)));
    EXPECT_TRUE(DateTimes::Approximately(a, halfSecond, TimeInterval::OfSeconds(1)));
    // The sign of the epsilon does not matter, nor does the order of the two times.
    EXPECT_TRUE(DateTimes::Approximately(halfSecond, a, TimeInterval::OfSeconds(-1)));
    EXPECT_TRUE(DateTimes::Approximately(a, a));
}

TEST_F(DateTimesTest, WritesAndReadsTheStandardTextForms) {
    DateTime when = Utc(2020, 1, 1, 12, 0, 0, 250);
    // The fraction is always written with seven digits, one for each decimal place of a tick.
    EXPECT_EQ(DateTimes::ToISO8601(when), "2020-01-01T12:00:00.2500000Z");
    // The platform's default parse style turns a "Z" text into local time: the same instant.
    DateTime parsed = DateTimes::FromISO8601("2020-01-01T12:00:00.2500000Z");
    EXPECT_EQ(parsed.kind(), DateTimeKind::Local);
    EXPECT_EQ(parsed.toUniversalTime(), when);
    EXPECT_EQ(DateTimes::ToRFC1123(when), "Wed, 01 Jan 2020 12:00:00 GMT");
    EXPECT_EQ(DateTimes::FromRFC1123("Wed, 01 Jan 2020 12:00:00 GMT").ticks(), Utc(2020, 1, 1, 12).ticks());
    // A date without a time is refused here, although it is valid ISO 8601 in general.
    EXPECT_THROW(DateTimes::FromISO8601("2020-01-01"), std::invalid_argument);
    EXPECT_THROW(DateTimes::FromRFC1123("yesterday"), std::invalid_argument);
}

TEST_F(DateTimesTest, KeepsDatesInTheSettingsStoreAsSixteenHexDigits) {
    DateTimes::SetPlayerPref(Utc(2020, 1, 1), "first");
    // The stored digits hold the kind along with the ticks, which is how the UTC kind can come
    // back below.
    EXPECT_EQ(engine::Settings::getString("first"), "48D78E4D8B7C0000");
    DateTime back;
    EXPECT_TRUE(DateTimes::TryGetPlayerPref("first", back));
    EXPECT_EQ(back, Utc(2020, 1, 1));
    EXPECT_EQ(back.kind(), DateTimeKind::Utc);

    struct Case {
        const char* stored;
        bool ok;
    };
    // Spaces around the digits are accepted. The last text is well-formed hex, yet it does not
    // describe a date in range and is refused like the others.
    for (const Case& c : std::vector<Case>{{nullptr, false}, {"", false}, {"xyz", false},
                                           {" 48D78E4D8B7C0000 ", true}, {"7FFFFFFFFFFFFFFF", false}}) {
        if (c.stored) engine::Settings::setString("k", c.stored);
        else engine::Settings::deleteKey("k");
        // Starting from 5 ticks shows that a failed read resets the output to zero and does not
        // leave it as it was.
        DateTime v(5, DateTimeKind::Utc);
        EXPECT_EQ(DateTimes::TryGetPlayerPref("k", v), c.ok) << (c.stored ? c.stored : "(missing)");
        if (!c.ok) {
            EXPECT_EQ(v.ticks(), 0) << (c.stored ? c.stored : "(missing)");
        }
    }
    // The form without a result flag gives a default DateTime for a missing key, so a caller
    // cannot tell that from a stored default.
    EXPECT_EQ(DateTimes::GetPlayerPref("nothing"), DateTime());

    // A local time is stored as its UTC instant and comes back local in the zone then current.
    DateTime local = Utc(2020, 6, 15, 13).toLocalTime();
    DateTimes::SetPlayerPref(local, "local");
    EXPECT_TRUE(DateTimes::TryGetPlayerPref("local", back));
    EXPECT_EQ(back.kind(), DateTimeKind::Local);
    EXPECT_EQ(back.toUniversalTime(), Utc(2020, 6, 15, 13));
}

}  // namespace
}  // namespace Larkspan::Mantle
