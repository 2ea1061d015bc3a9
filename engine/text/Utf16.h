#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Text is UTF-8 in std::string everywhere. The game's code counts, indexes and escapes text by
// UTF-16 code units (its platform's strings), so these helpers answer in those units: a character
// outside the basic plane counts as two units (a surrogate pair).
//
// A lone surrogate (which a "\ud800" escape can produce) is kept in the generalized UTF-8 form
// (three bytes ED A0..BF xx) so that it survives a round trip; a malformed byte counts as one
// unit U+FFFD.

// Decodes the code point at byte offset `pos` and advances `pos` past it; U+FFFD for a bad byte.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);
// Appends the UTF-8 form of a code point (surrogates in the generalized form).
void appendUtf8(std::string& out, char32_t codePoint);
// Appends one UTF-16 code unit; a low surrogate right after a lone high surrogate at the end of
// `out` joins it into one four-byte character, as a "\ud83d\ude00" escape pair must.
void appendCodeUnit(std::string& out, char16_t unit);

// Number of UTF-16 code units of the text.
int utf16Length(std::string_view text);
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);
// The code unit at a UTF-16 index; 0 when the index is outside the text.
char16_t utf16At(std::string_view text, int index);
// Byte offset of a UTF-16 index (clamped to the text; an index inside a pair maps to its start).
std::size_t utf16ToByteOffset(std::string_view text, int index);
// UTF-16 index of a byte offset (clamped to the text).
int byteToUtf16Offset(std::string_view text, std::size_t byteOffset);
// The text from UTF-16 index `start`, `count` units long (negative count: to the end); the range
// is clamped to the text.
std::string utf16Substring(std::string_view text, int start, int count = -1);
// UTF-16 index of the first occurrence of `needle` at or after `start`, or -1 (ordinal).
int utf16IndexOf(std::string_view text, std::string_view needle, int start = 0);

// Escapes for a JSON-style string body (no quotes added).
enum class EscapeMode {
    // ", \ and control characters escaped; everything else (non-ASCII included) kept as UTF-8.
    ControlOnly,
    // ", \ and the short escapes \b \t \n \f \r; code units 32..126 kept; every other UTF-16 code
    // unit as \uXXXX in lower-case hex (so a character outside the basic plane gives two escapes).
    AsciiOnly,
};
void appendEscaped(std::string& out, std::string_view text, EscapeMode mode);
std::string escapeText(std::string_view text, EscapeMode mode);

}  // namespace engine
