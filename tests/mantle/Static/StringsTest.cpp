/*
 * Checks the text helpers with small tables of input and expected output: coercion, number and
 * byte formatting, encodings, comparison, tag removal and method signatures. Text is an optional
 * string, and many rows pin down where an absent text behaves like an empty one and where it stays
 * absent. The default encoding is state shared with Filesystem, so the test that changes it has to
 * put UTF-8 back before it ends.
 */
#include "mantle/Static/Strings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/random/Random.h"
#include "mantle/Static/Filesystem.h"
#include "mantle/Static/JsonAuthority.h"

using Larkspan::Mantle::Encoding;
using Larkspan::Mantle::Strings;
using Text = Strings::Text;

// Needs no members, since the signature test uses it for its type name alone.
struct Player {};

TEST(Strings, CoercionTellsAbsentFromEmpty) {
    // Absent and empty both coerce to absent here, whereas Coerce turns absent into empty. A
    // single space counts as content in IsEmpty.
    EXPECT_EQ(Strings::NullCoerce(std::nullopt), std::nullopt);
    EXPECT_EQ(Strings::NullCoerce(std::string()), std::nullopt);
    EXPECT_EQ(Strings::NullCoerce(std::string("a")), Text("a"));
    EXPECT_EQ(Strings::Coerce(std::nullopt), "");
    EXPECT_TRUE(Strings::IsEmpty(std::nullopt));
    EXPECT_TRUE(Strings::IsEmpty(std::string()));
    EXPECT_FALSE(Strings::IsEmpty(std::string(" ")));
}

TEST(Strings, InvariantTexts) {
    EXPECT_EQ(Strings::ToInvariant(true), "True");
    EXPECT_EQ(Strings::ToInvariantLower(false), "false");
    EXPECT_EQ(Strings::ToInvariantUpper(true), "TRUE");
    EXPECT_EQ(Strings::ToInvariantUpper(true), engine::toUpperInvariant(Strings::ToInvariant(true)));
    // The float is written with its own shortest digits; widened to double first, it would show
    // the rounding error of 0.1f.
    EXPECT_EQ(Strings::ToInvariant(0.1f), "0.1");
    EXPECT_EQ(Strings::ToInvariant(1e20), "1E+20");
    EXPECT_EQ(Strings::ToInvariant(-42), "-42");
    EXPECT_EQ(Strings::ToInvariantLower(std::string("AbC")), "abc");
}

TEST(Strings, BytesAndBase64) {
    EXPECT_TRUE(Strings::ToBytes(std::nullopt).empty());
    EXPECT_TRUE(Strings::ToBytes(std::string()).empty());
    // The bytes C3 A9 are one accented letter in UTF-8 and pass through unchanged under the
    // default encoding.
    EXPECT_EQ(Strings::ToBytes(std::string("h\xC3\xA9")), (std::vector<uint8_t>{'h', 0xC3, 0xA9}));
    EXPECT_EQ(Strings::FromBytes(nullptr), "");
    EXPECT_EQ(Strings::FromBytes(std::vector<uint8_t>{'o', 'k'}), "ok");
    EXPECT_EQ(Strings::ToBase64(std::string("hello")), "aGVsbG8=");
    EXPECT_EQ(Strings::ToBase64(std::nullopt), "");
    EXPECT_EQ(Strings::FromBase64(std::string("aGVsbG8=")), "hello");
    EXPECT_EQ(Strings::FromBase64(std::string()), "");
    EXPECT_THROW(Strings::FromBase64(std::string("not base64!")), std::invalid_argument);
}

TEST(Strings, GuidIsVersionFourHex) {
    engine::Random::seed(5);
    const std::string g = Strings::MakeGUID();
    ASSERT_EQ(g.size(), 32u);
    EXPECT_TRUE(Strings::ContainsOnly(g, u"0123456789abcdef"));
    // Without dashes, the version digit of a GUID is the thirteenth character, at index 12.
    EXPECT_EQ(g[12], '4');
    EXPECT_NE(Strings::MakeGUID(), g);
}

TEST(Strings, TimezoneAndLanguageCodes) {
    // A TimeSpan counts ticks of 100 nanoseconds, so a minute is 60 * 10,000,000 of them.
    constexpr int64_t kMinute = 600000000;
    EXPECT_EQ(Strings::MakeISOTimezone(engine::TimeSpan((5 * 60 + 30) * kMinute)), "+0530");
    EXPECT_EQ(Strings::MakeISOTimezone(engine::TimeSpan(-8 * 60 * kMinute)), "-0800");
    EXPECT_EQ(Strings::MakeISOTimezone(engine::TimeSpan(0)), "+0000");
    EXPECT_EQ(Strings::MakeISOTimezone(engine::TimeSpan((26 * 60 + 15) * kMinute)), "+0215") << "days are not shown";
    struct Case {
        int32_t language;
        const char* code;
    };
    // Numbers without a code, negative ones included, give an empty text and do not throw.
    const Case cases[] = {{0, "AF"}, {3, "BY"}, {10, "EN"}, {26, "NB"}, {31, "SH"}, {40, "ZH-CN"}, {41, "ZH-TW"},
                          {42, ""},  {43, ""},  {-1, ""}};
    for (const Case& c : cases) EXPECT_EQ(Strings::MakeISO6391(c.language), c.code) << c.language;
}

