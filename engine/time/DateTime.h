#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/value/Outcome.h"

namespace engine {

// A span of time in 100-ns ticks (signed 64-bit), as the game's platform counts time.
class TimeSpan {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 600'000'000;
    static constexpr std::int64_t TicksPerHour = 36'000'000'000;
    static constexpr std::int64_t TicksPerDay = 864'000'000'000;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : m_Ticks(ticks) {}
    static constexpr TimeSpan fromTicks(std::int64_t ticks) { return TimeSpan(ticks); }
    // From a number of units, rounded to whole milliseconds (half away from zero) as the platform
    // does; nullopt for NaN or a span beyond the 64-bit tick range.
    static std::optional<TimeSpan> fromMilliseconds(double value);
    static std::optional<TimeSpan> fromSeconds(double value);
    static std::optional<TimeSpan> fromMinutes(double value);
    static std::optional<TimeSpan> fromHours(double value);
    static std::optional<TimeSpan> fromDays(double value);
    static constexpr TimeSpan zero() { return TimeSpan(0); }
    static constexpr TimeSpan minValue() { return TimeSpan(INT64_MIN); }
    static constexpr TimeSpan maxValue() { return TimeSpan(INT64_MAX); }

    constexpr std::int64_t ticks() const { return m_Ticks; }
    double totalMilliseconds() const { return static_cast<double>(m_Ticks) / TicksPerMillisecond; }
    double totalSeconds() const { return static_cast<double>(m_Ticks) / TicksPerSecond; }
    double totalMinutes() const { return static_cast<double>(m_Ticks) / TicksPerMinute; }
    double totalHours() const { return static_cast<double>(m_Ticks) / TicksPerHour; }
    double totalDays() const { return static_cast<double>(m_Ticks) / TicksPerDay; }
    // Components: days, and hours 0..23 etc. with the sign of the span.
    int days() const { return static_cast<int>(m_Ticks / TicksPerDay); }
    int hours() const { return static_cast<int>(m_Ticks / TicksPerHour % 24); }
    int minutes() const { return static_cast<int>(m_Ticks / TicksPerMinute % 60); }
    int seconds() const { return static_cast<int>(m_Ticks / TicksPerSecond % 60); }
    int milliseconds() const { return static_cast<int>(m_Ticks / TicksPerMillisecond % 1000); }

    // Arithmetic wraps nowhere: an overflowing sum is nullopt.
    std::optional<TimeSpan> plus(TimeSpan other) const;
    std::optional<TimeSpan> minus(TimeSpan other) const;
    constexpr TimeSpan negated() const { return TimeSpan(m_Ticks == INT64_MIN ? INT64_MAX : -m_Ticks); }

    friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;

private:
    std::int64_t m_Ticks = 0;
};

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

// How a parsed text with a zone designator ("Z", "+01:00") becomes a date-time, as the platform's
// parse styles decide: by default it is converted to local time (kind Local); RoundtripKind keeps
// "Z" as UTC (an offset still converts to local); AdjustToUniversal converts to UTC.
enum class DateParseStyle { Default, RoundtripKind, AdjustToUniversal };

// A date-time: 100-ns ticks since 0001-01-01 00:00 with a kind. Local times are in the engine
// clock's time zone (Clock::current().timeZone(), an IANA name), through ICU's zone rules.
class DateTime {
public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    constexpr DateTime() = default;  // 0001-01-01 00:00, unspecified
    // Ticks are clamped into 0..MaxTicks.
    constexpr DateTime(std::int64_t ticks, DateTimeKind kind)
        : m_Ticks(ticks < 0 ? 0 : ticks > MaxTicks ? MaxTicks : ticks), m_Kind(kind) {}
    // A calendar date and time; nullopt when a part is out of range (month 13, Feb 30, hour 24).
    static std::optional<DateTime> fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0, int millisecond = 0,
                                             DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime unixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }

    // Now from the engine's wall clock: in UTC, and in the local zone (kind Local).
    static DateTime utcNow();
    static DateTime now();
    static DateTime fromTimePoint(std::chrono::system_clock::time_point utc);
    std::chrono::system_clock::time_point toTimePoint() const;  // through UTC

