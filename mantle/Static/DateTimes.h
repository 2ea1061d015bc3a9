#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/time/DateTime.h"

namespace Larkspan::Mantle {

class TimeInterval;

// Utilities over the platform's date-time: today's UTC date, Unix and spreadsheet epochs,
// the two standard text forms, approximate equality, and the one text form of a date-time in
// the settings store (16 upper-case hex digits of its packed 64-bit form).
class DateTimes {
public:
    using DateTime = engine::DateTime;

    static const DateTime Epoch;             // 1970-01-01 00:00 UTC
    static const DateTime SpreadsheetEpoch;  // 1899-12-30 00:00 UTC
    static constexpr int64_t TicksPerMs = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerHour = 36'000'000'000;
    static constexpr int64_t TicksPerDay = 864'000'000'000;

    static DateTime Today();
    static DateTime Tomorrow();
    static DateTime Yesterday();
    static bool IsToday(int64_t ticks);

    // Within the last frame's length (one sixtieth of a second when not playing).
    static bool Approximately(const DateTime& self, const DateTime& other);
    static bool Approximately(const DateTime& self, const DateTime& other, const TimeInterval& epsilon);
    static bool Approximately(const DateTime& self, const DateTime& other, int64_t epsilonTicks);

    static std::string ToISO8601(const DateTime& timepoint);
    static std::string ToRFC1123(const DateTime& timepoint);
    // Exact parses of those forms; a mismatch throws std::invalid_argument (the format failure).
    static DateTime FromISO8601(std::string_view iso);
    static DateTime FromRFC1123(std::string_view rfc);

    static int64_t ToUnixTicks(const DateTime& timepoint);
    static double ToUnixMillis(const DateTime& timepoint);
    static double ToUnixSeconds(const DateTime& timepoint);
    static double ToUnixDays(const DateTime& timepoint);
    static double ToSpreadsheetDays(const DateTime& timepoint);
    static DateTime FromUnixTicks(int64_t ticks);
    static DateTime FromUnixMillis(double ms);
    static DateTime FromUnixSeconds(double seconds);
    static DateTime FromUnixDays(double days);
    static double NowUnixMillis(bool local = false);
    static double NowUnixSeconds(bool local = false);
    static double NowUnixDays(bool local = false);
    static double NowSpreadsheetDays(bool local = false);

    static void SetPlayerPref(const DateTime& value, std::string_view key);
    static bool TryGetPlayerPref(std::string_view key, DateTime& value);
    static DateTime GetPlayerPref(std::string_view key);
    // The settings-store text of a date-time and its reading.
    static std::string ToPrefText(const DateTime& value);
    static bool TryFromPrefText(std::string_view text, DateTime& value);
};

}  // namespace Larkspan::Mantle
