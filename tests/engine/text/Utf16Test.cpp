/*
 * Checks text helpers that keep strings in UTF-8 but count, index and cut them in UTF-16 code
 * units, so a character beyond U+FFFF takes two positions. The later tests cover case mapping,
 * character categories and percent-encoding on the same kind of strings. Inputs are spelled as
 * byte escapes, which keeps them independent of the source encoding.
 */
#include "engine/text/Utf16.h"

#include <gtest/gtest.h>

#include "engine/text/Unicode.h"
#include "engine/text/Url.h"

namespace {

TEST(Utf16, CountsCodeUnitsWithPairsAsTwo) {
    struct Case {
        const char* text;
        int length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9t\xC3\xA9", 3},             // été
        {"\xE2\x82\xAC", 1},                  // €
        {"\xF0\x9F\x98\x80", 2},              // 😀, one surrogate pair
        {"a\xF0\x9F\x98\x80" "b", 4},
        {"\xED\xA0\xBD", 1},                  // a lone high surrogate in the generalized form
        {"\xFF" "a", 2},                      // a malformed byte counts as one unit
    };
    for (const auto& c : cases) EXPECT_EQ(engine::utf16Length(c.text), c.length) << c.text;
}

TEST(Utf16, IndexesAndCutsByCodeUnit) {
    const std::string text = "a\xF0\x9F\x98\x80\xC3\xA9z";  // a 😀 é z
    EXPECT_EQ(engine::utf16At(text, 0), u'a');
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(engine::utf16At(text, 1), 0xD83D);
    EXPECT_EQ(engine::utf16At(text, 2), 0xDE00);
    EXPECT_EQ(engine::utf16At(text, 3), 0xE9);
    EXPECT_EQ(engine::utf16At(text, 4), u'z');
    // The text has five units, so index 5 is just past the end and reads as zero.
    EXPECT_EQ(engine::utf16At(text, 5), 0);
    EXPECT_EQ(engine::utf16Substring(text, 1, 2), "\xF0\x9F\x98\x80");
    EXPECT_EQ(engine::utf16Substring(text, 3), "\xC3\xA9z");
    // A count that runs past the end is cut to what is left.
    EXPECT_EQ(engine::utf16Substring(text, 0, 100), text);
    EXPECT_EQ(engine::utf16IndexOf(text, "z"), 4);
    EXPECT_EQ(engine::utf16IndexOf(text, "q"), -1);
    EXPECT_EQ(engine::fromUtf16(engine::toUtf16(text)), text);
    EXPECT_EQ(engine::toUtf16(text), (std::u16string{u'a', 0xD83D, 0xDE00, 0xE9, u'z'}));
}

// A character outside the 16-bit range becomes two escapes, one for each surrogate. The slash
// stays as it is, and 0x7F is escaped although it is ASCII. ControlOnly leaves é in its UTF-8
// bytes.
TEST(Utf16, EscapesEveryCodeUnitOutsideAsciiInAsciiMode) {
    struct Case {
        const char* text;
        engine::EscapeMode mode;
        const char* escaped;
    } cases[] = {
        {"\t\"\\/\xC3\xA9", engine::EscapeMode::AsciiOnly, "\\t\\\"\\\\/\\u00e9"},
        {"\xF0\x9F\x98\x80", engine::EscapeMode::AsciiOnly, "\\ud83d\\ude00"},
        {"\x01\x7F", engine::EscapeMode::AsciiOnly, "\\u0001\\u007f"},
        {"\b\f\n\r", engine::EscapeMode::AsciiOnly, "\\b\\f\\n\\r"},
        {"\xC3\xA9\x01", engine::EscapeMode::ControlOnly, "\xC3\xA9\\u0001"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::escapeText(c.text, c.mode), c.escaped) << c.escaped;
}

// Units arrive one at a time, so a low surrogate has to merge with the high one already at the end
// into a single four-byte sequence. One without a partner is kept and still counts as a unit.
TEST(Utf16, CodeUnitsJoinIntoPairsAndLoneSurrogatesSurvive) {
    std::string out;
    engine::appendCodeUnit(out, 0xD83D);
    engine::appendCodeUnit(out, 0xDE00);
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");
    std::string lone;
    engine::appendCodeUnit(lone, 0xDE00);
    engine::appendCodeUnit(lone, u'x');
    EXPECT_EQ(engine::utf16Length(lone), 2);
    EXPECT_EQ(engine::toUtf16(lone), (std::u16string{0xDE00, u'x'}));
}

TEST(UnicodeText, InvariantCaseAndCategories) {
    EXPECT_EQ(engine::toUpperInvariant("abc\xC3\xA9\xC3\x9F"), "ABC\xC3\x89\xC3\x9F");  // é→É, ß stays
    EXPECT_EQ(engine::toLowerInvariant("I\xC4\xB0" "A"), "iia");  // no Turkish rules
    EXPECT_EQ(engine::toLowerInvariant("ABC\xC3\x89"), "abc\xC3\xA9");
    EXPECT_TRUE(engine::equalsIgnoreCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
    EXPECT_FALSE(engine::equalsIgnoreCase("abc", "abd"));
    EXPECT_EQ(engine::unicodeCategory(U'A'), engine::UnicodeCategory::UppercaseLetter);
    EXPECT_EQ(engine::unicodeCategory(U'\u0663'), engine::UnicodeCategory::DecimalDigitNumber);
    EXPECT_EQ(engine::unicodeCategory(U'\u00A0'), engine::UnicodeCategory::SpaceSeparator);
    EXPECT_EQ(engine::unicodeCategory(U'\U0001F600'), engine::UnicodeCategory::OtherSymbol);
    EXPECT_TRUE(engine::isWhiteSpace(U'\u2028'));
    EXPECT_TRUE(engine::isWhiteSpace(U'\u0085'));
    // The zero-width space is a format character in Unicode, not white space, despite its name.
    EXPECT_FALSE(engine::isWhiteSpace(U'\u200B'));
    EXPECT_TRUE(engine::isLetter(U'\u4E2D'));
    EXPECT_EQ(engine::trimWhiteSpace("\xC2\xA0 x y\t\xE2\x80\xA8"), "x y");
}

TEST(UrlText, PercentEncodingRoundTrips) {
    EXPECT_EQ(engine::urlEncode("a b&c=d/\xC3\xA9~"), "a%20b%26c%3Dd%2F%C3%A9~");
    EXPECT_EQ(engine::formUrlEncode("a b+c"), "a+b%2Bc");
    EXPECT_EQ(engine::urlDecode("a%20b%2fc%C3%A9"), "a b/c\xC3\xA9");
    // The flag makes a plus read as a space, as in form data; an encoded %2B still gives a real
    // plus.
    EXPECT_EQ(engine::urlDecode("a+b%2B", true), "a b+");
    EXPECT_EQ(engine::urlDecode("100%", false), "100%");
    // A percent sign without two hex digits after it is copied through as text.
    EXPECT_EQ(engine::urlDecode("%zz%4", false), "%zz%4");
}

}  // namespace