TEST(Strings, ByteCountsUseDecimalThresholds) {
    struct Case {
        int64_t bytes;
        const char* kibi;
        const char* si;
    };
    // The unit is chosen by decimal limits in both styles, and only the divisor differs. 4999
    // stays in bytes, and 5000 becomes 5000 / 1024 = 4.9 KiB or 5000 / 1000 = 5 KB. The next limit
    // is 1,200,000, which is why 1199999 still reads 1171.9 KiB while one byte more reads 1.1 MiB.
    const Case cases[] = {{-5, "-5 B", "-5 B"},
                          {0, "0 B", "0 B"},
                          {4096, "4096 B", "4096 B"},
                          {4999, "4999 B", "4999 B"},
                          {5000, "4.9 KiB", "5 KB"},
                          {5120, "5 KiB", "5.1 KB"},
                          {131072, "128 KiB", "131.1 KB"},
                          {1199999, "1171.9 KiB", "1200 KB"},
                          {1200000, "1.1 MiB", "1.2 MB"},
                          {2146435069, "2 GiB", "2.1 GB"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Strings::FormatBytesKibi(c.bytes), c.kibi) << c.bytes;
        EXPECT_EQ(Strings::FormatBytesSI(c.bytes), c.si) << c.bytes;
    }
    // A custom number format is followed directly by the unit, without the space seen in the
    // default output.
    EXPECT_EQ(Strings::FormatBytesKibi(2048, "0.00"), "2048.00B");
}

