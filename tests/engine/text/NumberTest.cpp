/*
 * Pins the exact text that numbers turn into and the exact numbers that text, rounding and
 * narrowing turn into. Most tests walk a table of value and expected result; the formatting tests
 * for round-trip and reversible forms also feed the text back through the parser. One large test
 * has no stored texts and compares each custom pattern with a fixed standard form over edge and
 * pseudo-random values. The integer helpers at the end separate three answers to a value out of
 * range: refusal, wrapping and saturation to a marker value.
 */
#include "engine/text/Number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::ParseStatus;

// The digits are the fewest that read back to the same double. The cases agree with this layout
// rule: a number stays plain while its integer digits do not exceed the larger of 15 and its
// significant digits. So 1e15, with sixteen integer digits and one significant, takes an exponent,
// while 12345678901234567.0, with seventeen of each, is written in full. Small values switch to an
// exponent below 0.0001.
TEST(NumberText, RoundTripFormOfDoublesMatchesThePlatform) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {-0.0, "-0"},
        {0.0, "0"},
        {1234.0, "1234"},
        {1e20, "1E+20"},
        {1e15, "1E+15"},
        {1e14, "100000000000000"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e300, "1.5E+300"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {123456789012345678.0, "1.2345678901234568E+17"},
        {12345678901234567.0, "12345678901234568"},
        {static_cast<double>(std::numeric_limits<std::int64_t>::max()), "9.223372036854776E+18"},
        {static_cast<double>(std::numeric_limits<std::int64_t>::min()), "-9.223372036854776E+18"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::formatRoundTrip(c.value), c.text) << c.text;
        // NaN compares unequal to itself, so it would fail the equality below; the parser's
        // reading of NaN and the infinities is checked in the floating-text test.
        if (std::isfinite(c.value)) {
            auto back = engine::parseDouble(engine::formatRoundTrip(c.value));
            ASSERT_TRUE(back.ok()) << c.text;
            EXPECT_EQ(back.value, c.value) << c.text;
            // Zero and minus zero compare equal, so the equality above would accept "-0" read back
            // as plain zero. The sign bit tells them apart.
            EXPECT_EQ(std::signbit(back.value), std::signbit(c.value)) << c.text;
        }
    }
}

// The layout threshold is 7 digits here instead of 15: 1e7f has eight integer digits and one
// significant, so it takes an exponent, while 16777216.0f has eight of each and stays plain. A
// float must not be widened first, since 0.1f as a double needs the digits 0.10000000149011612.
TEST(NumberText, RoundTripFormOfFloatsUsesFloatPrecision) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {1e7f, "1E+07"},
        {1234567.0f, "1234567"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235E+38"},
        {1.17549435e-38f, "1.1754944E-38"},
        {-0.5f, "-0.5"},
        {0.3f, "0.3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::formatRoundTrip(c.value), c.text) << c.text;
        auto back = engine::parseFloat(engine::formatRoundTrip(c.value));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value, c.value) << c.text;
    }
}

TEST(NumberText, ReversibleFormTriesFifteenDigitsThenSeventeen) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {2.5, "2.5"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e15, "1E+15"},
        {1e14, "100000000000000"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {0.1, "0.1"},
        {1.5e300, "1.5E+300"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::formatReversible(c.value), c.text) << c.text;
}