    constexpr std::int64_t ticks() const { return m_Ticks; }
    constexpr DateTimeKind kind() const { return m_Kind; }
    DateTime withKind(DateTimeKind kind) const { return DateTime(m_Ticks, kind); }

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int dayOfWeek() const;  // 0 = Sunday
    int dayOfYear() const;
    DateTime date() const;  // midnight of the same day, same kind
    TimeSpan timeOfDay() const;

    // Conversions as the platform makes them: to UTC, a local or unspecified value is taken as
    // local time; to local, a UTC or unspecified value is taken as UTC. A UTC value stays UTC.
    DateTime toUniversalTime() const;
    DateTime toLocalTime() const;
    // The local zone's offset from UTC at this instant (a UTC or unspecified value is taken as UTC;
    // a local one as a local wall time, read as standard time in a repeated or skipped hour, as the
    // platform reads it).
    static TimeSpan localOffsetAt(const DateTime& when);
    // The offset of a named IANA zone at a UTC instant; zero for an unknown zone.
    static TimeSpan zoneOffsetAt(std::string_view zone, const DateTime& utc);

    // Adds a span, nullopt when the result leaves the calendar's range.
    std::optional<DateTime> plus(TimeSpan span) const;
    std::optional<DateTime> plusDays(double days) const;
    std::optional<DateTime> plusSeconds(double seconds) const;
    // The span between two values (ticks only; kinds are not considered).
    friend TimeSpan operator-(const DateTime& a, const DateTime& b) { return TimeSpan(a.m_Ticks - b.m_Ticks); }
    // Ticks only, as the platform compares.
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.m_Ticks == b.m_Ticks; }
    friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.m_Ticks <=> b.m_Ticks; }

    // Unix time of the instant (through UTC).
    std::int64_t toUnixSeconds() const;       // floor
    std::int64_t toUnixMilliseconds() const;  // floor
    static DateTime fromUnixSeconds(std::int64_t seconds);
    static DateTime fromUnixMilliseconds(std::int64_t milliseconds);

    // The packed 64-bit form: ticks in the low 62 bits, the kind in the top two (01 UTC, 10 local,
    // 00 unspecified); a local value is stored as its UTC ticks and read back into the zone current
    // at reading. fromBinary of bits beyond the calendar is nullopt.
    std::int64_t toBinary() const;
    static std::optional<DateTime> fromBinary(std::int64_t packed);

    // Invariant text forms: "O"/"o" (2020-01-01T00:00:00.0000000Z, the offset for local, nothing
    // for unspecified), "R"/"r" (Wed, 01 Jan 2020 00:00:00 GMT, of the value as it stands),
    // "s" (2020-01-01T00:00:00), and custom patterns of yyyy, yy, MM, M, dd, d, HH, H, hh, h, mm, m,
    // ss, s, f..fffffff, F..FFFFFFF, tt, ddd, dddd, MMM, MMMM, K, zzz, '...' literals, "\x"; "/" and
    // ":" are the invariant separators. For example "yyyy-MM-dd", "MM/dd/yyyy HH:mm:ss", "HH-mm-ss".
    std::string format(std::string_view pattern) const;
    // The general invariant text (MM/dd/yyyy HH:mm:ss).
    std::string toString() const { return format("MM/dd/yyyy HH:mm:ss"); }
    // Exact parse of one of the patterns above (the whole text must match).
    static Outcome<DateTime> parseExact(std::string_view text, std::string_view pattern,
                                        DateParseStyle style = DateParseStyle::Default);
    // The general invariant reader: surrounding blanks allowed, then one of "O" (seven or fewer
    // fraction digits, optional "Z" or offset), "yyyy-MM-dd[ HH:mm[:ss]]", "yyyy-MM-ddTHH:mm[:ss]",
    // "MM/dd/yyyy[ HH:mm[:ss]]" or "R"; days and months may have one digit in the "/" forms.
    static Outcome<DateTime> parse(std::string_view text, DateParseStyle style = DateParseStyle::Default);

private:
    std::int64_t m_Ticks = 0;
    DateTimeKind m_Kind = DateTimeKind::Unspecified;
};

}  // namespace engine
