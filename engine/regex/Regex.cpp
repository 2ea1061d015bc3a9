/*
 * Compiles patterns with ICU and runs searches over UTF-16 copies of the input. A search first
 * stores its text in the Impl, then runs one find or a series of them; isMatch builds on match,
 * and replace on matches. The stored text and ICU's own search position are shared by the methods,
 * const ones included, so one Regex serves one search at a time. Group names are read from the
 * pattern separately and matched to ICU's groups by position.
 */
#include "engine/regex/Regex.h"

#include <unicode/uregex.h>

#include <chrono>

#include "engine/text/Utf16.h"

namespace engine {

namespace {

// Names of the "(?<name>...)" / "(?'name'...)" / "(?P<name>...)" groups in order of their
// opening parenthesis, with "" for unnamed capturing groups; ICU numbers groups that way.
std::vector<std::string> groupNames(std::string_view p) {
    // Entry 0 stands for the whole match, so "(a)(?<n>b)" gives {"", "", "n"}.
    std::vector<std::string> names{""};
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        // An escaped character is skipped with its backslash, so "\(" opens no group and "\[" no
        // class.
        if (c == '\\') {
            ++i;
            continue;
        }
        // Inside a character class a parenthesis is an ordinary character.
        if (inClass) {
            if (c == ']') inClass = false;
            continue;
        }
        if (c == '[') {
            inClass = true;
            continue;
        }
        if (c != '(') continue;
        if (i + 1 < p.size() && p[i + 1] == '?') {
            std::size_t j = i + 2;
            if (j < p.size() && p[j] == 'P') ++j;
            // "(?<=" and "(?<!" are look-behinds, which have no name and do not capture.
            if (j < p.size() && (p[j] == '<' || p[j] == '\'') && j + 1 < p.size() && p[j + 1] != '=' &&
                p[j + 1] != '!') {
                char close = p[j] == '<' ? '>' : '\'';
                std::size_t end = p.find(close, j + 1);
                if (end != std::string_view::npos) names.emplace_back(p.substr(j + 1, end - j - 1));
            }
            continue;  // other (?...) forms do not capture
        }
        if (i + 1 < p.size() && p[i + 1] == '*') continue;
        names.emplace_back();
    }
    return names;
}

// With explicit capture only named groups capture: every plain "(" becomes "(?:".
std::string withoutPlainCaptures(std::string_view p) {
    std::string out;
    out.reserve(p.size() + 8);
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        out.push_back(c);
        // The escaped pair is copied whole so that its second character is not taken for syntax.
        if (c == '\\' && i + 1 < p.size()) {
            out.push_back(p[++i]);
            continue;
        }
        if (inClass) {
            if (c == ']') inClass = false;
            continue;
        }
        if (c == '[') {
            inClass = true;
            continue;
        }
        // "(a)(?<n>b)" becomes "(?:a)(?<n>b)"; groups that already start with "(?" stay as they
        // are.
        if (c == '(' && (i + 1 >= p.size() || (p[i + 1] != '?' && p[i + 1] != '*'))) out += "?:";
    }
    return out;
}

// One shared object, so a returned reference stays valid and replace can recognise a missing name
// by its address.
const RegexGroup& missingGroup() {
    static const RegexGroup none;
    return none;
}

}  // namespace

struct Regex::Impl {
    // Owned; closed by the destructor.
    URegularExpression* re = nullptr;
    // As the caller wrote it, before any rewriting for explicit capture.
    std::string pattern;
    std::vector<std::string> names;
    double timeLimit = 0;
    // ICU reads this buffer in place and takes no copy, so it must stay unchanged while finds run
    // on it.
    std::u16string text;
    std::chrono::steady_clock::time_point started;

    ~Impl() {
        if (re) uregex_close(re);
    }

