#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

// The calendar-aware parts: kept apart so that plain interval arithmetic links without the
// engine's zone rules.

TimeInterval::TimeInterval(const engine::DateTime& dateTime)
    : Ticks(dateTime.kind() == engine::DateTimeKind::Utc ? dateTime.ticks()
                                                         : dateTime.toUniversalTime().ticks()) {}

TimeInterval TimeInterval::SinceMidnight(bool local) {
    const engine::DateTime now = local ? engine::DateTime::now() : engine::DateTime::utcNow();
    return TimeInterval(now - now.date());
}

TimeInterval TimeInterval::UntilMidnight(bool local) {
    const engine::DateTime now = local ? engine::DateTime::now() : engine::DateTime::utcNow();
    const std::int64_t next = now.date().ticks() + engine::TimeSpan::TicksPerDay;
    return TimeInterval(next - now.ticks());
}

}  // namespace Larkspan::Mantle