TEST(Strings, CompareSkipsIgnoredCharacters) {
    struct Case {
        Text a, b;
        int sign;
    };
    // Whitespace is passed over on both sides before characters are compared, so absent, empty and
    // blank texts are all equal. In "a " against "a b" the first text runs out while b is left,
    // which makes it the smaller.
    const Case cases[] = {{std::nullopt, std::nullopt, 0},
                          {std::string(), std::nullopt, 0},
                          {std::string(), std::string(), 0},
                          {std::string(" \t"), std::nullopt, 0},
                          {std::string("a "), std::string("a b"), -1},
                          {std::string(" ab "), std::string("ab"), 0},
                          {std::string("abc"), std::string(), 1},
                          {std::string("ab"), std::string("a b"), 0},
                          {std::string("a"), std::string("ab"), -1},
                          {std::string(), std::string("x"), -1}};
    for (const Case& c : cases) {
        const int32_t r = Strings::CompareIgnoreWhitespace(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because its size depends on the characters compared.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.value_or("(none)") << " vs " << c.b.value_or("(none)");
    }
    EXPECT_EQ(Strings::CompareIgnoreWhitespace(std::string("b"), std::string("a")), 1) << "the code difference";
    EXPECT_TRUE(Strings::AreEqualIgnoreWhitespace(std::string("a\r\nb"), std::string("ab")));
}

TEST(Strings, ContainsOnlyScansTheSortedSet) {
    struct Case {
        const char* text;
        std::u16string_view set;
        bool expected;
    };
    // An empty text passes only with an empty set; with DIGITS it fails, although it holds no
    // wrong character.
    const Case cases[] = {{"", u"", true},         {"", Strings::DIGITS, false}, {"12a", Strings::DIGITS, false},
                          {"z", Strings::DIGITS, false}, {"7", Strings::DIGITS, true}, {"a", u"", false},
                          {"Beef", Strings::HEXADECIMAL, true}};
    for (const Case& c : cases) EXPECT_EQ(Strings::ContainsOnly(c.text, c.set), c.expected) << c.text;
}

TEST(Strings, ExpandCamelCaseMakesWords) {
    struct Case {
        Text in, out;
    };
    // A prefix such as m_ or a lone s before a capital is dropped, the first letter is raised, and
    // a space goes before a capital that follows a small letter or digit. A run of capitals stays
    // whole, as in UIPanel. An underscore further in becomes a space without raising the next
    // letter, so max_speed gives "Max speed".
    const Case cases[] = {{std::string("m_playerName"), std::string("Player Name")},
                          {std::string("sNext"), std::string("Next")},
                          {std::string("level2Boss"), std::string("Level2 Boss")},
                          {std::string("UIPanel"), std::string("UIPanel")},
                          {std::string("max_speed"), std::string("Max speed")},
                          {std::string("x"), std::string("x")},
                          {std::string("a_"), std::string("a_")},
                          {std::string("a_b"), std::string("B")},
                          {std::nullopt, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(Strings::ExpandCamelCase(c.in), c.out) << c.in.value_or("(none)");
}

TEST(Strings, DigitCounts) {
    EXPECT_EQ(Strings::CountContiguousDigits("1.2.3"), 3);
    // Dots do not end a run but other characters do, and the longest run wins: 1, 22 and 3 make
    // four digits, against two in 45.
    EXPECT_EQ(Strings::CountContiguousDigits("1.22.3-beta-45"), 4);
    EXPECT_EQ(Strings::CountContiguousDigits(""), 0);
    EXPECT_EQ(Strings::CountContiguousDigits("12a345"), 3);
    EXPECT_EQ(Strings::CountContiguousDigits("."), 0);
    // The last two bytes are one Arabic-Indic digit, so it counts once.
    EXPECT_EQ(Strings::CountDigits("a1b2\xD9\xA3"), 3) << "any script's decimal digit";
    EXPECT_EQ(Strings::CountAny("a b\tc", Strings::WHITESPACES), 2);
}

TEST(Strings, RemoveHypertextTagsOneLevelDeep) {
    struct Case {
        Text in, out;
    };
    // An opening tag is removed together with the first closing tag after it, without matching
    // names. In the nested row the outer b opener therefore goes with the closing i, and the inner
    // opener and the last closer stay. A tag without a partner is left as text.
    const Case cases[] = {{std::string("ab"), std::string("ab")},
                          {std::string("ab<"), std::string("ab<")},
                          {std::string("x</b>y"), std::string("x</b>y")},
                          {std::string("a<b>c</b>d"), std::string("acd")},
                          {std::string("a<>b</>c"), std::string("abc")},
                          {std::string("<b><i>x</i></b>"), std::string("<i>x</b>")},
                          {std::string("<color=\"orange\">[MConsole]</color>"), std::string("[MConsole]")},
                          {std::string("plain text"), std::string("plain text")},
                          {std::string("a<b>unclosed"), std::string("a<b>unclosed")},
                          {std::nullopt, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(Strings::RemoveHypertextTags(c.in), c.out) << c.in.value_or("(none)");
}

TEST(Strings, EncodingsAndTheDefaultOne) {
    EXPECT_EQ(Strings::DefaultEncoding(), Encoding::UTF8());
    EXPECT_EQ(Strings::ToBytes(std::string("A"), Encoding::Unicode()), (std::vector<uint8_t>{0x41, 0x00}));
    // Setting the default here also changes what Filesystem reports, and calls that name no
    // encoding pick it up.
    Strings::DefaultEncoding(Encoding::BigEndianUnicode());
    EXPECT_EQ(Larkspan::Mantle::Filesystem::DefaultEncoding(), Encoding::BigEndianUnicode());
    EXPECT_EQ(Strings::ToBytes(std::string("A")), (std::vector<uint8_t>{0x00, 0x41}));
    EXPECT_EQ(Strings::FromBase64(Strings::ToBase64(std::string("hi"))), "hi");
    // Left at UTF-16, the default would change the bytes that other tests in the same process
    // expect.
    Strings::DefaultEncoding(nullptr);
    EXPECT_EQ(Strings::DefaultEncoding(), Encoding::UTF8()) << "none restores UTF-8";
    EXPECT_THROW(Strings::ToBytes(std::string("x"), nullptr), std::invalid_argument);
    EXPECT_NO_THROW(Strings::ToBytes(std::string(), nullptr)) << "nothing to convert";
    const std::vector<uint8_t> le = {0x41, 0x00};
    EXPECT_EQ(Strings::FromBytes(&le, Encoding::Unicode()), "A");
}

TEST(Strings, AppendJsonWritesInsideAScope) {
    std::string b = "v=";
    const int32_t seven = 7;
    EXPECT_EQ(&Strings::AppendJson(b, &seven), &b);
    EXPECT_EQ(b, "v=7");
    std::string none;
    // The cast gives the null pointer a value type, which a bare nullptr does not carry.
    Strings::AppendJson(none, static_cast<const int32_t*>(nullptr));
    EXPECT_EQ(none, "null");
}

TEST(Strings, SignaturesListTheirParameters) {
    using P = Strings::ParameterDescription;
    struct Case {
        Strings::MethodDescription method;
        const char* expected;
    };
    // The flags after a parameter name stand, in order, for by reference, out, in, array and
    // optional. By reference alone prints ref, and out or in replaces that word. An empty name
    // prints as an underscore. When another parameter follows an optional one, the comma goes
    // inside the brackets, as in [x,] y. A qualified method name keeps only its last part.
    const Case cases[] = {
        {{"Jump", Larkspan::Mantle::TypeOf<Player>(), {}}, "Player.Jump()"},
        {{"Game.Player.Jump", Larkspan::Mantle::TypeOf<Player>(), {P{"height"}, P{"times", false, false, false, false, true}}},
         "Player.Jump(height, [times])"},
        {{"Move", Larkspan::Mantle::TypeOf<Player>(),
          {P{"a", true, true}, P{"b", true, false, true}, P{"c", true}, P{"", false, false, false, true}}},
         "Player.Move(out a, in b, ref c, _ [])"},
        {{"Pick", Larkspan::Mantle::TypeOf<Player>(), {P{"x", false, false, false, false, true}, P{"y"}}},
         "Player.Pick([x,] y)"},
        {{"<Start>b__0_1", nullptr, {}}, "null.Start.<Anonymous>()"},
    };
    for (const Case& c : cases) {
        std::string b;
        Strings::AppendSignature(b, c.method);
        EXPECT_EQ(b, c.expected);
    }
}
