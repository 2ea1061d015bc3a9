/*
 * Decides whether a log line matches a rule by testing the level set first and the pattern second,
 * then applying Invert; matching uses the expression compiled last and does not compile one
 * itself.
 */
#include "mantle/Types/MConsoleFilter.h"

namespace Larkspan::Mantle {

void MConsoleFilter::SetMessageRegex(std::string pattern) {
    m_MessageRegex = std::move(pattern);
    RecompileRegex();
}

void MConsoleFilter::RecompileRegex() {
    if (m_MessageRegex.empty()) {
        m_Regex.reset();
        return;
    }
    auto made = engine::Regex::create(m_MessageRegex, REGEX_OPTS, static_cast<double>(REGEX_TIMEOUT) * 1e-7);
    if (!made) throw RegexParseException(m_MessageRegex, made.error());
    m_Regex = std::make_shared<const engine::Regex>(std::move(made).value());
}

bool MConsoleFilter::HasRegex() {
    RecompileRegex();
    return m_Regex != nullptr;
}

bool MConsoleFilter::Matches(bool covered, std::string_view message) const {
    if (!covered) return Invert;
    // Without an expression the levels alone decide.
    if (!m_Regex) return !Invert;
    const std::optional<bool> found = m_Regex->isMatch(message);
    if (!found) throw RegexMatchTimeoutException(m_MessageRegex);
    // Works as an exclusive or: under Invert a hit gives false and a miss gives true.
    return *found != Invert;
}

bool MConsoleFilter::IsMatch(LogType level, std::string_view message) const {
    return Matches(HasAll(Types, FlagOf(level)), message);
}

bool MConsoleFilter::IsMatch(LogTypeFlags flags, std::string_view message) const {
    // With several flags, the rule must cover all of them, not just one.
    return Matches(HasAll(Types, flags), message);
}

MConsoleFilter MConsoleFilter::Inverted() const {
    MConsoleFilter copy = *this;
    copy.Invert = !Invert;
    return copy;
}

}  // namespace Larkspan::Mantle