// Subnormals have fewer significant bits than normal doubles, so fifteen digits can be more than
// are needed to identify one. The smallest of them shows the gap: 4.94065645841247E-324 against
// 5E-324. For the normal values in the table both modes write the same text.
TEST(NumberText, ReversibleDigitsPickRoundedOrShortestOnlyForSubnormals) {
    struct Case {
        double value;
        const char* rounded;
        const char* shortest;
    } cases[] = {
        {7.2065497736596871e-310, "7.20654977365969E-310", "7.2065497736597E-310"},
        {-4.8665650620520162e-310, "-4.86656506205202E-310", "-4.866565062052E-310"},
        {5e-324, "4.94065645841247E-324", "5E-324"},
        {0.1, "0.1", "0.1"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {1.2345678901234567e+20, "1.2345678901234567E+20", "1.2345678901234567E+20"},
        {-0.0, "0", "0"},
        {-std::numeric_limits<double>::infinity(), "-Infinity", "-Infinity"},
    };
    for (const auto& c : cases) {
        std::string rounded, shortest;
        // Leaving out the mode selects the rounded digits, so existing callers of the two-argument
        // form depend on that default.
        engine::appendReversible(rounded, c.value);
        engine::appendReversible(shortest, c.value, engine::ReversibleDigits::Shortest);
        EXPECT_EQ(rounded, c.rounded);
        EXPECT_EQ(shortest, c.shortest);
        // Both texts must read back to the same value, whichever mode wrote them. The "0" written
        // for -0.0 passes because this comparison ignores the sign of zero.
        EXPECT_EQ(engine::parseDouble(shortest).value, c.value) << shortest;
        EXPECT_EQ(engine::parseDouble(rounded).value, c.value) << rounded;
    }
}

// This form loses information on purpose: values are cut to fifteen significant digits for a
// double and seven for a float, so its text need not read back to the same value. The exponent
// starts where the integer part outgrows those digits, which is why 12345678.0f becomes
// 1.234568E+07 but 1234567.8f becomes 1234568.
TEST(NumberText, GeneralFormKeepsFifteenOrSevenDigits) {
    EXPECT_EQ(engine::formatGeneral(0.1 + 0.2), "0.3");
    EXPECT_EQ(engine::formatGeneral(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(engine::formatGeneral(1e15), "1E+15");
    EXPECT_EQ(engine::formatGeneral(123456789012345678.0), "1.23456789012346E+17");
    EXPECT_EQ(engine::formatGeneral(0.00001), "1E-05");
    EXPECT_EQ(engine::formatGeneral(0.5), "0.5");
    EXPECT_EQ(engine::formatGeneral(1.0), "1");
    EXPECT_EQ(engine::formatGeneral(0.1f), "0.1");
    EXPECT_EQ(engine::formatGeneral(1234567.8f), "1234568");
    EXPECT_EQ(engine::formatGeneral(12345678.0f), "1.234568E+07");
    // The literal is already 1.0f, because floats just below one lie about 6e-8 apart and
    // 0.99999999 is closer to one.
    EXPECT_EQ(engine::formatGeneral(0.99999999f), "1");
    EXPECT_EQ(engine::formatBool(true), "True");
    EXPECT_EQ(engine::formatBool(false), "False");
}

TEST(NumberText, FormatStringsOfTheGame) {
    struct Case {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {12.345, "0.00", "12.35"},
        {2.675, "0.00", "2.68"},
        {2.675, "F2", "2.68"},
        {0.125, "F2", "0.13"},
        {3.14159, "F0", "3"},
        {2.5, "F0", "3"},
        {-2.5, "F0", "-3"},
        {5.0, "00.00", "05.00"},
        {123.456, "00.00", "123.46"},
        {9.96, "0.#", "10"},
        {3.25, "0.#", "3.3"},
        {3.0, "0.#", "3"},
        {0.04, "0.#", "0"},
        {12.34, "F1", "12.3"},
        {-0.001, "F2", "0.00"},
        {1234567.891, "N2", "1,234,567.89"},
        {1234.5, "#,##0", "1,235"},
        {0.5, "#.##", ".5"},
        {1234.5678, "E2", "1.23E+003"},
        {0.1 + 0.2, "R", "0.30000000000000004"},
        {0.1 + 0.2, "G17", "0.30000000000000004"},
        {0.1 + 0.2, "G", "0.3"},
        {1e20, "R", "1E+20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::formatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
    // Nine digits expose the float's own error, while the shortest round-trip text hides it.
    EXPECT_EQ(engine::formatNumber(0.1f, "G9"), "0.100000001");
    EXPECT_EQ(engine::formatNumber(0.1f, "R"), "0.1");
    // The stored float is slightly below 1.005, about 1.00499999523. Its seven digits are
    // 1.005000, and those round up.
    EXPECT_EQ(engine::formatNumber(1.005f, "F2"), "1.01");
    // A float's custom pattern rounds its seven general digits, and those take the eighth into
    // account: 2.67499995f is 2.675000 and then 2.68, 59.99499893f is 59.99500 and then 60.00.
    struct FloatCase {
        float value;
        const char* format;
        const char* text;
    } floats[] = {
        {2.6749999f, "0.00", "2.68"},
        {59.995f, "00.00", "60.00"},
        {12.345f, "00.00", "12.35"},
        {0.02f, "00.00", "00.02"},
    };
    for (const auto& c : floats)
        EXPECT_EQ(engine::formatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
}

// The level timer's pattern on a float: its seven general digits rounded half away from zero,
// then hundredths, at least two integer digits.
TEST(NumberText, TimerPatternRoundsTheFloatsSevenDigitsThenHundredths) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // Two integer digits are a minimum, so larger numbers keep all of theirs. The minus sign is
    // not counted among them, as -01.50 shows, and it disappears when the result is zero. Infinity
    // and NaN ignore the pattern and come out as words.
    const Case cases[] = {
        {5.5f, "05.50"},      {0.0f, "00.00"},      {-0.0f, "00.00"},     {12.345f, "12.35"},   {123.4f, "123.40"},
        // Binary values just under a half: their seven digits end in 5 and round up.
        {2.675f, "02.68"},    {0.125f, "00.13"},    {0.005f, "00.01"},    {0.0049f, "00.00"},
        // Carries across every digit.
        {9.995f, "10.00"},    {99.995f, "100.00"}, {0.995f, "01.00"},    {59.999f, "60.00"},
        {0.001f, "00.00"},    {1234.5f, "1234.50"}, {99999.99f, "99999.99"}, {-1.5f, "-01.50"},
        {-0.004f, "00.00"},   {1e-30f, "00.00"},    {3e9f, "3000000000.00"},
        {std::numeric_limits<float>::infinity(), "Infinity"}, {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::formatNumber(c.seconds, "00.00"), c.shown) << c.seconds;
}

// Custom patterns read a few leading digits of the value; the fixed standard forms spell out
// the value's whole expansion before the same roundings. Over values of every size, the halves
// at the seventh (float) or fifteenth (double) digit and at the last decimal, and the edges of
// the range read in integers, each pattern writes what its fixed twin writes.
std::string PaddedToTwoIntegerDigits(std::string text) {
    // A leading minus shifts the place of the first digit, so the zero goes between the sign and
    // the digit: "-1.50" becomes "-01.50". "12.35" already has two digits before the point and is
    // left alone. Words such as "NaN" contain no point, so the search fails and they pass through
    // unchanged.
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.find('.') == start + 1) text.insert(start, "0");
    return text;
}

// T picks the float or the double overload, which round at different digits, so the same number is
// worth passing once as each.
template <class T>
void ExpectPatternsAsFixedForms(T value) {
    struct Twin {
        const char* pattern;
        const char* fixed;
    };
    static constexpr Twin twins[] = {{"0.00", "F2"}, {"0", "F0"}, {"0.0000", "F4"}, {"#,##0.00", "N2"}};
    // ASSERT_EQ returns from this helper alone, not from the test that called it. The calling
    // loops therefore ask HasFatalFailure() after each value, which stops them at the first
    // mismatch instead of reporting thousands.
    for (const Twin& t : twins)
        ASSERT_EQ(engine::formatNumber(value, t.pattern), engine::formatNumber(value, t.fixed))
            << engine::formatRoundTrip(static_cast<double>(value)) << " " << t.pattern;
}

// No standard form pads to two integer digits, so the expected text is the F2 text with the zero
// added.
void ExpectTimerPatternAsFixedForm(float value) {
    ASSERT_EQ(engine::formatNumber(value, "00.00"), PaddedToTwoIntegerDigits(engine::formatNumber(value, "F2")))
        << engine::formatRoundTrip(static_cast<double>(value));
}

TEST(NumberText, CustomPatternsWriteWhatTheFixedFormsWriteForFloatsAndDoubles) {
    std::vector<double> doubles = {0.0, -0.0, 0.125, 2.5, -2.5, 2.675, 0.005, 1.005, 1e-5, 0x1p63, 0x1p62 * 3,
                                   123456789012345.5, 1234567890123456.5, 999999999999999.5, 0.1 + 0.2, 1e15,
                                   1e16, 1e17, 9.999999999999995e-5, 1e300, -1e300, 1e-300, 5e-324, 1.7976931348623157e308,
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    // Both sides of the range's ends and of powers of ten, where the decimal point's place
    // is first guessed wrong.
    for (double edge : {1e-5, 0x1p63, 1e-4, 0.1, 1.0, 10.0, 1e7, 1e8, 1e15, 1e16, 1e17, 1e18}) {
        // Three steps toward zero and then six values upward cover the edge from three doubles
        // below to two above, with the edge itself fourth.
        double v = edge;
        for (int n = 0; n < 3; ++n) v = std::nextafter(v, 0.0);
        for (int n = 0; n < 6; ++n, v = std::nextafter(v, 1e300)) doubles.push_back(v);
    }
    // The fixed seed makes a failing value come back on the next run. The distributions may still
    // draw other values under another standard library, as their algorithms are not laid down by
    // the language.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> decade(-7.0, 20.0);
    std::uniform_int_distribution<int> sign(0, 1);
    // The exponent is drawn evenly, not the number, so each decade from 1e-7 to 1e20 gets a
    // similar share. Drawing the number evenly would put nearly all of them in the top decade or
    // two.
    for (int i = 0; i < 800; ++i) doubles.push_back((sign(random) ? -1 : 1) * std::pow(10.0, decade(random)));
    // Halves at the last decimal and at the fifteenth digit.
    for (int i = 0; i < 200; ++i) {
        doubles.push_back(static_cast<double>(std::uniform_int_distribution<int>(0, 2000000)(random)) / 200.0 + 0.0025);
        // An integer of up to fourteen digits plus 0.5 is exact in a double, so this is a true tie
        // for the pattern "0", and with fourteen digits in front the 5 is the fifteenth.
        doubles.push_back(static_cast<double>(std::uniform_int_distribution<std::int64_t>(0, 99999999999999)(random)) + 0.5);
    }
    for (double v : doubles) {
        ExpectPatternsAsFixedForms(v);
        ExpectPatternsAsFixedForms(static_cast<float>(v));
        if (HasFatalFailure()) return;
    }

    std::vector<float> floats;
    // The level timer's own sums, at the fixed steps a level runs with.
    for (float step : {0.02f, 1.0f / 60.0f, 1.0f / 30.0f}) {
        // The sum grows step by step in float, so it gathers the same rounding errors as a running
        // timer; i * step would not. Every third sum is kept, 2000 for each step size.
        float t = 0;
        for (int i = 0; i < 6000; ++i)
            if ((t += step), i % 3 == 0) floats.push_back(t);
    }
    // Around half hundredths up to 100 s, and around the seventh digit's halves further up.
    for (int k = 1; k < 20000; k += 14) {
        // Starting at 1 and moving by 14 keeps k odd, and an odd k over 200 ends in half a
        // hundredth: 15 / 200 = 0.075. Two floats below, the edge and one above are collected.
        float edge = static_cast<float>(k) / 200.0f;
        for (int n = 0; n < 2; ++n) edge = std::nextafter(edge, 0.0f);
        for (int n = 0; n < 4; ++n, edge = std::nextafter(edge, 1e9f)) floats.push_back(edge);
    }
    for (double edge : {1234.565, 12345.675, 54321.005, 9999.995, 99999.995, 999.9995, 0.0015, 0.0095, 1234567.5, 0.00012345675}) {
        // The edge is narrowed before stepping, so the three values are neighbouring floats.
        // 1234567.5 is exact in a float and is a tie at the eighth digit.
        float v = std::nextafter(static_cast<float>(edge), 0.0f);
        for (int n = 0; n < 3; ++n, v = std::nextafter(v, 1e9f)) floats.push_back(v);
    }
    std::uniform_real_distribution<float> timerDecade(-3.0f, 5.0f);
    for (int i = 0; i < 1500; ++i) floats.push_back(std::pow(10.0f, timerDecade(random)));
    floats.push_back(std::numeric_limits<float>::denorm_min());
    floats.push_back(std::numeric_limits<float>::max());
    for (double v : doubles) floats.push_back(static_cast<float>(v));
    for (float v : floats) {
        ExpectTimerPatternAsFixedForm(v);
        if (HasFatalFailure()) return;
    }
}

// The number after D is a minimum count of digits and leaves out the minus sign, so -5 in D3 is
// -005 and 123 in D2 stays whole. The smallest int64 has no positive counterpart, so its digits
// cannot be had by negating it in the same type.
TEST(NumberText, IntegerFormats) {
    struct Case {
        std::int64_t value;
        const char* format;
        const char* text;
    } cases[] = {
        {5, "D2", "05"},
        {-5, "D3", "-005"},
        {123, "D2", "123"},
        {255, "X2", "FF"},
        {10, "X2", "0A"},
        {255, "x4", "00ff"},
        {-1, "X16", "FFFFFFFFFFFFFFFF"},
        {0x48D78E4D8B7C0000, "X16", "48D78E4D8B7C0000"},
        {1234567, "N0", "1,234,567"},
        {42, "", "42"},
        {42, "F2", "42.00"},
        {std::numeric_limits<std::int64_t>::min(), "D", "-9223372036854775808"},
        {7, "00", "07"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::formatNumber(c.value, c.format), c.text) << c.format;
    // Hex shows the two's complement bits at the argument's own width. An int32 widened to 64 bits
    // beforehand would print sixteen F's instead of eight.
    EXPECT_EQ(engine::formatNumber(std::int32_t{-1}, "X8"), "FFFFFFFF");
    EXPECT_EQ(engine::formatNumber(std::int32_t{-1}, "X"), "FFFFFFFF");
    // This value is 2^64 - 1, which read as a signed integer would print as -1.
    EXPECT_EQ(engine::formatNumber(std::uint64_t{18446744073709551615u}, "D"), "18446744073709551615");
}

TEST(NumberText, CompositeFormatting) {
    EXPECT_EQ(engine::formatComposite("{0}-{1}", {"a", 5}), "a-5");
    EXPECT_EQ(engine::formatComposite("{0}{1:X16}", {"", std::int64_t{0x48D78E4D8B7C0000}}), "48D78E4D8B7C0000");
    EXPECT_EQ(engine::formatComposite("{0:0.00}s", {12.5}), "12.50s");
    // Doubled braces stand for literal ones, so the text reads as "{{", then "{0}", then "}}".
    EXPECT_EQ(engine::formatComposite("{{{0}}}", {true}), "{True}");
    // The number after the comma is a minimum width: positive pads on the left, negative on the
    // right.
    EXPECT_EQ(engine::formatComposite("[{0,4}|{1,-4}]", {7, "ab"}), "[   7|ab  ]");
    EXPECT_EQ(engine::formatComposite("{0}", {0.1 + 0.2}), "0.3");
    EXPECT_EQ(engine::formatComposite("{0}", {0.1f}), "0.1");
    // An index past the arguments, an unclosed brace and a stray closing brace each give no result
    // at all, not a partly filled text.
    EXPECT_EQ(engine::formatComposite("{1}", {1}), std::nullopt);
    EXPECT_EQ(engine::formatComposite("{0", {1}), std::nullopt);
    EXPECT_EQ(engine::formatComposite("}", {}), std::nullopt);
}

// Overflow means the text has the shape of an integer but does not fit the type, and Format means
// the shape is wrong, so "4.0" is a Format error even though its value is whole. White space
// around the number and a leading sign are accepted.
TEST(NumberParse, IntegersAcceptOnlyTheIntegerShape) {
    struct Case {
        const char* text;
        ParseStatus status;
        std::int32_t value;
    } cases[] = {
        {" 42 ", ParseStatus::Ok, 42},
        {"+7", ParseStatus::Ok, 7},
        {"-2147483648", ParseStatus::Ok, -2147483647 - 1},
        {"2147483647", ParseStatus::Ok, 2147483647},
        {"2147483648", ParseStatus::Overflow, 0},
        {"-2147483649", ParseStatus::Overflow, 0},
        {"99999999999999999999999", ParseStatus::Overflow, 0},
        {"4.0", ParseStatus::Format, 0},
        {"1,000", ParseStatus::Format, 0},
        {"1e3", ParseStatus::Format, 0},
        {"", ParseStatus::Format, 0},
        {"-", ParseStatus::Format, 0},
        {"5-", ParseStatus::Format, 0},
        {"\t\n12\r", ParseStatus::Ok, 12},
    };
    for (const auto& c : cases) {
        auto r = engine::parseInt32(c.text);
        EXPECT_EQ(r.status, c.status) << c.text;
        // The value is compared after success alone; the zeros beside failing cases are
        // placeholders.
        if (c.status == ParseStatus::Ok) {
            EXPECT_EQ(r.value, c.value) << c.text;
        }
    }
    EXPECT_EQ(engine::parseUInt8("255").value, 255);
    EXPECT_EQ(engine::parseUInt8("256").status, ParseStatus::Overflow);
    // A negative number is well-formed text, so an unsigned type reports it as out of range.
    EXPECT_EQ(engine::parseUInt8("-1").status, ParseStatus::Overflow);
    EXPECT_EQ(engine::parseInt64("-9223372036854775808").value, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(engine::parseInt64("9223372036854775808").status, ParseStatus::Overflow);
    EXPECT_EQ(engine::parseHex64("48D78E4D8B7C0000").value, 0x48D78E4D8B7C0000);
    // Hex text is taken as a bit pattern, not a magnitude, so sixteen f's fill the signed result
    // with ones and give -1.
    EXPECT_EQ(engine::parseHex64(" ffffffffffffffff ").value, -1);
    EXPECT_FALSE(engine::parseHex64("xyz"));
    EXPECT_FALSE(engine::parseHex64("0x10"));
}

// A comma after a digit is skipped wherever it stands, so "0,5" reads as 05 and gives 5, not one
// half; with no digit before it, as in ",5", the text is refused. Too small a number quietly
// becomes zero with status Ok, while too large a one is an Overflow.
TEST(NumberParse, FloatingTextsOfTheInvariantCulture) {
    struct Case {
        const char* text;
        ParseStatus status;
        double value;
    } cases[] = {
        {"1,000.5", ParseStatus::Ok, 1000.5},
        {"1e-3", ParseStatus::Ok, 0.001},
        {".5", ParseStatus::Ok, 0.5},
        {"5.", ParseStatus::Ok, 5},
        {"0,5", ParseStatus::Ok, 5},
        {" -2.5E+2 ", ParseStatus::Ok, -250},
        {"1E+20", ParseStatus::Ok, 1e20},
        {"1e-400", ParseStatus::Ok, 0},
        {",5", ParseStatus::Format, 0},
        {".", ParseStatus::Format, 0},
        {"1e", ParseStatus::Format, 0},
        {"1.5f", ParseStatus::Format, 0},
        {"", ParseStatus::Format, 0},
        {"infinity", ParseStatus::Format, 0},
        {"1e400", ParseStatus::Overflow, 0},
    };
    for (const auto& c : cases) {
        auto r = engine::parseDouble(c.text);
        EXPECT_EQ(r.status, c.status) << c.text;
        if (c.status == ParseStatus::Ok) {
            EXPECT_EQ(r.value, c.value) << c.text;
        }
    }
    EXPECT_TRUE(std::isinf(engine::parseDouble(" Infinity ").value));
    EXPECT_TRUE(std::isnan(engine::parseDouble("NaN").value));
    EXPECT_EQ(engine::parseDouble("-Infinity").value, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(engine::parseFloat("3.4028235e38").value, std::numeric_limits<float>::max());
    // The number fits a double, so the range check has to be made against the float limit of about
    // 3.4028235e38.
    EXPECT_EQ(engine::parseFloat("3.5e38").status, ParseStatus::Overflow);
    EXPECT_EQ(engine::parseFloat("0.1").value, 0.1f);
}

// The doubles on either side of 2.5 are included because they are not ties: the lower must give 2
// and the upper 3. 1e300 has no fraction and must come back untouched, which rules out a detour
// through an integer type.
TEST(NumberRounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        double rounded;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999999999999996, 2},
                 {2.5000000000000004, 3}, {-0.5, -0.0}, {1e300, 1e300}};
    for (const auto& c : cases) EXPECT_EQ(engine::roundHalfEven(c.value), c.rounded) << c.value;
    EXPECT_EQ(engine::roundHalfAway(2.5), 3);
    EXPECT_EQ(engine::roundHalfAway(-2.5), -3);
}

// The range is tested after rounding, not before. That is why 2147483647.4 is accepted and why
// -0.5 fits an unsigned byte: its even neighbour is 0.
TEST(NumberRounding, CheckedConversionsRefuseValuesOutOfRange) {
    EXPECT_EQ(engine::roundToInt32(2147483647.4), 2147483647);
    EXPECT_EQ(engine::roundToInt32(2147483647.5), std::nullopt);  // rounds to 2147483648
    EXPECT_EQ(engine::roundToInt32(-2147483648.5), -2147483647 - 1);  // even neighbour stays in range
    EXPECT_EQ(engine::roundToInt32(-2147483649.0), std::nullopt);
    EXPECT_EQ(engine::roundToInt32(std::nan("")), std::nullopt);
    EXPECT_EQ(engine::roundToInt32(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(engine::roundToInt64(9223372036854775807.0), std::nullopt);  // the double is 2^63
    EXPECT_EQ(engine::roundToInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(engine::roundToUInt8(255.4), 255);
    EXPECT_EQ(engine::roundToUInt8(255.5), std::nullopt);
    EXPECT_EQ(engine::roundToUInt8(-0.5), 0);
    EXPECT_EQ(engine::truncateToInt32(-2.9), -2);
    // The cast family does not refuse: NaN and values out of range both give the type's minimum,
    // which a caller cannot tell from a real minimum.
    EXPECT_EQ(engine::castToInt32(3e9), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(engine::castToInt32(std::nan("")), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(engine::castToInt32(-7.9), -7);
    EXPECT_EQ(engine::castToInt64(1e19), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(engine::roundToIntUnchecked(2.5), 2);
    EXPECT_EQ(engine::narrowToFloat(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(engine::narrowToFloat(3.4028235e38), std::numeric_limits<float>::max());
    EXPECT_EQ(engine::narrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
}

// Plain signed overflow is undefined in C++, so code that relies on wrapping has to go through
// these helpers. The wrap functions keep the low bits, and the checked ones return nothing when
// the exact result does not fit.
TEST(NumberRounding, ThirtyTwoBitArithmeticWrapsAround) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(engine::wrapAdd(max, 1), min);
    EXPECT_EQ(engine::wrapSub(min, 1), max);
    // The product is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(engine::wrapMul(65536, 65536), 0);
    EXPECT_EQ(engine::wrapMul(max, 2), -2);
    EXPECT_EQ(engine::wrapNeg(min), min);
    EXPECT_EQ(engine::wrapAdd(std::numeric_limits<std::int64_t>::max(), std::int64_t{1}),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(engine::checkedAdd(max, 1), std::nullopt);
    EXPECT_EQ(engine::checkedAdd(max - 1, 1), max);
    // 46341 is the smallest number whose square, 2147488281, exceeds the int32 maximum of
    // 2147483647.
    EXPECT_EQ(engine::checkedMul(46341, 46341), std::nullopt);
    EXPECT_EQ(engine::toInt32Checked(std::int64_t{2147483648}), std::nullopt);
    EXPECT_EQ(engine::toInt32Wrapped(std::int64_t{2147483648}), min);
    EXPECT_EQ(engine::toInt32Wrapped(std::int64_t{-1}), -1);
}

}  // namespace
