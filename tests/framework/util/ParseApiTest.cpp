/*
 * Pins down how ParseApi turns loosely typed values into C++ types, and which kind of
 * ParseException each refusal carries. Most conversions are tables of cases run through RunCases,
 * which calls ParseObject for the target type. ParseDict and ParseList are tested apart because
 * they go through a value's text form first, which gives other results than a direct conversion.
 * The remaining tests cover records read from JSON, cutting text between keys and the type
 * queries.
 */
#include "framework/util/ParseApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using engine::Value;
using Kind = ParseException::Kind;

// One conversion to T. The failure kind is looked at only when no result is expected, and Format
// is the default because it is the usual refusal for a badly formed text.
template <class T>
struct Case {
    const char* label;
    Value input;
    std::optional<T> expected;  // empty when the conversion must fail
    Kind failure = Kind::Format;
};

// Runs every case even after one has failed, since the checks used here do not stop the test; the
// trace label tells which case it was. Only ParseException is caught, so another exception type
// would end the whole test.
template <class T>
void RunCases(const std::vector<Case<T>>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.expected) {
            try {
                T got = ParseApi::ParseObject<T>(c.input);
                if constexpr (std::is_floating_point_v<T>) {
                    // NaN is not equal to itself, so an equality check would fail even on the
                    // right result.
                    if (std::isnan(*c.expected))
                        EXPECT_TRUE(std::isnan(got));
                    else
                        EXPECT_EQ(got, *c.expected);
                } else {
                    EXPECT_EQ(got, *c.expected);
                }
            } catch (const ParseException& e) {
                ADD_FAILURE() << "unexpected failure: " << e.what();
            }
        } else {
            try {
                ParseApi::ParseObject<T>(c.input);
                // Reached only when the conversion returned normally.
                ADD_FAILURE() << "expected a failure";
            } catch (const ParseException& e) {
                EXPECT_EQ(e.kind(), c.failure) << e.what();
            }
        }
    }
}

// Any non-zero number is true, even 0.5, but an integer outside 32 bits overflows instead of
// counting as true. Among texts, only 0, 1, true and false are taken, the words in any case and
// with padding, the digits without it. The NUL case passes its length of 7 because a plain C
// string would end at the first NUL. An absent value is an error here, unlike for int and float.
TEST(ParseApi, BooleanRuleTakesIntegersTextsAndNumbersAsTheSaveFilesHoldThem) {
    RunCases<bool>({
        {"int 2", Value(2), true},
        {"int -1", Value(-1), true},
        {"int 0", Value(0), false},
        {"int beyond 32 bits", Value(std::int64_t(2147483648LL)), std::nullopt, Kind::Overflow},
        {"text 0", Value("0"), false},
        {"text 1", Value("1"), true},
        {"text true", Value("true"), true},
        {"text FALSE", Value("FALSE"), false},
        {"padded True", Value("  True  "), true},
        {"NUL padded", Value(std::string("\0False\0", 7)), false},
        {"padded 1", Value(" 1"), std::nullopt, Kind::Format},
        {"text 1.0", Value("1.0"), std::nullopt, Kind::Format},
        {"text yes", Value("yes"), std::nullopt, Kind::Format},
        {"empty text", Value(""), std::nullopt, Kind::Format},
        {"double 1.0", Value(1.0), true},
        {"double 0.0", Value(0.0), false},
        {"double 0.5", Value(0.5), true},
        {"bool", Value(true), true},
        {"absent", Value(), std::nullopt, Kind::Absent},
        {"list", Value::list({Value(1)}), std::nullopt, Kind::Cast},
    });
}

TEST(ParseApi, Int32AcceptsOnlyPlainDigitTextsAndRoundsHalvesToEven) {
    RunCases<std::int32_t>({
        {"padded", Value(" 42 "), 42},
        {"plus", Value("+7"), 7},
        {"minus", Value("-7"), -7},
        {"decimal point", Value("4.0"), std::nullopt},
        {"group separator", Value("1,000"), std::nullopt},
        {"exponent", Value("1e3"), std::nullopt},
        {"empty", Value(""), std::nullopt},
        {"trailing sign", Value("5-"), std::nullopt},
        {"too large text", Value("2147483648"), std::nullopt, Kind::Overflow},
        {"too large int", Value(std::int64_t(1) << 40), std::nullopt, Kind::Overflow},
        {"2.5", Value(2.5), 2},
        {"3.5", Value(3.5), 4},
        {"-2.5", Value(-2.5), -2},
        {"NaN", Value(std::nan("")), std::nullopt, Kind::Overflow},
        {"true", Value(true), 1},
        {"absent", Value(), 0},
        {"null", Value(nullptr), 0},
        {"map", Value::map({{"a", Value(1)}}), std::nullopt, Kind::Cast},
    });
}

