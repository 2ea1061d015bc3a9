/*
 * Turns a log level into a single bit and keeps sets of such bits, so that one mask test tells
 * whether a set covers a level.
 */
#pragma once

#include <cstdint>

#include "engine/log/Log.h"

namespace Larkspan::Mantle {

// The engine log's five levels, numbered as the engine numbers them.
using LogType = engine::LogLevel;

enum class LogOption : int { WithStackTrace = 0, WithoutStackTrace = 1 };

// Sets of levels, one bit per level (1 << level).
enum class LogTypeFlags : std::int32_t {
    None = 0,
    Error = 1 << 0,
    Assert = 1 << 1,
    Warning = 1 << 2,
    Log = 1 << 3,
    Exception = 1 << 4,
};

constexpr LogTypeFlags operator|(LogTypeFlags a, LogTypeFlags b) {
    return static_cast<LogTypeFlags>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr LogTypeFlags operator&(LogTypeFlags a, LogTypeFlags b) {
    return static_cast<LogTypeFlags>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
// Also sets the bits above the five levels, so the result should be masked before it is compared
// with a named set.
constexpr LogTypeFlags operator~(LogTypeFlags a) {
    return static_cast<LogTypeFlags>(~static_cast<std::int32_t>(a));
}
// Level 2 gives 1 << 2 = 4, the Warning bit.
constexpr LogTypeFlags FlagOf(LogType level) {
    return static_cast<LogTypeFlags>(1 << static_cast<int>(level));
}
// An empty wanted set is contained in any set, so it gives true.
constexpr bool HasAll(LogTypeFlags set, LogTypeFlags wanted) {
    return (set & wanted) == wanted;
}

}  // namespace Larkspan::Mantle
