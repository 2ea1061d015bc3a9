/*
 * Pins the Parsing helpers, which return a success flag or count and hand the result back through
 * an output argument. Tables pair each text with both, because what a failed read leaves in the
 * output is part of the contract and differs between helpers. Output variables mostly start from a
 * value that no row expects, so a helper that forgot to write would be caught.
 */
#include "mantle/Static/Parsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Larkspan::Mantle {
namespace {

TEST(Parsing, ReadsColor32FromHexTextsOfEveryForm) {
    struct Case {
        const char* text;
        bool ok;
        Color32 color;
    };
    // The color that a failed read leaves behind.
    const Color32 magenta = Parsing::DefaultColor32;
    // With a prefix, three or four digits mean one per channel, each doubled: in #f00c the c
    // becomes cc, which is 204. Longer forms go in pairs, so 12 34 56 78 gives 18, 52, 86, 120.
    // Channels not reached stay 0 and alpha stays 255, which is why zz succeeds as opaque black.
    // One digit after the prefix is too few and fails.
    const std::vector<Case> cases = {
        {"#fff", true, {255, 255, 255, 255}},
        {"#f00c", true, {255, 0, 0, 204}},
        {"#12345678", true, {18, 52, 86, 120}},
        {"0x00ff00", true, {0, 255, 0, 255}},
        {"#0X00FF0080", true, {0, 255, 0, 128}},
        {"ff8", true, {255, 0, 0, 255}},  // read in pairs: the lone last digit is dropped
        {"zz", true, {0, 0, 0, 255}},
        {"ff00zz11", true, {255, 0, 0, 255}},  // reading stops at the first pair that is not hex
        {"#", false, magenta},
        {"", false, magenta},
        {"0xf", false, magenta},
        {"#0xf", false, magenta},
        {"#0xfff", true, {255, 255, 255, 255}},  // after the prefix three digits remain: one per channel
    };
    for (const Case& c : cases) {
        Color32 got{1, 2, 3, 4};
        EXPECT_EQ(Parsing::TryParseColor32(c.text, got), c.ok) << c.text;
        // The casts print channels as numbers; byte-sized ones would otherwise stream as
        // characters.
        EXPECT_EQ(got, c.color) << c.text << " got " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                << "," << int(got.a);
    }
    Color32 got{};
    // The cast selects the const char* overload. Null counts as a failed read and gives the
    // default color, like empty text.
    EXPECT_FALSE(Parsing::TryParseColor32(static_cast<const char*>(nullptr), got));
    EXPECT_EQ(got, magenta);
}

TEST(Parsing, ReadsTimezoneOffsetsInHours) {
    struct Case {
        const char* text;
        bool ok;
        float hours;
    };
    // The sign covers the minutes too: -0930 is -(9 + 30/60), or -9.5. A single minute digit
    // counts as minutes, so 7:5 is 7 + 5/60. Minutes past 59 are dropped and the hour kept, as in
    // 12:75, but an hour of 24 fails the whole read. A bare UTC fails as well and does not mean a
    // valid zero.
    const std::vector<Case> cases = {
        {"+05:30", true, 5.5f}, {"UTC-8", true, -8.0f}, {"-0930", true, -9.5f}, {"5:00", true, 5.0f},
        {"GMT+1", true, 1.0f},  {"24:00", false, 0.0f}, {"--5", false, 0.0f},   {"-x5", false, 0.0f},
        {"UTC", false, 0.0f},   {"", false, 0.0f},      {"12:75", true, 12.0f}, {"7:5", true, 7.0f + 5.0f / 60.0f},
    };
    for (const Case& c : cases) {
        float h = 99;
        EXPECT_EQ(Parsing::TryParseTimezoneOffset(c.text, h), c.ok) << c.text;
        EXPECT_FLOAT_EQ(h, c.hours) << c.text;
    }
    engine::TimeSpan span(77);
    EXPECT_TRUE(Parsing::TryParseTimezoneOffset("+05:30", span));
    // A tick is 100 ns, so 5.5 hours are 19,800 seconds times 10,000,000 ticks.
    EXPECT_EQ(span.ticks(), 198'000'000'000LL);
    EXPECT_FALSE(Parsing::TryParseTimezoneOffset("nope", span));
    // Failure resets the span to zero; the earlier result does not survive.
    EXPECT_EQ(span.ticks(), 0);
}

TEST(Parsing, ReadsBracketedIndices) {
    struct Case {
        const char* text;
        bool last;  // TryParseLastIndex, else TryParseNextIndex
        bool ok;
        int idx;
    };
    // A failed read still writes idx, and the value varies: 0 for items[], 1 for a[x], -3 for a[.
    // Callers must go by the returned flag and not test for -1. With two pairs of brackets,
    // a[3]b[4] gives 3 as the next index and 4 as the last.
    const std::vector<Case> cases = {
        {"items[12]", true, true, 12}, {"items[-1]", true, false, -1}, {"items[]", true, false, 0},
        {"items", true, false, -1},    {"a[3]b[4]", false, true, 3},    {"a[ 7 ]", false, true, 7},
        {"a[x]", false, false, 1},     {"a[", false, false, -3},        {"a[3]b[4]", true, true, 4},
    };
    for (const Case& c : cases) {
        int idx = 42;
        bool ok = c.last ? Parsing::TryParseLastIndex(c.text, idx) : Parsing::TryParseNextIndex(c.text, idx);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(idx, c.idx) << c.text;
    }
    int idx = 0, end = 0;
    EXPECT_TRUE(Parsing::TryParseLastIndex("abc[5]", idx, end));
    // The third argument receives the position of the opening bracket, so the first three
    // characters are the name in front of it.
    EXPECT_EQ(end, 3);
}

TEST(Parsing, ReadsNumbersInThePermissiveInvariantStyle) {
    struct Case {
        const char* text;
        bool ok32;
        int32_t v32;
        bool okF;
        float vF;
    };
    // Integers accept any notation whose value is whole: 1e3 and 2.0 pass, 2.5 fails and leaves 0.
    // Parentheses or a trailing minus negate. 2147483648 is one past the int32 range, so it fails
    // there but reads as a float. The currency sign's literal is split because C++ would otherwise
    // take the 3 as part of the hex escape.
    const std::vector<Case> cases = {
        {"42", true, 42, true, 42.0f},
        {"  -7 ", true, -7, true, -7.0f},
        {"1,234", true, 1234, true, 1234.0f},
        {"(5)", true, -5, true, -5.0f},
        {"5-", true, -5, true, -5.0f},
        {"1e3", true, 1000, true, 1000.0f},
        {"2.0", true, 2, true, 2.0f},
        {"2.5", false, 0, true, 2.5f},
        {"\xC2\xA4" "3", true, 3, true, 3.0f},
        {"2147483648", false, 0, true, 2147483648.0f},
        {"-2147483648", true, INT32_MIN, true, -2147483648.0f},
        {"abc", false, 0, false, 0.0f},
        {"", false, 0, false, 0.0f},
        {"1.5.2", false, 0, false, 0.0f},
        {"+-1", false, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        int32_t i = 9;
        float f = 9;
        EXPECT_EQ(Parsing::TryParseInt32(c.text, i), c.ok32) << c.text;
        EXPECT_EQ(i, c.v32) << c.text;
        EXPECT_EQ(Parsing::TryParseFloat(c.text, f), c.okF) << c.text;
        EXPECT_FLOAT_EQ(f, c.vF) << c.text;
    }
    int64_t l = 0;
    // Group commas are accepted at full width too; the next value up, tried below, has to fail
    // instead of wrapping.
    EXPECT_TRUE(Parsing::TryParseInt64("9,223,372,036,854,775,807", l));
    EXPECT_EQ(l, INT64_MAX);
    EXPECT_FALSE(Parsing::TryParseInt64("9223372036854775808", l));
}

TEST(Parsing, ReadsHexAsTwosComplementAndSingleDigitsInPlace) {
    int32_t i = 0;
    EXPECT_TRUE(Parsing::TryParseHex("7fffffff", i));
    EXPECT_EQ(i, 2147483647);
    // Eight digits fill all 32 bits, so the top bit becomes the sign and the result is -1. Outer
    // spaces are accepted, but a ninth significant digit, a 0x prefix or a minus sign is not.
    EXPECT_TRUE(Parsing::TryParseHex(" ffffffff ", i));
    EXPECT_EQ(i, -1);
    EXPECT_FALSE(Parsing::TryParseHex("1ffffffff", i));
    EXPECT_FALSE(Parsing::TryParseHex("0x10", i));
    EXPECT_FALSE(Parsing::TryParseHex("-1", i));
    int64_t l = 0;
    EXPECT_TRUE(Parsing::TryParseHex("48D78E4D8B7C0000", l));
    EXPECT_EQ(l, 0x48D78E4D8B7C0000LL);
    EXPECT_TRUE(Parsing::TryParseHex("FFFFFFFFFFFFFFFF", l));
    EXPECT_EQ(l, -1);

    // This one byte runs through all the calls below, so their order matters: A0, AC, AC, F0, 30.
    uint8_t b = 0xA0;
    EXPECT_TRUE(Parsing::TryParseHexNybble('c', b));
    EXPECT_EQ(b, 0xAC);  // the high nybble stays
    EXPECT_FALSE(Parsing::TryParseHexNybble('g', b));
    EXPECT_EQ(b, 0xAC);
    EXPECT_TRUE(Parsing::TryParseHexByte('F', '0', b));
    EXPECT_EQ(b, 0xF0);
    EXPECT_FALSE(Parsing::TryParseHexByte('3', 'z', b));
    EXPECT_EQ(b, 0x30);  // only the second failed: hi x 16 is already written
}

TEST(Parsing, PartialParsePositiveStopsAtCeilingAndLength) {
    struct Case {
        const char* text;
        int start, len, ceil;
        int read, val;
    };
    // The ceiling applies to the value and the result is the count of digits read: 24 against 23
    // returns 0 yet leaves 24 in val, so the count must be checked first. Asking for five digits
    // from index 2 of 12345 yields the three that exist. A start past the end gives 0 for both.
    const std::vector<Case> cases = {
        {"12345", 0, 2, 23, 2, 12}, {"12345", 2, 5, 999, 3, 345}, {"24", 0, 2, 23, 0, 24},
        {"7x", 0, 2, 23, 1, 7},     {"x7", 0, 2, 23, 0, 0},       {"9", 3, 2, 23, 0, 0},
    };
    for (const Case& c : cases) {
        int val = -5;
        EXPECT_EQ(Parsing::PartialParsePositive(c.text, c.start, c.len, c.ceil, val), c.read) << c.text;
        EXPECT_EQ(val, c.val) << c.text;
    }
}

TEST(Parsing, FindLineKeepsCarriageReturns) {
    // Shared by all the calls, so the failing ones also show that an earlier match is cleared.
    std::optional<std::string> line;
    // rfind with position 0 can match just at the start, which makes it a prefix test.
    EXPECT_TRUE(Parsing::FindLine("a=1\r\nb=2\nc=3", [](std::string_view l) { return l.rfind("b", 0) == 0; }, line));
    EXPECT_EQ(line, "b=2");
    EXPECT_TRUE(Parsing::FindLine("a=1\r\nb=2", [](std::string_view l) { return l.rfind("a", 0) == 0; }, line));
    EXPECT_EQ(line, "a=1\r");
    EXPECT_FALSE(Parsing::FindLine("a\nb", [](std::string_view l) { return l == "z"; }, line));
    EXPECT_FALSE(line.has_value());
    // Empty text holds no line at all, so even a test that accepts anything finds nothing.
    EXPECT_FALSE(Parsing::FindLine("", [](std::string_view) { return true; }, line));
}

}  // namespace
}  // namespace Larkspan::Mantle