// Commas are simply dropped once a digit has come first, so `0,5` reads as 5 and not as one half.
// 1e39 is beyond the largest float, about 3.4e38, and is reported as an overflow instead of
// becoming infinity; infinity has to be written by name.
TEST(ParseApi, FloatTextsAllowGroupSeparatorsExponentsAndTheNamedValues) {
    RunCases<float>({
        {"grouped", Value("1,000.5"), 1000.5f},
        {"exponent", Value("1e-3"), 0.001f},
        {"leading point", Value(".5"), 0.5f},
        {"trailing point", Value("5."), 5.0f},
        {"comma is a group separator", Value("0,5"), 5.0f},
        {"leading comma", Value(",5"), std::nullopt},
        {"lone point", Value("."), std::nullopt},
        {"bare exponent", Value("1e"), std::nullopt},
        {"suffix", Value("1.5f"), std::nullopt},
        {"Infinity", Value("Infinity"), std::numeric_limits<float>::infinity()},
        {"NaN", Value(" NaN "), std::numeric_limits<float>::quiet_NaN()},
        {"too large", Value("1e39"), std::nullopt, Kind::Overflow},
        {"absent", Value(), 0.0f},
        {"double narrowed", Value(0.1), 0.1f},
        {"list", Value::list(), std::nullopt, Kind::Cast},
    });
    // The double target follows the same text rules, and integers and booleans convert by value.
    RunCases<double>({
        {"grouped", Value("1,000.5"), 1000.5},
        {"int", Value(std::int64_t(3)), 3.0},
        {"bool", Value(false), 0.0},
    });
}

// A well-formed number that does not fit is an Overflow, not a Format error, and this includes -1
// for an unsigned byte. The limits are tested one step outside, such as 256, and
// 9223372036854775808 for 64 bits.
TEST(ParseApi, ByteLongAndOtherWidthsCheckTheirRanges) {
    RunCases<std::uint8_t>({
        {"255", Value("255"), std::uint8_t(255)},
        {"256", Value("256"), std::nullopt, Kind::Overflow},
        {"-1", Value("-1"), std::nullopt, Kind::Overflow},
        {"int 300", Value(300), std::nullopt, Kind::Overflow},
    });
    RunCases<std::int64_t>({
        {"beyond 32 bits", Value("4294967296"), std::int64_t(4294967296LL)},
        {"double", Value(1e10), std::int64_t(10000000000LL)},
        {"too large", Value("9223372036854775808"), std::nullopt, Kind::Overflow},
    });
    // Unlike the 32-bit target, this width treats an absent value as an error and does not give 0.
    RunCases<std::int16_t>({
        {"text", Value("-300"), std::int16_t(-300)},
        {"out of range", Value("40000"), std::nullopt, Kind::Overflow},
        {"double text form", Value(3.0), std::int16_t(3)},
        {"absent", Value(), std::nullopt, Kind::Absent},
    });
    RunCases<char>({{"one character", Value("x"), 'x'}, {"two", Value("xy"), std::nullopt}});
}

enum class Mode : std::int32_t { First = 0, Second = 1, Third = 2 };

// Names of enumerators are refused. A number without an enumerator, such as 7, is accepted, so
// callers must be ready for values outside the declared ones.
TEST(ParseApi, EnumerationsReadNumbersOnlyEvenWithoutAMember) {
    RunCases<Mode>({
        {"2", Value("2"), Mode::Third},
        {"7", Value("7"), static_cast<Mode>(7)},
        {"name", Value("Third"), std::nullopt},
        {"int", Value(1), Mode::Second},
    });
}

