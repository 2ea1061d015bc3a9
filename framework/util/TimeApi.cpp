/*
 * Converts between Unix time counts and DateTime, and reads dates from text. The conversions work
 * in ticks: the epoch's ticks are added or subtracted, and a multiplication or division changes
 * the unit. Text is cut at blanks, and its parts go through StringApi's integer splitting.
 */
#include "framework/util/TimeApi.h"

#include "framework/util/StringApi.h"

#include <vector>

namespace Larkspan {

namespace {

std::int64_t sinceEpochTicks(const engine::DateTime& utc) { return utc.ticks() - engine::DateTime::UnixEpochTicks; }

// For moments before the epoch the cut moves the result up: 1.5 seconds earlier gives -1, not -2.
std::int64_t toUnit(std::int64_t ticks, bool milliseconds) {
    // Integer division cuts the fraction toward zero.
    return ticks / (milliseconds ? engine::TimeSpan::TicksPerMillisecond : engine::TimeSpan::TicksPerSecond);
}

}  // namespace

engine::DateTime TimeApi::UnixTimeStampToDateTime(std::int64_t value, bool localize, bool isInMilliseconds) {
    std::int64_t unit = isInMilliseconds ? engine::TimeSpan::TicksPerMillisecond : engine::TimeSpan::TicksPerSecond;
    std::int64_t ticks = 0;
    std::int64_t sum = 0;
    // The unit is positive, so on overflow the sign of value tells the direction, and the result
    // is pinned to tick 0 or MaxTicks.
    if (__builtin_mul_overflow(value, unit, &ticks) ||
        __builtin_add_overflow(engine::DateTime::UnixEpochTicks, ticks, &sum))
        sum = value < 0 ? 0 : engine::DateTime::MaxTicks;
    engine::DateTime utc(sum, engine::DateTimeKind::Utc);
    return localize ? utc.toLocalTime() : utc;
}

std::int64_t TimeApi::GetCurrentUnixTimeStamp(bool isInMilliseconds) {
    return toUnit(sinceEpochTicks(engine::DateTime::utcNow()), isInMilliseconds);
}

std::int64_t TimeApi::DateTimeToUnixTimeStamp(const engine::DateTime& value, bool isInMilliseconds) {
    // The epoch's ticks are in UTC, so the value is converted before the subtraction; otherwise
    // the local offset would end up in the result.
    return toUnit(sinceEpochTicks(value.toUniversalTime()), isInMilliseconds);
}

engine::DateTime TimeApi::ParseDateTime(std::string_view dateTimeString) {
    const engine::DateTime smallest;
    if (dateTimeString.empty()) return smallest;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t blank = dateTimeString.find(' ', start);
        // Every blank cuts, so a doubled blank between date and time makes three parts, and the
        // text is refused below.
        parts.push_back(dateTimeString.substr(start, blank == std::string_view::npos ? blank : blank - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    if (parts.size() != 1 && parts.size() != 2) return smallest;
    try {
        auto date = StringApi::SplitToList<int>(parts[0], '-');
        if (date.size() != 3) return smallest;
        int hour = 0, minute = 0, second = 0;
        if (parts.size() == 2) {
            auto time = StringApi::SplitToList<int>(parts[1], ':');
            if (time.size() != 2 && time.size() != 3) return smallest;
            hour = time[0];
            minute = time[1];
            if (time.size() == 3) second = time[2];
        }
        auto parsed = engine::DateTime::fromParts(date[0], date[1], date[2], hour, minute, second, 0,
                                                  engine::DateTimeKind::Utc);
        return parsed ? *parsed : smallest;
    } catch (const ParseException&) {
        // A piece that does not convert to int raises from SplitToList; here it ends like a wrong
        // shape.
        return smallest;
    }
}

}  // namespace Larkspan
