#pragma once

#include "engine/time/DateTime.h"

#include <cstdint>
#include <string_view>

namespace Larkspan {

// Unix time conversions from 1970-01-01 00:00:00 UTC.
class TimeApi {
public:
    static engine::DateTime UNIXTIME_ZERO_POINT() { return engine::DateTime::unixEpoch(); }

    // The epoch plus value seconds (or milliseconds), converted to local time when localize.
    static engine::DateTime UnixTimeStampToDateTime(std::int64_t value, bool localize = true, bool isInMilliseconds = false);
    // Whole seconds (or milliseconds) since the epoch, the fraction cut off.
    static std::int64_t GetCurrentUnixTimeStamp(bool isInMilliseconds = false);
    // A value not marked UTC is taken as local time.
    static std::int64_t DateTimeToUnixTimeStamp(const engine::DateTime& value, bool isInMilliseconds = false);
    // "yyyy-MM-dd", "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss" as a UTC date and time; an empty
    // text or any other shape gives 0001-01-01 00:00:00.
    static engine::DateTime ParseDateTime(std::string_view dateTimeString);
};

}  // namespace Larkspan
