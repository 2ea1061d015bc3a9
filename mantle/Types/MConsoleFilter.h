#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/regex/Regex.h"
#include "mantle/Types/LogTypes.h"

namespace Larkspan::Mantle {

// A pattern match that ran past the filter's time limit.
class RegexMatchTimeoutException final : public std::runtime_error {
public:
    explicit RegexMatchTimeoutException(const std::string& pattern)
        : std::runtime_error("The regular expression \"" + pattern + "\" timed out while matching a log line.") {}
};

// A configured pattern that does not compile.
class RegexParseException final : public std::invalid_argument {
public:
    RegexParseException(const std::string& pattern, const std::string& error)
        : std::invalid_argument("Invalid pattern \"" + pattern + "\": " + error) {}
};

// One ignore rule of the console: the levels it covers, an optional message pattern, and
// whether it is inverted.
struct MConsoleFilter {
    // Culture-invariant, single-line, compiled.
    static constexpr engine::RegexOptions REGEX_OPTS = static_cast<engine::RegexOptions>(536);
    // 5,000 ticks of 100 ns: half a millisecond per match.
    static constexpr std::int64_t REGEX_TIMEOUT = 5'000;

    MConsoleFilter() = default;
    explicit MConsoleFilter(LogTypeFlags types, std::string regex = {}) : Types(types), m_MessageRegex(std::move(regex)) {}

    bool Invert = false;
    LogTypeFlags Types = LogTypeFlags::None;

    const std::string& MessageRegex() const { return m_MessageRegex; }
    // Recompiles; a pattern that does not compile raises RegexParseException.
    void SetMessageRegex(std::string pattern);
    // A non-empty pattern becomes an expression; an empty one leaves none.
    void RecompileRegex();
    bool HasRegex();
    bool Compiled() const { return m_Regex != nullptr; }

    // A match taking longer than the time limit raises RegexMatchTimeoutException.
    bool IsMatch(LogType level, std::string_view message) const;
    bool IsMatch(LogTypeFlags flags, std::string_view message) const;
    // A copy with Invert toggled, sharing the compiled expression.
    MConsoleFilter Inverted() const;

    std::string m_MessageRegex;
    std::shared_ptr<const engine::Regex> m_Regex;

private:
    bool Matches(bool covered, std::string_view message) const;
};

}  // namespace Larkspan::Mantle
