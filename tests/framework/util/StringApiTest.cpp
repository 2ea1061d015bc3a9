/*
 * Checks the StringApi functions that turn separated text into lists and vectors and those that
 * join values back into text. Splitting cuts the text first and then converts the pieces, so
 * failures arrive as a ParseException whose kind tells a bad piece from a missing one. Joining
 * writes numbers and flags in a fixed text form and adds no quotes or escapes. Tables of inputs
 * and wanted results drive most of the tests.
 */
#include "framework/util/StringApi.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using Kind = ParseException::Kind;

TEST(StringApi, SplitToListTrimsTheWholeTextAndConvertsEveryPiece) {
    struct IntCase {
        const char* text;
        char separator;
        int options;
        std::vector<int> expected;
    };
    // In the first row trimming leaves \"1, 2\", whose second piece still has its leading space;
    // the integer conversion accepts it. String pieces, checked further down, keep that space.
    const IntCase cases[] = {
        {" 1, 2 ", ',', StringApi::KEEP_EMPTY, {1, 2}},
        {"1,,2", ',', StringApi::REMOVE_EMPTY, {1, 2}},
        {"2024-07-15", '-', StringApi::KEEP_EMPTY, {2024, 7, 15}},
        {"1.2.3", '.', StringApi::KEEP_EMPTY, {1, 2, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(StringApi::SplitToList<int>(c.text, c.separator, c.options), c.expected) << c.text;

    EXPECT_EQ(StringApi::SplitToList<std::string>("a, b", ','), (std::vector<std::string>{"a", " b"}));
    // Splitting empty text gives one empty piece, not none, unless empty pieces are removed.
    EXPECT_EQ(StringApi::SplitToList<std::string>("", ','), (std::vector<std::string>{""}));
    EXPECT_TRUE(StringApi::SplitToList<std::string>("", ',', StringApi::REMOVE_EMPTY).empty());
    EXPECT_EQ(StringApi::SplitToArray<float>("1.5-2", '-'), (std::vector<float>{1.5f, 2.0f}));
}

TEST(StringApi, APieceThatDoesNotConvertEndsTheSplitWithItsFailure) {
    struct FailCase {
        const char* text;
        Kind kind;
    };
    // No options are passed, so empty pieces are kept and the gap in \"1,,2\" fails to convert
    // instead of being skipped. The last number is well formed but too large for an int, hence a
    // kind of its own.
    const FailCase cases[] = {{"1,,2", Kind::Format}, {"1,x", Kind::Format}, {"1,99999999999", Kind::Overflow}};
    for (const auto& c : cases) {
        try {
            StringApi::SplitToList<int>(c.text, ',');
            // Reached only when the split did not throw; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << c.text << " should fail";
        } catch (const ParseException& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.text;
        }
    }
}

TEST(StringApi, VectorsTakeTheFirstThreePieces) {
    EXPECT_EQ(StringApi::SplitToVector3("1,2,3,4", ','), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(StringApi::SplitToVector3("1.5, -2, 0.25", ','), (engine::Vector3{1.5f, -2, 0.25f}));
    try {
        // Both pieces convert, so the failure comes from the absent third one and is reported as
        // Index.
        StringApi::SplitToVector3("3,4", ',');
        ADD_FAILURE() << "too few pieces";
    } catch (const ParseException& e) {
        EXPECT_EQ(e.kind(), Kind::Index);
    }
    EXPECT_EQ(StringApi::SerializeVector3({0.1f, 2, -3.5f}, ";", "(", ")"), "(0.1;2;-3.5)");
}

TEST(StringApi, TwoComponentVectorsSplitFromAndJoinToSeparatedText) {
    struct SplitCase {
        const char* text;
        char separator;
        engine::Vector2 expected;
    };
    const SplitCase splits[] = {
        {"1.5,2", ',', {1.5f, 2}},
        {" -0.25 ; 8 ", ';', {-0.25f, 8}},
        {"1,2,3", ',', {1, 2}},
        {"1e-5|3", '|', {1e-5f, 3}},
    };
    for (const auto& c : splits) EXPECT_EQ(StringApi::SplitToVector2(c.text, c.separator), c.expected) << c.text;

    struct FailCase {
        const char* text;
        Kind kind;
    };
    // \"3\" converts its first piece and then lacks a second, giving Index. Empty text gives
    // Format instead, because it still yields one empty piece and that fails to convert first.
    const FailCase failures[] = {{"3", Kind::Index}, {"", Kind::Format}, {"1,", Kind::Format}, {"x,1", Kind::Format}};
    for (const auto& c : failures) {
        try {
            StringApi::SplitToVector2(c.text, ',');
            ADD_FAILURE() << "'" << c.text << "' should fail";
        } catch (const ParseException& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.text;
        }
    }

    struct JoinCase {
        engine::Vector2 vector;
        const char* separator;
        const char* start;
        const char* end;
        const char* expected;
    };
    // Floats are written with up to seven significant digits here, so a third becomes 0.3333333,
    // and small values use an exponent of at least two digits, as in 1E-05.
    const JoinCase joins[] = {
        {{1.5f, 2}, ",", "", "", "1.5,2"},
        {{0.1f, -3.5f}, "; ", "(", ")", "(0.1; -3.5)"},
        {{1.0f / 3.0f, 1e-5f}, "x", "", "", "0.3333333x1E-05"},
    };
    for (const auto& c : joins)
        EXPECT_EQ(StringApi::SerializeVector2(c.vector, c.separator, c.start, c.end), c.expected);
    // Both components have an exact short decimal form, so the round trip can be compared for
    // equality.
    auto back = StringApi::SplitToVector2(StringApi::SerializeVector2({12.25f, -7}, ","), ',');
    EXPECT_EQ(back, (engine::Vector2{12.25f, -7}));
}

TEST(StringApi, SerializersJoinTextFormsWithoutQuoting) {
    EXPECT_EQ(StringApi::SerializeList(std::vector<int>{1, 2, 3}, ",", "[", "]"), "[1,2,3]");
    EXPECT_EQ(StringApi::SerializeList(std::vector<int>{}, ",", "[", "]"), "[]");
    EXPECT_EQ(StringApi::SerializeList(std::vector<int>{1, 2, 3}, ","), "1,2,3");
    // The comma inside the first element is not marked in any way, so splitting this result would
    // give three pieces, not the original two.
    EXPECT_EQ(StringApi::SerializeArray(std::vector<std::string>{"a,b", "c"}, ","), "a,b,c");
    EXPECT_EQ(StringApi::SerializeList(std::vector<bool>{true, false}, "|"), "True|False");
    EXPECT_EQ(StringApi::SerializeList(std::vector<double>{0.1, 1e-5, 1e15}, " "), "0.1 1E-05 1E+15");
    EXPECT_EQ(StringApi::SerializeList(std::vector<float>{0.1f}, " "), "0.1");

    std::map<std::string, int> dict{{"a", 1}, {"b", 2}};
    // The pairs get braces of their own, separate from the start and end texts passed in, which
    // wrap the whole.
    EXPECT_EQ(StringApi::SerializeDictionary(dict, ",", "{", "}"), "{{a:1},{b:2}}");
    EXPECT_EQ(StringApi::SerializeDictionary(std::map<std::string, int>{}, ",", "{", "}"), "{}");
    // An empty value contributes no text, but its key and colon are still written.
    std::map<std::string, engine::Value> withAbsent{{"key", engine::Value()}};
    EXPECT_EQ(StringApi::SerializeDictionary(withAbsent, ",", "{", "}"), "{{key:}}");
}

TEST(StringApi, FormatWithSeparatorCountsGroupsFromTheLeft) {
    struct Case {
        const char* text;
        int delta;
        const char* separator;
        const char* expected;
    };
    // Counting from the left puts the short group last: \"1234\" becomes \"123,4\", not \"1,234\".
    // A length that is a multiple of the group size gets no trailing separator.
    const Case cases[] = {
        {"123", 3, ",", "123"},
        {"1234", 3, ",", "123,4"},
        {"abcdefg", 3, ",", "abc,def,g"},
        {"abcdef", 2, "--", "ab--cd--ef"},
        {"", 3, ",", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StringApi::FormatWithSeparator(c.text, c.delta, c.separator), c.expected) << c.text;
}

}  // namespace
}  // namespace Larkspan
