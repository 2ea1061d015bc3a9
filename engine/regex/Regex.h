#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value/Outcome.h"

namespace engine {

// Regular-expression options, numbered as the game's platform numbers them (so a stored option
// value such as 536 = CultureInvariant | Singleline | Compiled means the same here).
enum class RegexOptions : std::uint32_t {
    None = 0,
    IgnoreCase = 1,
    Multiline = 2,
    ExplicitCapture = 4,  // only named groups capture
    Compiled = 8,  // accepted; every pattern is compiled once anyway
    Singleline = 16,
    IgnorePatternWhitespace = 32,
    CultureInvariant = 512,  // accepted; matching never depends on a culture
};
constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) {
    return static_cast<RegexOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool hasOption(RegexOptions set, RegexOptions o) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(o)) != 0;
}

struct RegexGroup {
    bool success = false;
    int index = 0;   // in UTF-16 code units of the input
    int length = 0;  // in UTF-16 code units
    std::string value;
};

struct RegexMatch {
    bool success = false;
    bool timedOut = false;  // the match ran past the time limit (then success is false)
    int index = 0;
    int length = 0;
    std::string value;
    std::vector<RegexGroup> groups;       // groups[0] is the whole match
    std::vector<std::string> groupNames;  // name of each group, "" for unnamed ones
    // A group by number or name; an unsuccessful empty group when there is none.
    const RegexGroup& group(std::size_t number) const;
    const RegexGroup& group(std::string_view name) const;
};

// A compiled pattern (ICU syntax, which covers the platform's: named groups "(?<name>...)",
// Unicode classes "\p{Lu}", lazy quantifiers, look-around). Groups are numbered by their opening
// parenthesis, named ones included. Case-insensitive matching uses full Unicode case folding and
// no culture. A time limit bounds the real time of each match; past it the match reports
// timedOut. Not shared between threads.
class Regex {
public:
    // A pattern that does not compile is a failure with ICU's error name.
    static Outcome<Regex> create(std::string_view pattern, RegexOptions options = RegexOptions::None,
                                 double timeLimitSeconds = 0);

    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

    // The first match at or after UTF-16 index `start`.
    RegexMatch match(std::string_view input, int start = 0) const;
    // Every non-overlapping match in order; stops at the first time-out (its entry is last, with
    // timedOut set).
    std::vector<RegexMatch> matches(std::string_view input) const;
    // Whether the pattern matches somewhere; nullopt on time-out.
    std::optional<bool> isMatch(std::string_view input) const;
    // Replaces every match; "$1", "${name}" and "$$" in the replacement as the platform reads them.
    // nullopt on time-out.
    std::optional<std::string> replace(std::string_view input, std::string_view replacement) const;

    const std::string& pattern() const;

private:
    struct Impl;
    explicit Regex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine
