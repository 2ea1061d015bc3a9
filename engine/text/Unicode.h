#pragma once

#include <string>
#include <string_view>

namespace engine {

// Unicode general categories, numbered as the game's platform numbers them.
enum class UnicodeCategory {
    UppercaseLetter = 0,
    LowercaseLetter = 1,
    TitlecaseLetter = 2,
    ModifierLetter = 3,
    OtherLetter = 4,
    NonSpacingMark = 5,
    SpacingCombiningMark = 6,
    EnclosingMark = 7,
    DecimalDigitNumber = 8,
    LetterNumber = 9,
    OtherNumber = 10,
    SpaceSeparator = 11,
    LineSeparator = 12,
    ParagraphSeparator = 13,
    Control = 14,
    Format = 15,
    Surrogate = 16,
    PrivateUse = 17,
    ConnectorPunctuation = 18,
    DashPunctuation = 19,
    OpenPunctuation = 20,
    ClosePunctuation = 21,
    InitialQuotePunctuation = 22,
    FinalQuotePunctuation = 23,
    OtherPunctuation = 24,
    MathSymbol = 25,
    CurrencySymbol = 26,
    ModifierSymbol = 27,
    OtherSymbol = 28,
    OtherNotAssigned = 29,
};

UnicodeCategory unicodeCategory(char32_t codePoint);
// White space as the platform classifies it: the separators plus U+0009..U+000D, U+0085, U+00A0.
bool isWhiteSpace(char32_t codePoint);
bool isLetter(char32_t codePoint);
bool isDigit(char32_t codePoint);  // decimal digit of any script
bool isLetterOrDigit(char32_t codePoint);
bool isUpper(char32_t codePoint);
bool isLower(char32_t codePoint);

// Invariant-culture case mapping, one code point at a time (no length-changing mappings, so
// "ß" stays "ß" and the Turkish dotless i rules never apply).
char32_t toUpperInvariant(char32_t codePoint);
char32_t toLowerInvariant(char32_t codePoint);
std::string toUpperInvariant(std::string_view text);
std::string toLowerInvariant(std::string_view text);
// Ordinal comparison after invariant upper-casing of both sides.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Removes white space (as isWhiteSpace) from both ends / the start / the end.
std::string_view trimWhiteSpace(std::string_view text);
std::string_view trimWhiteSpaceStart(std::string_view text);
std::string_view trimWhiteSpaceEnd(std::string_view text);

}  // namespace engine
