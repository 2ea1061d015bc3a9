/*
 * Converts date-times between the platform's tick count and Unix or spreadsheet counts, standard
 * texts and the settings store. The Unix counts in milliseconds, seconds and days all divide the
 * result of ToUnixTicks, and their inverses all add a span to Epoch in EpochPlus, which throws
 * when the result cannot be held. The settings functions wrap ToPrefText and TryFromPrefText, so
 * the stored form is defined in that one pair.
 */
#include "mantle/Static/DateTimes.h"

#include <cmath>
#include <stdexcept>

#include "engine/settings/Settings.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/Parsing.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

using engine::DateTimeKind;
using engine::TimeSpan;

const engine::DateTime DateTimes::Epoch(engine::DateTime::UnixEpochTicks, DateTimeKind::Utc);
// 1899-12-30 is 693,593 days after 0001-01-01.
const engine::DateTime DateTimes::SpreadsheetEpoch(693593LL * 864'000'000'000LL, DateTimeKind::Utc);

engine::DateTime DateTimes::Today() {
    return DateTime::utcNow().date();
}

engine::DateTime DateTimes::Tomorrow() {
    DateTime now = DateTime::utcNow();
    // A full day is added to the UTC time before the clock part is cut off. If the sum leaves the
    // calendar, the present time stands in and the result is today.
    return now.plus(TimeSpan(TicksPerDay)).value_or(now).date();
}

engine::DateTime DateTimes::Yesterday() {
    DateTime now = DateTime::utcNow();
    return now.plus(TimeSpan(-TicksPerDay)).value_or(now).date();
}

// Integer division drops the time of day, so the ticks of one UTC day all match. The caller has to
// pass UTC ticks.
bool DateTimes::IsToday(int64_t ticks) {
    return ticks / TicksPerDay == Today().ticks() / TicksPerDay;
}

bool DateTimes::Approximately(const DateTime& self, const DateTime& other) {
    return Approximately(self, other, TimeInterval::LastFrame());
}

bool DateTimes::Approximately(const DateTime& self, const DateTime& other, const TimeInterval& epsilon) {
    // A frame-based epsilon's count is taken as ticks as it stands, as the library always did.
    return Approximately(self, other, epsilon.Ticks);
}

bool DateTimes::Approximately(const DateTime& self, const DateTime& other, int64_t epsilonTicks) {
    int64_t d = self.ticks() - other.ticks();
    if (d < 0) d = -d;
    // A negative tolerance counts by its size. INT64_MIN has no positive counterpart, and negating
    // it would overflow, so it becomes the largest tolerance.
    int64_t e = epsilonTicks == INT64_MIN ? INT64_MAX : (epsilonTicks < 0 ? -epsilonTicks : epsilonTicks);
    return d <= e;
}

std::string DateTimes::ToISO8601(const DateTime& timepoint) {
    return timepoint.format("O");
}

std::string DateTimes::ToRFC1123(const DateTime& timepoint) {
    return timepoint.format("R");
}

engine::DateTime DateTimes::FromISO8601(std::string_view iso) {
    auto parsed = DateTime::parseExact(iso, "O");
    if (!parsed) throw std::invalid_argument("String '" + std::string(iso) + "' was not recognized as a valid DateTime.");
    return parsed.value();
}

engine::DateTime DateTimes::FromRFC1123(std::string_view rfc) {
    auto parsed = DateTime::parseExact(rfc, "R");
    if (!parsed) throw std::invalid_argument("String '" + std::string(rfc) + "' was not recognized as a valid DateTime.");
    return parsed.value();
}

int64_t DateTimes::ToUnixTicks(const DateTime& timepoint) {
    // The zero date-time stands for no time and gives 0, the same as the epoch itself. Other times
    // before 1970 give negative counts.
    if (timepoint.ticks() == 0) return 0;
    return timepoint.toUniversalTime().ticks() - Epoch.ticks();
}

double DateTimes::ToUnixMillis(const DateTime& timepoint) {
    // The cast comes before the division to keep the fraction: 15,000 ticks give 1.5 ms.
    return static_cast<double>(ToUnixTicks(timepoint)) / TicksPerMs;
}

double DateTimes::ToUnixSeconds(const DateTime& timepoint) {
    return static_cast<double>(ToUnixTicks(timepoint)) / TicksPerSecond;
}

double DateTimes::ToUnixDays(const DateTime& timepoint) {
    return static_cast<double>(ToUnixTicks(timepoint)) / TicksPerDay;
}

double DateTimes::ToSpreadsheetDays(const DateTime& timepoint) {
    // Times before the spreadsheet epoch give 0, not a negative count; the test uses the ticks as
    // passed, before the change to UTC. Noon UTC on 1899-12-31 gives 1.5.
    if (timepoint.ticks() == 0 || timepoint.ticks() < SpreadsheetEpoch.ticks()) return 0;
    return static_cast<double>(timepoint.toUniversalTime().ticks() - SpreadsheetEpoch.ticks()) / TicksPerDay;
}

engine::DateTime DateTimes::FromUnixTicks(int64_t ticks) {
    // Undoes ToUnixTicks for UTC times except the zero one, which comes back as 1970. No range
    // check is made here, so the caller keeps the sum within the calendar.
    return DateTime(Epoch.ticks() + ticks, DateTimeKind::Utc);
}

namespace {

// Keeps two failures apart: an empty span means the number was too large for a TimeSpan, while a
// valid span may still lead outside the calendar.
engine::DateTime EpochPlus(std::optional<TimeSpan> span) {
    if (!span) throw std::overflow_error("TimeSpan overflowed because the duration is too long.");
    auto when = DateTimes::Epoch.plus(*span);
    if (!when) throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
    return engine::DateTime(when->ticks(), DateTimeKind::Utc);
}

}  // namespace

engine::DateTime DateTimes::FromUnixMillis(double ms) {
    return EpochPlus(TimeSpan::fromMilliseconds(ms));
}

engine::DateTime DateTimes::FromUnixSeconds(double seconds) {
    return EpochPlus(TimeSpan::fromSeconds(seconds));
}

engine::DateTime DateTimes::FromUnixDays(double days) {
    return EpochPlus(TimeSpan::fromDays(days));
}

namespace {

engine::DateTime NowFor(bool local) {
    return local ? engine::DateTime::now() : engine::DateTime::utcNow();
}

}  // namespace

// ToUnixTicks brings a local time back to universal time, so the flag picks the clock that is read
// and does not shift the count by the zone's offset.
double DateTimes::NowUnixMillis(bool local) { return ToUnixMillis(NowFor(local)); }
double DateTimes::NowUnixSeconds(bool local) { return ToUnixSeconds(NowFor(local)); }
double DateTimes::NowUnixDays(bool local) { return ToUnixDays(NowFor(local)); }
double DateTimes::NowSpreadsheetDays(bool local) { return ToSpreadsheetDays(NowFor(local)); }

std::string DateTimes::ToPrefText(const DateTime& value) {
    static const char kHex[] = "0123456789ABCDEF";
    auto packed = static_cast<uint64_t>(value.toBinary());
    std::string text(16, '0');
    // Fills the digits from the last one back, so small values keep their leading zeros: 0x1F ends
    // a text of fourteen zeros. The unsigned type makes the shift bring in zeros.
    for (int i = 15; i >= 0; --i, packed >>= 4) text[static_cast<std::size_t>(i)] = kHex[packed & 15];
    return text;
}

bool DateTimes::TryFromPrefText(std::string_view text, DateTime& value) {
    // Reset first, so each false return leaves the default date-time in value.
    value = DateTime();
    int64_t packed = 0;
    if (text.empty() || !Parsing::TryParseHex(text, packed)) return false;
    // Valid hex that is no date-time (ticks beyond the calendar) is refused the same way.
    auto when = DateTime::fromBinary(packed);
    if (!when) return false;
    value = *when;
    return true;
}

void DateTimes::SetPlayerPref(const DateTime& value, std::string_view key) {
    engine::Settings::setString(key, ToPrefText(value));
}

bool DateTimes::TryGetPlayerPref(std::string_view key, DateTime& value) {
    return TryFromPrefText(engine::Settings::getString(key, ""), value);
}

engine::DateTime DateTimes::GetPlayerPref(std::string_view key) {
    DateTime value;
    // The result can be ignored because a failed read leaves the default in value; the caller
    // cannot tell that from a stored default.
    TryGetPlayerPref(key, value);
    return value;
}

std::string JsonAuthority::DateToISO8601(const DateTime& value) {
    // Brought to universal time first, so the JSON text does not depend on the zone of the device
    // that wrote it.
    return DateTimes::ToISO8601(value.toUniversalTime());
}

}  // namespace Larkspan::Mantle
