/*
 * Masks forbidden words in player names. Parse turns each table row that has a word into a regex
 * group and joins the groups into two patterns: the multiplayer one holds them all, the local one
 * leaves out the multiplayer-only words. FilterWord searches a copy of the text in which
 * look-alike digits and signs have become letters, then masks the same positions in the original,
 * so both texts must keep equal indexes. Until Parse has been given a table, FilterWord returns
 * its input unchanged.
 */
#include "online/profile/ForbiddenWordsManager.h"

#include "engine/text/Utf16.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTableData.h"

#include <vector>

namespace Larkspan {

namespace {

// Case folding must not follow the device's language: under Turkish rules "I" and "i" are no pair,
// and the same word would match on some devices only.
constexpr auto kOptions = engine::RegexOptions::IgnoreCase | engine::RegexOptions::CultureInvariant;

bool IsAsciiAlphanumeric(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A remote word is matched as text: every sign is escaped, so a cell cannot change what the
// pattern means ("\" before a letter would, so letters and digits go as they are).
std::string Literal(char32_t c) {
    std::string out;
    if (c < 0x80 && !IsAsciiAlphanumeric(c)) out += '\\';
    engine::appendUtf8(out, c);
    return out;
}

std::optional<engine::Regex> Compile(const std::string& pattern, const char* which) {
    // A pattern that does not build costs only its own filter: the caller keeps an empty optional,
    // which the filtering code takes as nothing to do.
    engine::Outcome<engine::Regex> built = engine::Regex::create(pattern, kOptions,
                                                                 ForbiddenWordsManager::MATCH_TIME_LIMIT_SECONDS);
    if (!built) {
        LsDebug::LogErrorFormat(ForbiddenWordsManager::TAG, "The {0} word filter does not build, no filter: {1}", which,
                                built.error());
        return std::nullopt;
    }
    return std::move(built.value());
}

std::string StripMatches(const std::optional<engine::Regex>& regex, const std::string& text) {
    if (!regex) return text;
    std::optional<std::string> replaced = regex->replace(text, "");
    // Without a result from the replacement, the text goes on as it came.
    return replaced ? *replaced : text;
}

}  // namespace

void ForbiddenWordsManager::Initialize() {
    // These two patterns are constants, so they are built once here; Parse can run again and
    // rebuilds only the word patterns.
    firstStrongFilterRegex = Compile(FIRST_STRONG_FILTER, "first strong");
    secondeStrongFilterRegex = Compile(SECOND_STRONG_FILTER, "second strong");
    Parse();
}

void ForbiddenWordsManager::Parse() { Parse(FlightHelper::GetTableData(TABLE_NAME).get()); }

void ForbiddenWordsManager::Parse(const FlightTableData* table) {
    // The old state goes first, so a call without a table switches off a manager that was on.
    isInit = false;
    localForbiddenWordRegex.reset();
    multiPlayerForbiddenWordRegex.reset();
    if (!table) return;
    std::string local;
    std::string multiplayer;
    for (const FlightRowData& row : *table) {
        const std::string word = row.GetValue<std::string>(WORD, "");
        if (word.empty()) continue;
        const bool entire = row.GetValue<bool>(IS_ENTIRE_WORD, false);
        const bool multiplayerOnly = row.GetValue<bool>(IS_FORBIDDEN_IN_MULTIPLAYER_ONLY, false);

        std::string group = "(";
        // The word boundaries keep an entire word from matching inside a longer one: "bad" is then
        // found in "a bad day" but not in "badge".
        if (entire) group += "\\b";
        std::vector<char32_t> letters;
        // decodeUtf8 moves pos past the character it reads, so the loop has no step of its own.
        for (std::size_t pos = 0; pos < word.size();) letters.push_back(engine::decodeUtf8(word, pos));
        for (std::size_t i = 0; i < letters.size();) {
            // Counts a run of the same letter, so a doubled letter stays required. "boot" becomes
            // (b[b\s]*o{2,}[o\s]*t[t\s]*), which matches "booot" but not "bot".
            std::size_t n = 1;
            while (i + n < letters.size() && letters[i + n] == letters[i]) ++n;
            group += Literal(letters[i]);
            if (n > 1) group += "{" + std::to_string(n) + ",}";
            group += "[" + Literal(letters[i]) + "\\s]*";
            i += n;
        }
        if (entire) group += "\\b";
        group += ")";

        if (!multiplayer.empty()) multiplayer += "|";
        multiplayer += group;
        if (!multiplayerOnly) {
            if (!local.empty()) local += "|";
            local += group;
        }
    }
    // An empty pattern masks nothing, so it is left out rather than matched.
    if (!local.empty()) localForbiddenWordRegex = Compile(local, "local");
    if (!multiplayer.empty()) multiPlayerForbiddenWordRegex = Compile(multiplayer, "multiplayer");
    // Also set when the table held no usable word; FilterWord then finds no regex and masks
    // nothing.
    isInit = true;
}

std::string ForbiddenWordsManager::LocalPattern() const {
    return localForbiddenWordRegex ? localForbiddenWordRegex->pattern() : std::string();
}

std::string ForbiddenWordsManager::MultiplayerPattern() const {
    return multiPlayerForbiddenWordRegex ? multiPlayerForbiddenWordRegex->pattern() : std::string();
}

char16_t ForbiddenWordsManager::ConvertNumberToLetter(char16_t inChar, bool& isConverted) {
    isConverted = true;
    switch (inChar) {
        case u'0': return u'o';
        case u'1':
        case u'!': return u'i';
        case u'3': return u'e';
        case u'4':
        case u'@': return u'a';
        case u'6': return u'g';
        case u'$': return u'S';
        case u'\u00A5': return u'Y';
        default: isConverted = false; return inChar;
    }
}

std::u16string ForbiddenWordsManager::ConvertNumbersToLettersInWord(const std::u16string& word) {
    std::u16string out = word;
    bool converted = false;
    // One unit is replaced by exactly one unit, "b4d" by "bad", which keeps the indexes of both
    // texts equal. The converted flag is not needed here.
    for (char16_t& c : out) c = ConvertNumberToLetter(c, converted);
    return out;
}

std::string ForbiddenWordsManager::FilterWord(const std::string& word, bool isMultiplayerOnly,
                                              bool isFilterOptionStrong) const {
    if (!isInit) return word;
    // The strong option first removes signs that could split a word: "b.a.d" becomes "bad" and can
    // then be matched.
    std::string text = isFilterOptionStrong ? StripMatches(firstStrongFilterRegex, word) : word;
    const std::u16string original = engine::toUtf16(text);
    std::u16string result = original;
    const std::optional<engine::Regex>& regex = isMultiplayerOnly ? multiPlayerForbiddenWordRegex : localForbiddenWordRegex;
    if (regex) {
        const std::u16string substituted = ConvertNumbersToLettersInWord(original);
        for (const engine::RegexMatch& match : regex->matches(engine::fromUtf16(substituted))) {
            if (match.timedOut) {
                // A name the filter cannot judge in time is not let through.
                LsDebug::LogError(TAG, "The word filter ran out of time; the name is refused");
                for (char16_t& c : result)
                    if (c != u' ') c = u'*';
                break;
            }
            if (!match.success) continue;
            // The match was found in the substituted text but masks the original: "xb4d" is
            // searched as "xbad", matches at index 1 with length 3 and becomes "x***". Spaces
            // inside a match stay, so "b a d" becomes "* * *".
            for (int i = match.index; i < match.index + match.length && i < static_cast<int>(result.size()); ++i)
                if (substituted[i] != u' ') result[i] = u'*';
        }
    }
    text = engine::fromUtf16(result);
    // The second strong pass keeps only letters, white space and the mask's asterisks, so a
    // harmless "Max7" comes back as "Max".
    return isFilterOptionStrong ? StripMatches(secondeStrongFilterRegex, text) : text;
}

}  // namespace Larkspan
