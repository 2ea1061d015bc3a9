/*
 * Classifies and case-maps code points, using ICU for non-ASCII work, and builds the UTF-8 text
 * helpers on top of that. ICU's category goes through unicodeCategory, and the predicates test its
 * result. The string functions step through text with decodeUtf8, which moves a byte offset past
 * one code point at a time. Case mapping returns new strings, while trimming returns views into
 * the caller's buffer, so that buffer must outlive the result.
 */
#include "engine/text/Unicode.h"

#include <unicode/uchar.h>

#include "engine/text/Utf16.h"

namespace engine {

// Maps by name because ICU numbers its categories differently from UnicodeCategory, so a plain
// cast would give wrong values. ICU's unassigned category lands in the default branch.
UnicodeCategory unicodeCategory(char32_t cp) {
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_UPPERCASE_LETTER: return UnicodeCategory::UppercaseLetter;
        case U_LOWERCASE_LETTER: return UnicodeCategory::LowercaseLetter;
        case U_TITLECASE_LETTER: return UnicodeCategory::TitlecaseLetter;
        case U_MODIFIER_LETTER: return UnicodeCategory::ModifierLetter;
        case U_OTHER_LETTER: return UnicodeCategory::OtherLetter;
        case U_NON_SPACING_MARK: return UnicodeCategory::NonSpacingMark;
        case U_COMBINING_SPACING_MARK: return UnicodeCategory::SpacingCombiningMark;
        case U_ENCLOSING_MARK: return UnicodeCategory::EnclosingMark;
        case U_DECIMAL_DIGIT_NUMBER: return UnicodeCategory::DecimalDigitNumber;
        case U_LETTER_NUMBER: return UnicodeCategory::LetterNumber;
        case U_OTHER_NUMBER: return UnicodeCategory::OtherNumber;
        case U_SPACE_SEPARATOR: return UnicodeCategory::SpaceSeparator;
        case U_LINE_SEPARATOR: return UnicodeCategory::LineSeparator;
        case U_PARAGRAPH_SEPARATOR: return UnicodeCategory::ParagraphSeparator;
        case U_CONTROL_CHAR: return UnicodeCategory::Control;
        case U_FORMAT_CHAR: return UnicodeCategory::Format;
        case U_SURROGATE: return UnicodeCategory::Surrogate;
        case U_PRIVATE_USE_CHAR: return UnicodeCategory::PrivateUse;
        case U_CONNECTOR_PUNCTUATION: return UnicodeCategory::ConnectorPunctuation;
        case U_DASH_PUNCTUATION: return UnicodeCategory::DashPunctuation;
        case U_START_PUNCTUATION: return UnicodeCategory::OpenPunctuation;
        case U_END_PUNCTUATION: return UnicodeCategory::ClosePunctuation;
        case U_INITIAL_PUNCTUATION: return UnicodeCategory::InitialQuotePunctuation;
        case U_FINAL_PUNCTUATION: return UnicodeCategory::FinalQuotePunctuation;
        case U_OTHER_PUNCTUATION: return UnicodeCategory::OtherPunctuation;
        case U_MATH_SYMBOL: return UnicodeCategory::MathSymbol;
        case U_CURRENCY_SYMBOL: return UnicodeCategory::CurrencySymbol;
        case U_MODIFIER_SYMBOL: return UnicodeCategory::ModifierSymbol;
        case U_OTHER_SYMBOL: return UnicodeCategory::OtherSymbol;
        default: return UnicodeCategory::OtherNotAssigned;
    }
}

bool isWhiteSpace(char32_t cp) {
    // U+0009 to U+000D have category Control, so the category test below would miss them.
    if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
    // U+0085 is also a Control character and needs its own test. A zero-width space such as U+200B
    // has category Format and therefore does not count as white space.
    if (cp == 0x85 || cp == 0xA0) return true;
    auto cat = unicodeCategory(cp);
    return cat == UnicodeCategory::SpaceSeparator || cat == UnicodeCategory::LineSeparator ||
           cat == UnicodeCategory::ParagraphSeparator;
}

bool isLetter(char32_t cp) {
    auto cat = unicodeCategory(cp);
    // Relies on the five letter categories holding the lowest enum values, 0 to 4. Renumbering or
    // inserting values there changes the result.
    return cat <= UnicodeCategory::OtherLetter;
}

bool isDigit(char32_t cp) { return unicodeCategory(cp) == UnicodeCategory::DecimalDigitNumber; }
bool isLetterOrDigit(char32_t cp) { return isLetter(cp) || isDigit(cp); }
// A titlecase letter such as U+01C5 has its own category, so it is neither upper nor lower.
bool isUpper(char32_t cp) { return unicodeCategory(cp) == UnicodeCategory::UppercaseLetter; }
bool isLower(char32_t cp) { return unicodeCategory(cp) == UnicodeCategory::LowercaseLetter; }

char32_t toUpperInvariant(char32_t cp) {
    // ASCII letters differ from their other case by 32, as in 'a' 97 and 'A' 65, so no ICU lookup
    // is needed.
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp)));
}

char32_t toLowerInvariant(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
}

namespace {
// Applies a code point map to UTF-8 text. The reserved size is only a starting guess, since a
// mapped character can need more bytes: U+0250 takes two, its capital U+2C6F three.
template <class Map>
std::string mapText(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            // The result is stored as one byte, so a map passed here must keep ASCII input within
            // ASCII.
            out.push_back(static_cast<char>(map(c)));
            ++pos;
            continue;
        }
        std::size_t start = pos;
        char32_t cp = decodeUtf8(text, pos);
        char32_t mapped = map(cp);
        if (mapped == cp)
            out.append(text.substr(start, pos - start));  // keeps malformed bytes as they were
        else
            appendUtf8(out, mapped);
    }
    return out;
}
}  // namespace

std::string toUpperInvariant(std::string_view text) {
    // The lambda picks the code point overload; the bare function name would be ambiguous as a
    // template argument.
    return mapText(text, [](char32_t c) { return toUpperInvariant(c); });
}

std::string toLowerInvariant(std::string_view text) {
    return mapText(text, [](char32_t c) { return toLowerInvariant(c); });
}

// Compares code point by code point without checking sizes first, because equal text may differ in
// byte length, as U+0250 and U+2C6F do. Both sides must end together, so a prefix is not equal.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t x = toUpperInvariant(decodeUtf8(a, i));
        char32_t y = toUpperInvariant(decodeUtf8(b, j));
        if (x != y) return false;
    }
    return i == a.size() && j == b.size();
}

std::string_view trimWhiteSpaceStart(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decoding advances a copy of the offset, so the first character that is not white space
        // stays in the result.
        std::size_t next = pos;
        if (!isWhiteSpace(decodeUtf8(text, next))) break;
        pos = next;
    }
    return text.substr(pos);
}

// Walks backwards one character at a time: steps over at most three continuation bytes to a
// possible lead byte, then decodes forward from there. For a trailing E3 80 80 (U+3000) it starts
// at E3 and drops all three bytes.
std::string_view trimWhiteSpaceEnd(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t pos = start;
        char32_t cp = decodeUtf8(text, pos);
        // Decoding must end exactly at the old end. If it stops short, the tail is malformed and
        // is kept.
        if (pos != end || !isWhiteSpace(cp)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trimWhiteSpace(std::string_view text) { return trimWhiteSpaceEnd(trimWhiteSpaceStart(text)); }

}  // namespace engine