// An absent value becomes an empty optional, an empty string or an absent Value, depending on the
// target. Nothing is turned into text here: the number 5 is refused for a string. A Value target
// passes plain values through but refuses a list.
TEST(ParseApi, TextAndObjectTargetsReturnValuesUnchanged) {
    EXPECT_EQ(ParseApi::ParseObject<std::string>(Value("abc")), "abc");
    EXPECT_EQ(ParseApi::ParseObject<std::optional<std::string>>(Value()), std::nullopt);
    EXPECT_EQ(ParseApi::ParseObject<std::string>(Value()), "");
    EXPECT_THROW(ParseApi::ParseObject<std::string>(Value(5)), ParseException);
    EXPECT_EQ(ParseApi::ParseObject<Value>(Value("t")), Value("t"));
    EXPECT_EQ(ParseApi::ParseObject<Value>(Value(2.5)), Value(2.5));
    EXPECT_TRUE(ParseApi::ParseObject<Value>(Value()).isAbsent());
    EXPECT_THROW(ParseApi::ParseObject<Value>(Value::list({Value(1)})), ParseException);
}

TEST(ParseApi, ParseDictConvertsThroughTheTextFormAndDefaultsOnlyWhenMissing) {
    engine::ValueMap data{{"f3", Value(3.0)}, {"f35", Value(3.5)}, {"i5", Value(5)}, {"none", Value(nullptr)},
                          {"x", Value("x")}, {"b", Value(true)}};
    EXPECT_EQ(ParseApi::ParseDict<int>(&data, "f3", -1), 3);
    EXPECT_EQ(ParseApi::ParseDict<int>(&data, "missing", -1), -1);
    EXPECT_EQ(ParseApi::ParseDict<int>(&data, "none", -1), -1);
    // The cast picks the overload; a bare nullptr would fit the string map as well.
    EXPECT_EQ(ParseApi::ParseDict<int>(static_cast<const engine::ValueMap*>(nullptr), "f3", -1), -1);
    EXPECT_EQ(ParseApi::ParseDict<std::string>(&data, "i5", ""), "5");
    EXPECT_TRUE(ParseApi::ParseDict<bool>(&data, "b", false));
    // The default covers missing and null entries only. A value that is present but unreadable
    // throws, so bad data is not hidden behind the default.
    for (const char* key : {"f35", "x"}) {
        try {
            ParseApi::ParseDict<int>(&data, key, -1);
            ADD_FAILURE() << key << " should fail";
        } catch (const ParseException& e) {
            EXPECT_EQ(e.kind(), Kind::Format) << key;
        }
    }
    // A row of plain strings follows the same rules for missing and unreadable entries.
    std::map<std::string, std::string> row{{"value", "12"}, {"bad", "1.5"}};
    EXPECT_EQ(ParseApi::ParseDict<int>(&row, "value", 0), 12);
    EXPECT_EQ(ParseApi::ParseDict<int>(&row, "missing", 9), 9);
    EXPECT_THROW(ParseApi::ParseDict<int>(&row, "bad", 0), ParseException);
}

TEST(ParseApi, NestedMapsAndListsConvertElementByElement) {
    engine::ValueMap data{{"m", Value::map({{"1", Value(10)}, {"2", Value("20")}})},
                          {"t", Value("text")},
                          {"l", Value::list({Value(1), Value(true)})},
                          {"gap", Value::list({Value(1), Value()})}};
    // Keys are converted too, from text to int, and the values may mix numbers and texts.
    auto m = ParseApi::ParseDict<int, int>(&data, "m");
    EXPECT_EQ(m, (std::map<int, int>{{1, 10}, {2, 20}}));
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_TRUE((ParseApi::ParseDict<int, int>(&data, "missing").empty()));
    EXPECT_THROW((ParseApi::ParseDict<int, int>(&data, "t")), ParseException);

    // Elements go through the text form, where true is written with a capital letter.
    EXPECT_EQ(ParseApi::ParseList<std::string>(&data, "l"), (std::vector<std::string>{"1", "True"}));
    EXPECT_TRUE(ParseApi::ParseList<int>(&data, "missing").empty());
    EXPECT_THROW(ParseApi::ParseList<int>(&data, "t"), ParseException);
    // One absent element fails the whole list, although ParseObject gives 0 for an absent int.
    EXPECT_THROW(ParseApi::ParseList<int>(&data, "gap"), ParseException);

    // ConvertList converts directly, so 2.5 rounds to 2 where ParseList would refuse the text
    // `2.5`.
    EXPECT_EQ(ParseApi::ConvertList<int>({Value(1), Value("2"), Value(2.5)}), (std::vector<int>{1, 2, 2}));
    EXPECT_THROW(ParseApi::ConvertList<int>({Value(1), Value("x")}), ParseException);
    // Directly, not through the text form: a number is no text.
    EXPECT_THROW(ParseApi::ConvertList<std::string>({Value(1)}), ParseException);

    // Both keys become 1 after conversion, and the later entry replaces the earlier one without an
    // error.
    engine::ValueMap clash{{"01", Value(1)}, {"1", Value(2)}};
    EXPECT_EQ((ParseApi::ConvertDict<int, int>(&clash)), (std::map<int, int>{{1, 2}}));
}