    // ICU calls this during a match; returning false makes it give up with
    // U_REGEX_STOPPED_BY_CALLER, which find reports as timedOut.
    static UBool onTick(const void* context, int32_t) {
        auto* self = static_cast<const Impl*>(context);
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - self->started).count();
        return elapsed <= self->timeLimit;
    }

    // Setting the text also resets ICU's position, so a following find(-1) starts at the
    // beginning.
    void setText(std::string_view input) {
        text = toUtf16(input);
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(re, text.data(), static_cast<int32_t>(text.size()), &status);
    }

    // Runs one find (from `start`, or the next one when start < 0) and reads the match.
    RegexMatch find(int start) {
        RegexMatch m;
        m.groupNames = names;
        UErrorCode status = U_ZERO_ERROR;
        // The clock restarts for each find, so the limit covers one match and not a whole run of
        // matches().
        started = std::chrono::steady_clock::now();
        UBool found = start >= 0 ? uregex_find(re, start, &status) : uregex_findNext(re, &status);
        if (status == U_REGEX_STOPPED_BY_CALLER || status == U_REGEX_TIME_OUT) {
            m.timedOut = true;
            return m;
        }
        if (U_FAILURE(status) || !found) return m;
        m.success = true;
        int32_t count = uregex_groupCount(re, &status);
        // ICU's count leaves out group 0, hence the <=.
        for (int32_t g = 0; g <= count; ++g) {
            RegexGroup group;
            UErrorCode s = U_ZERO_ERROR;
            int32_t from = uregex_start(re, g, &s);
            int32_t to = uregex_end(re, g, &s);
            // The start is -1 for a group that took no part in the match. It is still added,
            // unsuccessful and empty, so that later groups keep their numbers.
            if (U_SUCCESS(s) && from >= 0) {
                group.success = true;
                group.index = from;
                group.length = to - from;
                group.value = fromUtf16(std::u16string_view(text).substr(from, to - from));
            }
            m.groups.push_back(std::move(group));
        }
        // Keeps names and groups the same length, one name for each group.
        m.groupNames.resize(m.groups.size());
        m.index = m.groups[0].index;
        m.length = m.groups[0].length;
        m.value = m.groups[0].value;
        return m;
    }
};

const RegexGroup& RegexMatch::group(std::size_t number) const {
    return number < groups.size() ? groups[number] : missingGroup();
}

const RegexGroup& RegexMatch::group(std::string_view name) const {
    // Unnamed groups are passed over, so asking for "" finds nothing.
    for (std::size_t i = 0; i < groupNames.size() && i < groups.size(); ++i)
        if (!groupNames[i].empty() && groupNames[i] == name) return groups[i];
    return missingGroup();
}

Outcome<Regex> Regex::create(std::string_view pattern, RegexOptions options, double timeLimitSeconds) {
    uint32_t flags = 0;
    if (hasOption(options, RegexOptions::IgnoreCase)) flags |= UREGEX_CASE_INSENSITIVE;
    if (hasOption(options, RegexOptions::Multiline)) flags |= UREGEX_MULTILINE;
    if (hasOption(options, RegexOptions::Singleline)) flags |= UREGEX_DOTALL;
    if (hasOption(options, RegexOptions::IgnorePatternWhitespace)) flags |= UREGEX_COMMENTS;
    const std::string source =
        hasOption(options, RegexOptions::ExplicitCapture) ? withoutPlainCaptures(pattern) : std::string(pattern);
    std::u16string p = toUtf16(source);
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    URegularExpression* re = uregex_open(p.data(), static_cast<int32_t>(p.size()), flags, &where, &status);
    if (U_FAILURE(status)) {
        if (re) uregex_close(re);
        return Outcome<Regex>::failure(std::string("bad pattern (") + u_errorName(status) + ") at offset " +
                                       std::to_string(where.offset));
    }
    auto impl = std::make_unique<Impl>();
    impl->re = re;
    impl->pattern = std::string(pattern);
    // Read from the rewritten source, because the numbering must follow what ICU compiled.
    impl->names = groupNames(source);
    // Zero or a negative limit means none, and then no callback is installed.
    impl->timeLimit = timeLimitSeconds > 0 ? timeLimitSeconds : 0;
    // ICU keeps this raw pointer. The Impl lives on the heap, so its address holds when the Regex
    // is moved.
    if (impl->timeLimit > 0) uregex_setMatchCallback(re, &Impl::onTick, impl.get(), &status);
    return Regex(std::move(impl));
}

