/*
 * Converts tick counts of 100 nanoseconds to and from calendar fields, zone offsets, Unix times,
 * packed integers and text. A DateTime is a count from 0001-01-01 plus a kind, and the kind
 * decides how zone conversions read the count. Those conversions take rules from a cache of ICU
 * zones and ask the current Clock for the local zone on each call. format and parseExact walk the
 * same pattern letters, one writing and one reading, and parse tries a fixed list of patterns
 * through parseExact. Results out of range are clamped in zone conversions but reported as empty
 * or failed in arithmetic and parsing.
 */
#include "engine/time/DateTime.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "engine/loop/Clock.h"
#include "engine/text/Number.h"

namespace engine {

namespace {

constexpr std::int64_t TicksPerDay = TimeSpan::TicksPerDay;
constexpr std::int64_t DaysTo1970 = 719'162;  // 0001-01-01 to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so January and February belong to the year before and a leap day is
    // the last day of its year.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years, which keeps the year
    // of the era within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * month + 2) / 5 gives the days before a month counted from March. For April 1 the
    // month is 1, (153 + 2) / 5 = 31, and the day of year is 31, the length of March.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days. For 2000-03-01 the era is 5 and the rest is 0, so the
    // result is 730485 - 719468 = 11017.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

// Inverse of daysFromCivil, using the same years that begin in March. Day 11017 gives era 5 and
// day 0 of it, hence 2000-03-01.
Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the corrections it would spill into year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February move back to the following calendar year.
    return Civil{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, since it indexes the table directly.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

const char* DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};

// Zone rules by IANA name, made once per name.
class Zones {
public:
    // Returns a pointer owned by the cache. It stays valid after the lock is released, because
    // entries are never removed or replaced and map nodes do not move.
    static const icu::BasicTimeZone* get(const std::string& name) {
        static Zones zones;
        std::lock_guard lock(zones.m_Mutex);
        auto it = zones.m_Zones.find(name);
        if (it == zones.m_Zones.end()) {
            std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
            // Only BasicTimeZone has getOffsetFromLocal, which offsetTicksLocal needs. A zone of
            // another type is stored as null, so later calls for that name find the null entry and
            // do not create the zone again.
            auto* basic = dynamic_cast<icu::BasicTimeZone*>(tz.get());
            std::unique_ptr<icu::BasicTimeZone> owned;
            if (basic) {
                // Ownership moves from one pointer to the other; without the release both would
                // delete the same zone.
                tz.release();
                owned.reset(basic);
            }
            it = zones.m_Zones.emplace(name, std::move(owned)).first;
        }
        return it->second.get();
    }

private:
    std::mutex m_Mutex;
    std::map<std::string, std::unique_ptr<icu::BasicTimeZone>> m_Zones;
};

// Milliseconds since 1970 of ticks (as ICU dates count).
double toUDate(std::int64_t ticks) {
    return static_cast<double>(ticks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
}

// Offset from UTC at an instant, standard and daylight parts added together. It is 0 when the zone
// has no usable rules or ICU reports an error, so such a zone behaves as UTC.
std::int64_t offsetTicksUtc(const std::string& zone, std::int64_t utcTicks) {
    const icu::BasicTimeZone* tz = Zones::get(zone);
    if (!tz) return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    tz->getOffset(toUDate(utcTicks), false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return static_cast<std::int64_t>(raw + dst) * TimeSpan::TicksPerMillisecond;
}

std::int64_t offsetTicksLocal(const std::string& zone, std::int64_t localTicks) {
    const icu::BasicTimeZone* tz = Zones::get(zone);
    if (!tz) return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    // A wall time can be skipped or repeated when clocks change. Both cases are read as standard
    // time at a daylight saving change: with New York rules a repeated 01:30 takes the offset -5
    // hours, not -4.
    tz->getOffsetFromLocal(toUDate(localTicks), UCAL_TZ_LOCAL_STANDARD_FORMER, UCAL_TZ_LOCAL_STANDARD_FORMER, raw, dst,
                           status);
    if (U_FAILURE(status)) return 0;
    return static_cast<std::int64_t>(raw + dst) * TimeSpan::TicksPerMillisecond;
}

// Asked anew on each conversion, so a changed clock or zone takes effect at the next call.
std::string localZone() { return Clock::current().timeZone(); }

std::int64_t clampTicks(std::int64_t t) { return t < 0 ? 0 : t > DateTime::MaxTicks ? DateTime::MaxTicks : t; }

// Builds a span from a number of units, where the second argument is the milliseconds in one unit.
// The result is rounded to whole milliseconds, halves away from zero: -1.5 ms becomes -2.0 and
// then -2.
std::optional<TimeSpan> spanFrom(double value, double ticksPerUnitMs) {
    if (std::isnan(value)) return std::nullopt;
    double ms = value * ticksPerUnitMs;
    double rounded = ms >= 0 ? ms + 0.5 : ms - 0.5;
    // The limit is the largest int64 divided by 10000, so the multiplication below cannot
    // overflow. Infinities are turned away here too.
    if (rounded > 922337203685477.0 || rounded < -922337203685477.0) return std::nullopt;
    return TimeSpan(static_cast<std::int64_t>(rounded) * TimeSpan::TicksPerMillisecond);
}

void appendPadded(std::string& out, long long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out.push_back('-');
    for (int i = static_cast<int>(digits.size()); i < width; ++i) out.push_back('0');
    out += digits;
}

// Only a pattern of exactly one character is looked up. To use a single letter as a custom field,
// put a percent sign before it: "%d" has two characters, passes through unchanged, and prints the
// day.
std::string_view expandStandard(std::string_view pattern) {
    if (pattern.size() != 1) return pattern;
    switch (pattern[0]) {
        case 'O':
        case 'o': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case 'R':
        case 'r': return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'd': return "MM/dd/yyyy";
        case 'D': return "dddd, dd MMMM yyyy";
        case 't': return "HH:mm";
        case 'T': return "HH:mm:ss";
        case 'g': return "MM/dd/yyyy HH:mm";
        case 'G': return "MM/dd/yyyy HH:mm:ss";
        default: return pattern;
    }
}

// Length of the run of equal characters at i, which must lie inside the pattern. It is therefore
// at least 1, and loops that advance by it make progress.
int repeatCount(std::string_view p, std::size_t i) {
    std::size_t j = i;
    while (j < p.size() && p[j] == p[i]) ++j;
    return static_cast<int>(j - i);
}

// The sign is written first and the rest works on the absolute value, so minutes come out right
// west of UTC. An offset of -3:30 is 210 minutes: style 1 writes -3, style 2 writes -03, and style
// 3 writes -03:30.
void appendOffset(std::string& out, std::int64_t offsetTicks, int style) {
    out.push_back(offsetTicks < 0 ? '-' : '+');
    std::int64_t minutes = (offsetTicks < 0 ? -offsetTicks : offsetTicks) / TimeSpan::TicksPerMinute;
    if (style == 1) {
        appendPadded(out, minutes / 60, 1);
    } else if (style == 2) {
        appendPadded(out, minutes / 60, 2);
    } else {
        appendPadded(out, minutes / 60, 2);
        out.push_back(':');
        appendPadded(out, minutes % 60, 2);
    }
}

}  // namespace

// ---- TimeSpan ----

std::optional<TimeSpan> TimeSpan::fromMilliseconds(double v) { return spanFrom(v, 1); }
std::optional<TimeSpan> TimeSpan::fromSeconds(double v) { return spanFrom(v, 1000); }
std::optional<TimeSpan> TimeSpan::fromMinutes(double v) { return spanFrom(v, 60'000); }
std::optional<TimeSpan> TimeSpan::fromHours(double v) { return spanFrom(v, 3'600'000); }
std::optional<TimeSpan> TimeSpan::fromDays(double v) { return spanFrom(v, 86'400'000); }

std::optional<TimeSpan> TimeSpan::plus(TimeSpan other) const {
    auto r = checkedAdd(m_Ticks, other.m_Ticks);
    if (!r) return std::nullopt;
    return TimeSpan(*r);
}

std::optional<TimeSpan> TimeSpan::minus(TimeSpan other) const {
    std::int64_t r;
    // Subtracts with its own overflow check; negating the other span and adding would itself
    // overflow for the lowest int64.
    if (__builtin_sub_overflow(m_Ticks, other.m_Ticks, &r)) return std::nullopt;
    return TimeSpan(r);
}

// ---- DateTime ----

std::optional<DateTime> DateTime::fromParts(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind) {
    // The month test must come before daysInMonth, which indexes a table with it. Short-circuit
    // evaluation guarantees that order.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        return std::nullopt;
    std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + DaysTo1970;
    std::int64_t ticks = days * TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
                         second * TimeSpan::TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
    return DateTime(ticks, kind);
}

DateTime DateTime::fromTimePoint(std::chrono::system_clock::time_point utc) {
    auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
                     utc.time_since_epoch())
                     .count();
    // Times before year 1 or beyond MaxTicks are pinned to the nearest end instead of failing.
    return DateTime(clampTicks(ticks + UnixEpochTicks), DateTimeKind::Utc);
}

std::chrono::system_clock::time_point DateTime::toTimePoint() const {
    // Local and Unspecified values go through UTC first, because a system_clock time point counts
    // from the UTC epoch.
    std::int64_t since = toUniversalTime().m_Ticks - UnixEpochTicks;
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>(since)));
}

DateTime DateTime::utcNow() { return fromTimePoint(Clock::current().utcNow()); }
DateTime DateTime::now() { return utcNow().toLocalTime(); }

// The date accessors divide whole days out of the ticks and shift them to days since 1970 for
// civilFromDays. Ticks must not be negative, since integer division rounds toward zero and would
// give the wrong day.
int DateTime::year() const { return civilFromDays(m_Ticks / TicksPerDay - DaysTo1970).year; }
int DateTime::month() const { return civilFromDays(m_Ticks / TicksPerDay - DaysTo1970).month; }
int DateTime::day() const { return civilFromDays(m_Ticks / TicksPerDay - DaysTo1970).day; }
int DateTime::hour() const { return static_cast<int>(m_Ticks / TimeSpan::TicksPerHour % 24); }
int DateTime::minute() const { return static_cast<int>(m_Ticks / TimeSpan::TicksPerMinute % 60); }
int DateTime::second() const { return static_cast<int>(m_Ticks / TimeSpan::TicksPerSecond % 60); }
int DateTime::millisecond() const { return static_cast<int>(m_Ticks / TimeSpan::TicksPerMillisecond % 1000); }
// The result must keep matching the order of DayNames, where Sunday is 0.
int DateTime::dayOfWeek() const { return static_cast<int>((m_Ticks / TicksPerDay + 1) % 7); }  // 0001-01-01 was a Monday
int DateTime::dayOfYear() const {
    Civil c = civilFromDays(m_Ticks / TicksPerDay - DaysTo1970);
    return static_cast<int>(m_Ticks / TicksPerDay - (daysFromCivil(c.year, 1, 1) + DaysTo1970)) + 1;
}
// Midnight of the same day with the kind kept, so a Local date stays Local.
DateTime DateTime::date() const { return DateTime(m_Ticks - m_Ticks % TicksPerDay, m_Kind); }
TimeSpan DateTime::timeOfDay() const { return TimeSpan(m_Ticks % TicksPerDay); }

// An Unspecified value is treated as local wall time here, whereas toLocalTime treats it as UTC.
// Converting an Unspecified value therefore shifts it in either direction, and its kind has to be
// settled first.
DateTime DateTime::toUniversalTime() const {
    if (m_Kind == DateTimeKind::Utc) return *this;
    return DateTime(clampTicks(m_Ticks - offsetTicksLocal(localZone(), m_Ticks)), DateTimeKind::Utc);
}

DateTime DateTime::toLocalTime() const {
    if (m_Kind == DateTimeKind::Local) return *this;
    return DateTime(clampTicks(m_Ticks + offsetTicksUtc(localZone(), m_Ticks)), DateTimeKind::Local);
}

// A Local value is looked up as wall time. Utc and Unspecified values are looked up as instants in
// UTC.
TimeSpan DateTime::localOffsetAt(const DateTime& when) {
    if (when.kind() == DateTimeKind::Local) return TimeSpan(offsetTicksLocal(localZone(), when.ticks()));
    return TimeSpan(offsetTicksUtc(localZone(), when.ticks()));
}

// Reads the ticks as UTC whatever the kind says, so the caller has to pass a UTC value.
TimeSpan DateTime::zoneOffsetAt(std::string_view zone, const DateTime& utc) {
    return TimeSpan(offsetTicksUtc(std::string(zone), utc.ticks()));
}

std::optional<DateTime> DateTime::plus(TimeSpan span) const {
    auto r = checkedAdd(m_Ticks, span.ticks());
    // Empty when the sum overflows or leaves the range from 0 to MaxTicks. The kind carries over,
    // and no daylight saving adjustment is made: a day added to a Local value keeps the same wall
    // time.
    if (!r || *r < 0 || *r > MaxTicks) return std::nullopt;
    return DateTime(*r, m_Kind);
}

std::optional<DateTime> DateTime::plusDays(double days) const {
    // The span is rounded to whole milliseconds on the way, so finer fractions of a day are lost.
    auto span = TimeSpan::fromDays(days);
    return span ? plus(*span) : std::nullopt;
}

std::optional<DateTime> DateTime::plusSeconds(double seconds) const {
    auto span = TimeSpan::fromSeconds(seconds);
    return span ? plus(*span) : std::nullopt;
}

std::int64_t DateTime::toUnixSeconds() const {
    std::int64_t t = toUniversalTime().m_Ticks - UnixEpochTicks;
    std::int64_t s = t / TimeSpan::TicksPerSecond;
    // Rounds down, not toward zero, for times before 1970. One tick before the epoch gives
    // quotient 0 and a negative remainder, so the result is -1.
    return t % TimeSpan::TicksPerSecond < 0 ? s - 1 : s;
}

std::int64_t DateTime::toUnixMilliseconds() const {
    std::int64_t t = toUniversalTime().m_Ticks - UnixEpochTicks;
    std::int64_t ms = t / TimeSpan::TicksPerMillisecond;
    return t % TimeSpan::TicksPerMillisecond < 0 ? ms - 1 : ms;
}

DateTime DateTime::fromUnixSeconds(std::int64_t seconds) {
    auto ticks = checkedMul(seconds, TimeSpan::TicksPerSecond);
    if (!ticks) return DateTime(seconds < 0 ? 0 : MaxTicks, DateTimeKind::Utc);
    auto total = checkedAdd(*ticks, UnixEpochTicks);
    return DateTime(total ? *total : MaxTicks, DateTimeKind::Utc);
}

DateTime DateTime::fromUnixMilliseconds(std::int64_t ms) {
    auto ticks = checkedMul(ms, TimeSpan::TicksPerMillisecond);
    if (!ticks) return DateTime(ms < 0 ? 0 : MaxTicks, DateTimeKind::Utc);
    auto total = checkedAdd(*ticks, UnixEpochTicks);
    return DateTime(total ? *total : MaxTicks, DateTimeKind::Utc);
}

// Packs the kind into the top two bits and the ticks into the low 62. An Unspecified value has
// neither mark and is just its ticks.
std::int64_t DateTime::toBinary() const {
    constexpr std::uint64_t LocalMark = 0x8000000000000000ull;
    constexpr std::uint64_t UtcMark = 0x4000000000000000ull;
    switch (m_Kind) {
        case DateTimeKind::Utc: return static_cast<std::int64_t>(UtcMark | static_cast<std::uint64_t>(m_Ticks));
        case DateTimeKind::Local:
            // A Local value stores its UTC ticks, so reading it in another zone still gives the
            // same instant.
            return static_cast<std::int64_t>(LocalMark | static_cast<std::uint64_t>(toUniversalTime().m_Ticks));
        case DateTimeKind::Unspecified: break;
    }
    return m_Ticks;
}

std::optional<DateTime> DateTime::fromBinary(std::int64_t packed) {
    const auto bits = static_cast<std::uint64_t>(packed);
    // The mask clears both kind bits, so the ticks cannot be negative and only the upper bound
    // needs a test.
    const auto ticks = static_cast<std::int64_t>(bits & 0x3FFFFFFFFFFFFFFFull);
    if (ticks > MaxTicks) return std::nullopt;
    switch (bits >> 62) {
        case 1: return DateTime(ticks, DateTimeKind::Utc);
        case 2:
        // With the top bit set the value is Local whatever the next bit holds. The stored ticks
        // are UTC and are converted with the zone current at reading time.
        case 3: return DateTime(ticks, DateTimeKind::Utc).toLocalTime();
        default: return DateTime(ticks, DateTimeKind::Unspecified);
    }
}

// Walks the pattern in runs of equal letters, where the run length picks the form: "M" gives 3,
// "MM" 03, "MMM" Mar and "MMMM" March. Each case moves i itself, and its continue goes on with the
// loop. Characters without a case, such as ":" and "/", are copied as they are.
std::string DateTime::format(std::string_view requested) const {
    std::string_view p = expandStandard(requested);
    std::string out;
    out.reserve(p.size() + 16);
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        int n = repeatCount(p, i);
        switch (c) {
            case 'y':
                // Only the two-letter form cuts the century. Other lengths print the full year,
                // padded to at least n digits.
                if (n == 2) appendPadded(out, year() % 100, 2);
                else appendPadded(out, year(), n);
                i += n;
                continue;
            case 'M':
                if (n >= 4) out += MonthNames[month() - 1];
                else if (n == 3) out.append(MonthNames[month() - 1], 3);
                else appendPadded(out, month(), n);
                i += n;
                continue;
            case 'd':
                if (n >= 4) out += DayNames[dayOfWeek()];
                else if (n == 3) out.append(DayNames[dayOfWeek()], 3);
                else appendPadded(out, day(), n);
                i += n;
                continue;
            case 'H': appendPadded(out, hour(), std::min(n, 2)); i += n; continue;
            // Midnight and noon both show as 12, and 13 shows as 1.
            case 'h': appendPadded(out, hour() % 12 == 0 ? 12 : hour() % 12, std::min(n, 2)); i += n; continue;
            case 'm': appendPadded(out, minute(), std::min(n, 2)); i += n; continue;
            case 's': appendPadded(out, second(), std::min(n, 2)); i += n; continue;
            case 't':
                out += n == 1 ? (hour() < 12 ? "A" : "P") : (hour() < 12 ? "AM" : "PM");
                i += n;
                continue;
            case 'f':
            case 'F': {
                int digits = std::min(n, 7);
                std::int64_t fraction = m_Ticks % TimeSpan::TicksPerSecond;
                // Cuts digits off without rounding. A fraction of 1234567 ticks with "fff" is
                // divided by 10 four times and prints 123.
                for (int k = digits; k < 7; ++k) fraction /= 10;
                std::string text;
                appendPadded(text, fraction, digits);
                if (c == 'F') {
                    while (!text.empty() && text.back() == '0') text.pop_back();
                    // An all-zero "F" fraction also drops the point before it.
                    if (text.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += text;
                i += n;
                continue;
            }
            case 'K':
                // An Unspecified value writes nothing for "K", which parseExact accepts as a
                // missing zone.
                if (m_Kind == DateTimeKind::Utc) out.push_back('Z');
                else if (m_Kind == DateTimeKind::Local) appendOffset(out, localOffsetAt(*this).ticks(), 3);
                i += 1;
                continue;
            case 'z': {
                // Relabelling as Local makes localOffsetAt read an Unspecified value as wall time.
                // Without it the ticks would be looked up as UTC.
                std::int64_t offset = m_Kind == DateTimeKind::Utc ? 0 : localOffsetAt(withKind(DateTimeKind::Local)).ticks();
                appendOffset(out, offset, std::min(n, 3));
                i += n;
                continue;
            }
            case '\'':
            case '"': {
                std::size_t close = p.find(c, i + 1);
                // An unclosed quote takes the rest of the pattern as literal text; i then passes
                // the end and the loop stops.
                if (close == std::string_view::npos) close = p.size();
                out.append(p.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            case '\\':
                if (i + 1 < p.size()) out.push_back(p[i + 1]);
                i += 2;
                continue;
            case '%': i += 1; continue;
            default:
                out.push_back(c);
                i += 1;
                continue;
        }
    }
    return out;
}

namespace {

// Reads up to maxDigits digits and reports whether there were at least minDigits. The position has
// moved past the digits even on failure. With a minimum of 0 it accepts no digits at all and
// leaves the value 0.
bool readDigits(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, int& value) {
    int count = 0;
    value = 0;
    while (pos < text.size() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    return count >= minDigits;
}

// Finds the first name that the text continues with, ignoring case. Index and position change only
// on a match.
bool readName(std::string_view text, std::size_t& pos, const char* const* names, int count, bool abbreviated, int& index) {
    for (int k = 0; k < count; ++k) {
        std::string_view name = abbreviated ? std::string_view(names[k], 3) : std::string_view(names[k]);
        if (text.substr(pos, name.size()).size() == name.size()) {
            bool same = true;
            for (std::size_t j = 0; j < name.size(); ++j)
                if (std::tolower(static_cast<unsigned char>(text[pos + j])) != std::tolower(static_cast<unsigned char>(name[j])))
                    same = false;
            if (same) {
                pos += name.size();
                index = k;
                return true;
            }
        }
    }
    return false;
}

// Reads a sign, one or two hour digits and optional minutes, which must follow a colon. "-03:30"
// gives 3 * 60 + 30 = 210 minutes, negated. Hours above 14 are refused.
bool readOffset(std::string_view text, std::size_t& pos, std::int64_t& offsetTicks) {
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return false;
    bool negative = text[pos] == '-';
    ++pos;
    int h = 0, m = 0;
    if (!readDigits(text, pos, 1, 2, h)) return false;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!readDigits(text, pos, 2, 2, m)) return false;
    }
    if (h > 14 || m > 59) return false;
    offsetTicks = (h * 60 + m) * TimeSpan::TicksPerMinute * (negative ? -1 : 1);
    return true;
}

}  // namespace

// Reads the text along the pattern, collecting fields first and checking the date as a whole at
// the end. Fields the pattern lacks keep their defaults, so a pattern with only a time gives a
// time on 0001-01-01. Any mismatch returns a failure naming the part that did not fit.
Outcome<DateTime> DateTime::parseExact(std::string_view text, std::string_view requested, DateParseStyle style) {
    auto fail = [&](const char* why) {
        std::string message = "'";
        message.append(text).append("' does not match '").append(requested).append("': ").append(why);
        return Outcome<DateTime>::failure(message);
    };
    std::string_view p = expandStandard(requested);
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, pm = -1, hour12 = -1;
    std::int64_t fraction = 0;
    bool zoneUsed = false, zoneUtc = false;
    std::int64_t offset = 0;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        int n = repeatCount(p, i);
        int v = 0;
        switch (c) {
            case 'y':
                if (!readDigits(text, pos, n == 1 ? 1 : n, n <= 2 ? 2 : std::max(n, 4), v)) return fail("year");
                // Two-digit years end at 2029, as the invariant calendar reads them.
                year = n <= 2 ? (v <= 29 ? 2000 + v : 1900 + v) : v;
                break;
            case 'M':
                if (n >= 3) {
                    if (!readName(text, pos, MonthNames, 12, n == 3, v)) return fail("month name");
                    month = v + 1;
                } else {
                    if (!readDigits(text, pos, n, 2, month)) return fail("month");
                }
                break;
            case 'd':
                if (n >= 3) {
                    // The weekday name is only consumed; it is not compared with the date.
                    if (!readName(text, pos, DayNames, 7, n == 3, v)) return fail("day name");
                } else if (!readDigits(text, pos, n, 2, day)) {
                    return fail("day");
                }
                break;
            case 'H': if (!readDigits(text, pos, std::min(n, 2), 2, hour)) return fail("hour"); break;
            case 'h': if (!readDigits(text, pos, std::min(n, 2), 2, hour12)) return fail("hour"); break;
            case 'm': if (!readDigits(text, pos, std::min(n, 2), 2, minute)) return fail("minute"); break;
            case 's': if (!readDigits(text, pos, std::min(n, 2), 2, second)) return fail("second"); break;
            case 't': {
                std::string_view am = n == 1 ? "A" : "AM", pmText = n == 1 ? "P" : "PM";
                if (text.substr(pos, am.size()) == am) pm = 0;
                else if (text.substr(pos, pmText.size()) == pmText) pm = 1;
                else return fail("AM/PM");
                pos += am.size();
                break;
            }
            case 'f':
            case 'F': {
                int digits = std::min(n, 7);
                std::size_t start = pos;
                int value = 0;
                if (!readDigits(text, pos, c == 'f' ? digits : 0, digits, value)) return fail("fraction");
                int read = static_cast<int>(pos - start);
                fraction = value;
                // Scales the digits read to ticks. For ".12" two digits are read, so 12 is
                // multiplied by 10 five times to give 1200000 ticks, or 0.12 seconds.
                for (int k = read; k < 7; ++k) fraction *= 10;
                break;
            }
            case 'K':
                if (pos < text.size() && text[pos] == 'Z') {
                    ++pos;
                    zoneUsed = zoneUtc = true;
                } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
                    if (!readOffset(text, pos, offset)) return fail("offset");
                    zoneUsed = true;
                }
                // Each "K" stands for one zone, so only one letter of a run is used up by the
                // shared step after the switch.
                n = 1;
                break;
            case 'z':
                if (!readOffset(text, pos, offset)) return fail("offset");
                zoneUsed = true;
                break;
            case '\'':
            case '"': {
                std::size_t close = p.find(c, i + 1);
                if (close == std::string_view::npos) close = p.size();
                std::string_view literal = p.substr(i + 1, close - i - 1);
                if (text.substr(pos, literal.size()) != literal) return fail("literal text");
                pos += literal.size();
                i = close + 1;
                // Skips the shared step after the switch, because i already points past the
                // closing quote.
                continue;
            }
            case '\\':
                if (i + 1 < p.size()) {
                    if (pos >= text.size() || text[pos] != p[i + 1]) return fail("literal text");
                    ++pos;
                }
                i += 2;
                continue;
            case '%': i += 1; continue;
            default:
                if (pos >= text.size() || text[pos] != c) return fail("separator");
                ++pos;
                i += 1;
                continue;
        }
        i += n;
    }
    // The pattern has to cover the whole text. parse depends on this to reject a shorter pattern
    // that fits only the beginning.
    if (pos != text.size()) return fail("text left over");
    if (hour12 >= 0) {
        if (hour12 < 1 || hour12 > 12) return fail("hour");
        // The remainder turns 12 into 0 before the PM half is added: 12 AM gives 0, 12 PM gives 12
        // and 3 PM gives 15.
        hour = hour12 % 12 + (pm == 1 ? 12 : 0);
    } else if (pm == 1 && hour < 12) {
        hour += 12;
    }
    auto date = fromParts(year, month, day, hour, minute, second, 0, DateTimeKind::Unspecified);
    if (!date) return fail("no such date");
    // The fraction is added in ticks, since fromParts takes only milliseconds and would lose the
    // last four digits.
    std::int64_t ticks = date->ticks() + fraction;
    // Without a zone in the text the style has no effect and the fields are returned as written.
    if (!zoneUsed) return DateTime(ticks, DateTimeKind::Unspecified);
    if (zoneUtc && style == DateParseStyle::RoundtripKind) return DateTime(ticks, DateTimeKind::Utc);
    // 12:00 with offset +02:00 is 10:00 UTC. The subtraction can leave the valid range near either
    // end, hence the test that follows.
    std::int64_t utc = ticks - offset;
    if (utc < 0 || utc > MaxTicks) return fail("out of range");
    DateTime instant(utc, DateTimeKind::Utc);
    if (style == DateParseStyle::AdjustToUniversal) return instant;
    return instant.toLocalTime();
}

Outcome<DateTime> DateTime::parse(std::string_view text, DateParseStyle style) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // The first pattern that fits the whole text wins. The fraction pattern demands a literal
    // point, so times without one need the separate entries. An afternoon time such as "3:05:00
    // PM" fails the "H" pattern on its leftover text and is then read by the "h" pattern with
    // "tt".
    static const char* const patterns[] = {
        "yyyy'-'MM'-'dd'T'HH':'mm':'ss.FFFFFFFK", "yyyy'-'MM'-'dd'T'HH':'mm':'ssK", "yyyy'-'MM'-'dd'T'HH':'mmK",
        "yyyy'-'MM'-'dd HH':'mm':'ss.FFFFFFFK",   "yyyy'-'MM'-'dd HH':'mm':'ssK",   "yyyy'-'MM'-'dd HH':'mm",
        "yyyy'-'MM'-'dd",                         "M'/'d'/'yyyy H':'mm':'ss",       "M'/'d'/'yyyy h':'mm':'ss tt",
        "M'/'d'/'yyyy H':'mm",                    "M'/'d'/'yyyy",                   "R",
    };
    for (const char* pattern : patterns) {
        auto r = parseExact(text, pattern, style);
        // Failures of single patterns are dropped; the caller sees only the general message below,
        // which quotes the text without its outer blanks and tabs.
        if (r) return r;
    }
    std::string message = "'";
    message.append(text).append("' is not a recognised date and time");
    return Outcome<DateTime>::failure(message);
}

}  // namespace engine