// A record type whose listed fields can be filled from JSON by name.
struct Reward {
    int gems = 0;
    std::string name;
    LS_RECORD(Reward, LS_FIELD(gems), LS_FIELD(name))
};

// The input must be a text holding JSON: a list value is refused even for a record. A vector can
// be read from such a text in the same way.
TEST(ParseApi, RecordsAreReadFromTheirJsonText) {
    Reward r = ParseApi::ParseObject<Reward>(Value(R"({"gems":5,"name":"box"})"));
    EXPECT_EQ(r.gems, 5);
    EXPECT_EQ(r.name, "box");
    EXPECT_THROW(ParseApi::ParseObject<Reward>(Value("not json")), ParseException);
    EXPECT_THROW(ParseApi::ParseObject<Reward>(Value::list({Value(1)})), ParseException);
    EXPECT_EQ(ParseApi::ParseObject<std::vector<int>>(Value("[1,2]")), (std::vector<int>{1, 2}));
}

// The flag `contain` keeps the second key in the result, and `fromBack` looks for its last
// occurrence. In `a[b]c]d` the first `]` would give `b`, the last one gives `b]c`. A key that does
// not occur gives an empty optional.
TEST(ParseApi, ExtractStringCutsBetweenTheKeys) {
    struct ExtractCase {
        const char* text;
        const char* first;
        const char* second;
        bool contain;
        bool fromBack;
        std::optional<std::string> expected;
    };
    const ExtractCase cases[] = {
        {"a[b]c", "[", "]", false, false, "b"},
        {"a[b]c", "[", "]", true, false, "b]"},
        {"a[b]c", "{", "]", false, false, std::nullopt},
        {"a[b]c", "[", "}", false, false, std::nullopt},
        {"a[b]c]d", "[", "]", false, true, "b]c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseApi::ExtractString(c.text, c.first, c.second, c.contain, c.fromBack), c.expected) << c.text;
    // The last `]` is at position 0 and the `[` at 2, so there is no text between them. Both keys
    // exist, so this is an Argument error and not an empty result.
    try {
        ParseApi::ExtractString("]a[b", "[", "]", false, true);
        ADD_FAILURE() << "second key before the first";
    } catch (const ParseException& e) {
        EXPECT_EQ(e.kind(), Kind::Argument);
    }
}

// The queries are checked by the compiler, so a wrong answer stops the build instead of failing at
// run time. Containers and records count as classes, strings do not; the vector types count as
// structures, while int and enumerations do not.
TEST(ParseApi, TypeQueriesAndTheTypeTable) {
    static_assert(ParseApi::IsList<std::vector<int>>());
    static_assert(!ParseApi::IsList<int>());
    static_assert(ParseApi::IsDictionary<std::map<int, int>>());
    static_assert(ParseApi::IsClass<Reward>());
    static_assert(ParseApi::IsClass<std::vector<int>>());
    static_assert(!ParseApi::IsClass<std::string>());
    static_assert(!ParseApi::IsStructure<int>());
    static_assert(!ParseApi::IsStructure<Mode>());
    static_assert(ParseApi::IsStructure<engine::Vector3>());
    static_assert(ParseApi::IsStructure<engine::Vector2>());
    static_assert(!ParseApi::IsClass<engine::Vector3>());
    const auto& table = ParseApi::TypeSwitchMap();
    EXPECT_EQ(table.size(), 7u);
    EXPECT_EQ(table.at(typeid(std::int32_t)), ParseApi::TypeEnum::Int);
    EXPECT_EQ(table.at(typeid(std::int64_t)), ParseApi::TypeEnum::Long);
    // The table has no entry for strings, so code that looks types up in it must handle them
    // before or after the lookup.
    EXPECT_EQ(table.count(typeid(std::string)), 0u);
}

}  // namespace
}  // namespace Larkspan