// These are defined here because destroying or moving the unique_ptr needs the complete Impl.
Regex::Regex(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

const std::string& Regex::pattern() const { return m_Impl->pattern; }

RegexMatch Regex::match(std::string_view input, int start) const {
    m_Impl->setText(input);
    if (start < 0) start = 0;
    // The text is set first because the bound is in UTF-16 units. A start equal to the size is
    // allowed, since an empty match can sit at the very end.
    if (start > static_cast<int>(m_Impl->text.size())) return RegexMatch{};
    return m_Impl->find(start);
}

std::vector<RegexMatch> Regex::matches(std::string_view input) const {
    std::vector<RegexMatch> out;
    m_Impl->setText(input);
    for (;;) {
        RegexMatch m = m_Impl->find(-1);
        // An ICU error other than a time-out also ends the list here, without an entry of its own.
        if (!m.success && !m.timedOut) break;
        bool stop = m.timedOut;
        out.push_back(std::move(m));
        if (stop) break;
    }
    return out;
}

std::optional<bool> Regex::isMatch(std::string_view input) const {
    RegexMatch m = match(input);
    if (m.timedOut) return std::nullopt;
    return m.success;
}

std::optional<std::string> Regex::replace(std::string_view input, std::string_view replacement) const {
    std::vector<RegexMatch> found = matches(input);
    if (!found.empty() && found.back().timedOut) return std::nullopt;
    // matches() left the converted input here, and the match indices count in its units.
    const std::u16string_view text = m_Impl->text;
    std::string out;
    int last = 0;
    for (const RegexMatch& m : found) {
        out += fromUtf16(text.substr(last, m.index - last));
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            char c = replacement[i];
            // A '$' at the very end has nothing to name and is copied like other characters.
            if (c != '$' || i + 1 >= replacement.size()) {
                out.push_back(c);
                continue;
            }
            char n = replacement[i + 1];
            if (n == '$') {
                out.push_back('$');
                ++i;
                continue;
            }
            const RegexGroup* group = nullptr;
            // Characters after the '$' that the substitution takes up; i moves past them once the
            // value is written.
            std::size_t used = 0;
            if (n == '&') {
                group = &m.group(0);
                used = 1;
            } else if (n == '{') {
                std::size_t close = replacement.find('}', i + 2);
                if (close != std::string_view::npos) {
                    std::string_view name = replacement.substr(i + 2, close - i - 2);
                    const RegexGroup* g = &m.group(name);
                    // One to five digits are read as a group number, short enough for stoul not to
                    // overflow; other text is looked up as a name.
                    if (!name.empty() && name.size() < 6 && name.find_first_not_of("0123456789") == std::string_view::npos) {
                        std::size_t number = std::stoul(std::string(name));
                        g = number < m.groups.size() ? &m.groups[number] : nullptr;
                    } else if (g == &missingGroup()) {
                        // An unknown name leaves group null, so "${name}" is kept as written. A
                        // known group that took no part is replaced by nothing.
                        g = nullptr;
                    }
                    if (g) {
                        group = g;
                        used = close - i;
                    }
                }
            } else if (n >= '0' && n <= '9') {
                // The longest run of digits that names an existing group.
                std::size_t number = 0;
                // Looks at four digits at most and remembers the last number that fits. With
                // groups 0 to 2, "$12" accepts 1, rejects 12, and so writes group 1 followed by
                // "2".
                for (std::size_t j = i + 1; j < replacement.size() && j - i <= 4; ++j) {
                    if (replacement[j] < '0' || replacement[j] > '9') break;
                    number = number * 10 + static_cast<std::size_t>(replacement[j] - '0');
                    if (number < m.groups.size()) {
                        group = &m.groups[number];
                        used = j - i;
                    }
                }
            }
            if (!group) {
                out.push_back('$');  // not a substitution: kept as written
                continue;
            }
            out += group->value;
            i += used;
        }
        last = m.index + m.length;
    }
    // Adds what follows the last match, or the whole input when nothing matched.
    out += fromUtf16(text.substr(static_cast<std::size_t>(last)));
    return out;
}

}  // namespace engine
