/*
 * Pins how MiniJson turns values into exact text and text back into JsonValue trees. Most tests
 * walk a table of cases, and the failing case is named by the text streamed after the check, since
 * all rows share one assertion. Reading is exercised along two routes, Deserialize on a whole
 * string and RecursiveParser::Parse on a TextReader, and several tests demand the same tree from
 * both. Broken input shows up as a none value, or as integer 0 for an unusable number, whereas
 * writing a value that contains itself throws. Later tests register C++ types first, because the
 * writer takes their field names and rules from those descriptions.
 */
#include "mantle/Static/MiniJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mantle/Static/JsonAuthority.h"
#include "mantle/Types/TypeBuilder.h"
#include "tests/mantle/Static/JsonFixture.h"

namespace Larkspan::Mantle {
namespace {

using Testing::JsonFixture;

class MiniJsonTest : public JsonFixture {};

// One member each of string, integer, bool and null. The expected texts list the members in this
// order, so the tests using it also fail if insertion order is lost.
JsonObjectPtr Flat() {
    return MakeJsonObject({{"name", "abc"}, {"count", 3}, {"ok", true}, {"none", nullptr}});
}

// A reader that is not a string reader: the parser takes it one character at a time.
class OneByOne final : public TextReader {
public:
    // The text is moved in, so the reader owns it and a temporary argument is fine.
    explicit OneByOne(std::string t) : m_T(std::move(t)) {}
    // The cast keeps bytes from 0x80 up positive. Without it, where char is signed, byte 0xFF
    // would come out as -1 and look like the end of the text.
    int Peek() override { return m_P < m_T.size() ? static_cast<unsigned char>(m_T[m_P]) : -1; }
    // The position moves only while a byte is left, so reads at the end keep giving -1 and m_P
    // stays within the size, which the substr in ReadToEnd needs in order not to throw.
    int Read() override { return m_P < m_T.size() ? static_cast<unsigned char>(m_T[m_P++]) : -1; }
    std::string ReadToEnd() override { return m_T.substr(m_P); }
    // Just records the call, so a test can check that the parser closed its reader.
    void Close() override { closed = true; }
    bool closed = false;

private:
    std::string m_T;
    std::size_t m_P = 0;
};

TEST_F(MiniJsonTest, WritesFlatDictionaryCompactAndPrettyByteForByte) {
    EXPECT_EQ(MiniJson::Serialize(JsonValue(Flat())), R"({"name":"abc","count":3,"ok":true,"none":null})");
    EXPECT_EQ(MiniJson::Serialize(JsonValue(Flat()), true),
              "{\n  \"name\": \"abc\",\n  \"count\": 3,\n  \"ok\": true,\n  \"none\": null\n}");
    // Indentation grows by two spaces a level: the list items sit at four, and the closing bracket
    // returns to the two of its member.
    auto nested = MakeJsonObject({{"a", MakeJsonArray({1, 2})}});
    EXPECT_EQ(MiniJson::Serialize(JsonValue(nested), true), "{\n  \"a\": [\n    1,\n    2\n  ]\n}");
    // Pretty form puts one line break after the opening bracket and one before the closing bracket
    // even with nothing between them, hence the blank line. Compact form has no such gap.
    EXPECT_EQ(MiniJson::Serialize(JsonValue(MakeJsonObject({})), true), "{\n\n}");
    EXPECT_EQ(MiniJson::Serialize(JsonValue(MakeJsonArray({})), true), "[\n\n]");
    EXPECT_EQ(MiniJson::Serialize(JsonValue(MakeJsonArray({})), false), "[]");
    EXPECT_EQ(MiniJson::Serialize(JsonValue(MakeJsonArray({nullptr, "x"}))), R"([null,"x"])");
}

TEST_F(MiniJsonTest, EscapesEveryUtf16CodeUnitOutsidePrintableAscii) {
    struct Case {
        std::string text;
        std::string written;
    };
    // Input is UTF-8 and output is counted in UTF-16 units, each outside printable ASCII written
    // as four lower-case hex digits unless it has a short escape. For the surrogate pair, U+1F600
    // less 0x10000 is 0xF600; its upper ten bits, 0x3D, give d83d and its lower ten, 0x200, give
    // de00. Texts with control bytes pass an explicit length where a zero byte would otherwise end
    // the string early.
    const std::vector<Case> cases = {
        {"\t\"\\/\xC3\xA9", "\"\\t\\\"\\\\/\\u00e9\""},  // slash bare, é lower-case hex
        {"\b\f\n\r", "\"\\b\\f\\n\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {" ~", "\" ~\""},
        {"\xE2\x82\xAC", "\"\\u20ac\""},                 // euro sign, one unit
        {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},      // outside the basic plane: a surrogate pair
        {"\xED\xA0\x80", "\"\\ud800\""},                 // a lone surrogate kept from a \ud800 escape
        {"\xFF", "\"\\ufffd\""},                         // a malformed byte
        {"\"", "\"\\\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiniJson::Serialize(JsonValue(c.text)), c.written) << c.written;
    }
}

TEST_F(MiniJsonTest, WritesDoublesInReversibleForm) {
    struct Case {
        double value;
        const char* written;
    };
    // Plain notation holds from 0.0001 up to 1e14; 0.00001 and 1e15 already switch to an exponent,
    // which carries a sign and at least two digits. Digits are as few as still identify the
    // double, so 0.1 stays short while 123456789012345678.0 needs seventeen. Negative zero loses
    // its sign.
    const std::vector<Case> cases = {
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
        {-2.5e-7, "-2.5E-07"},
        {123456789012345678.0, "1.2345678901234568E+17"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiniJson::Serialize(JsonValue(c.value)), c.written) << c.written;
    }
    // A float is widened to double before it is written, so it shows the digits of the widened
    // value, as in the table above, and not 0.1.
    EXPECT_EQ(MiniJson::Serialize(0.1f), "0.10000000149011612");
}

TEST_F(MiniJsonTest, ReadsScalarsWithTheirKinds) {
    struct Case {
        std::string text;
        JsonValue expected;
    };
    // Two kinds of failure are kept apart. Text that starts like a number but does not end as one
    // gives integer 0, so 12abc and -Infinityx read as 0, while an unknown word such as nul or
    // infinity gives none. An unknown escape drops out with its letter, turning a\qb into ab.
    // Reading stops after the first value, so what follows {} is ignored.
    const std::vector<Case> cases = {
        {"123", JsonValue(int64_t(123))},
        {"1.50", JsonValue(1.5)},
        {"-0.5e2", JsonValue(-50.0)},
        {"12abc", JsonValue(int64_t(0))},
        {"12345678901234567890", JsonValue(int64_t(0))},  // beyond 64 bits
        {"-", JsonValue(int64_t(0))},
        {"NaN1", JsonValue()},
        {"Infinity", JsonValue(std::numeric_limits<double>::infinity())},
        {"-Infinity", JsonValue(-std::numeric_limits<double>::infinity())},
        {"-Infinityx", JsonValue(int64_t(0))},
        {"infinity", JsonValue()},
        {"true", JsonValue(true)},
        {"false", JsonValue(false)},
        {"null", JsonValue()},
        {"\"abc", JsonValue("abc")},  // cut off alone: what was collected
        {"\"a\\qb\"", JsonValue("ab")},
        {"\"\\u0041\"", JsonValue("A")},
        {"\"\\ud83d\\ude00\"", JsonValue("\xF0\x9F\x98\x80")},
        {"\"\\/\\b\\f\\n\\r\\t\"", JsonValue("/\b\f\n\r\t")},
        {"{}garbage", JsonValue(MakeJsonObject({}))},
        {"", JsonValue()},
        {"   ", JsonValue()},
        {"nul", JsonValue()},
        {"]", JsonValue()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiniJson::Deserialize(c.text), c.expected) << c.text;
    }
}

// Nineteen digits may or may not fit a 64-bit integer: the edges of the range read exactly, and
// one past either edge reads as 0, alone, in a list and as a member (each a path of its own).
TEST_F(MiniJsonTest, ReadsIntegersAtTheEdgesOfThe64BitRange) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Taken from numeric_limits because C++ reads -9223372036854775808 as a minus applied to a
    // literal that does not fit int64_t.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The last rows guard against wrapping and against counting digits: 18446744073709551615 would
    // become -1 if its bits were reused as signed, and leading zeros must not make a value that
    // fits look too long.
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"999999999999999999", 999999999999999999},  // eighteen digits
        {"-999999999999999999", -999999999999999999},
        {"1000000000000000000", 1000000000000000000},  // nineteen from here on
        {"9223372036854775807", kMax},
        {"-9223372036854775807", -kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"9999999999999999999", 0},
        {"-9999999999999999999", 0},
        {"18446744073709551615", 0},
        {"18446744073709551616", 0},
        {"00000000000000000000009223372036854775807", kMax},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Bare, as a list item, as a member and padded with spaces: what ends the digits differs
        // each time, be it the end of the text, a bracket, a brace or a space.
        for (const std::string& form : {text, "[" + text + "]", "{\"n\":" + text + "}", " " + text + " "}) {
            JsonValue read = MiniJson::Deserialize(form);
            // Points at the value itself or at the element inside its container. The pointer
            // borrows from read, so read has to stay alive and unchanged while it is used.
            const JsonValue* number = &read;
            if (const JsonObject* object = read.GetObject()) number = &(*object)["n"];
            if (const JsonArray* list = read.GetArray()) {
                // ASSERT leaves the test at once, so the index below is not reached on an empty
                // list.
                ASSERT_EQ(list->size(), 1u) << form;
                number = &(*list)[0];
            }
            // The kind is checked apart from the value, so an out-of-range number that came back
            // as a double would fail here.
            ASSERT_TRUE(number->IsInt()) << form;
            EXPECT_EQ(number->AsInt(), expected) << form;
            OneByOne reader(form);
            // Both routes must agree on the whole tree, including the cases that read as 0.
            EXPECT_EQ(MiniJson::RecursiveParser::Parse(reader), read) << "read one character at a time: " << form;
        }
    }
}

TEST_F(MiniJsonTest, ReadsExponentNumbersWithoutPointAsDoublesSoRoundTripsKeepThem) {
    // The writer puts 1e15 as 1E+15; reading that as the integer 0 lost the value.
    for (double v : {1e15, 1e-5, 1.5e300, -2.5e-7, 1e100}) {
        std::string text = MiniJson::Serialize(JsonValue(v));
        JsonValue back = MiniJson::Deserialize(text);
        // A text like 1E+15 has no point, so the exponent alone must make it a double.
        ASSERT_TRUE(back.IsDouble()) << text;
        EXPECT_EQ(back.AsDouble(), v) << text;
    }
    EXPECT_EQ(MiniJson::Deserialize("1e2"), JsonValue(100.0));
    // Values that need many digits or lie at the far end of the range; 5e-324 is the smallest
    // positive double. The comparison is exact, so one wrong last digit in the text fails.
    for (double v : {0.1, 1.0 / 3.0, 123.456, -1e-300, 5e-324}) {
        EXPECT_EQ(MiniJson::Deserialize(MiniJson::Serialize(JsonValue(v))).AsDouble(), v);
    }
}

TEST_F(MiniJsonTest, ReadsTheWordsItWritesForNaNAndTheInfinities) {
    // One bad float in a queue file once voided the whole array on the next read.
    const double inf = std::numeric_limits<double>::infinity();
    // The words stand before a comma inside the list, before a comma after a member, and before
    // the closing brace, so the reader has to end them correctly in each place.
    JsonValue written(MakeJsonObject(
        {{"batch", MakeJsonArray({1, std::nan(""), inf, -inf, "x"})}, {"f", std::nan("")}, {"g", -inf}}));
    const std::string text = MiniJson::Serialize(written);
    EXPECT_EQ(text, R"({"batch":[1,NaN,Infinity,-Infinity,"x"],"f":NaN,"g":-Infinity})");
    for (bool oneByOne : {false, true}) {
        SCOPED_TRACE(oneByOne);
        OneByOne reader(text);
        JsonValue back = oneByOne ? MiniJson::RecursiveParser::Parse(reader) : MiniJson::Deserialize(text);
        ASSERT_TRUE(back.IsObject());
        const JsonValue& batch = (*back.AsObject())["batch"];
        ASSERT_TRUE(batch.IsArray());
        const JsonArray& a = *batch.AsArray();
        ASSERT_EQ(a.size(), 5u);
        EXPECT_EQ(a[0], JsonValue(1));
        ASSERT_TRUE(a[1].IsDouble());
        // NaN is unequal to itself, so it is tested with isnan instead of by comparison.
        EXPECT_TRUE(std::isnan(a[1].AsDouble()));
        EXPECT_EQ(a[2], JsonValue(inf));
        EXPECT_EQ(a[3], JsonValue(-inf));
        EXPECT_EQ(a[4], JsonValue("x"));
        ASSERT_TRUE((*back.AsObject())["f"].IsDouble());
        EXPECT_TRUE(std::isnan((*back.AsObject())["f"].AsDouble()));
        EXPECT_EQ((*back.AsObject())["g"], JsonValue(-inf));
        // Writing the tree again compares the NaN entries too, since as text they are equal.
        EXPECT_EQ(MiniJson::Serialize(back), text);
    }
    // Other words still void the array that holds them.
    EXPECT_TRUE(MiniJson::Deserialize("[1,Nan]").IsNone());
    EXPECT_TRUE(MiniJson::Deserialize("[1,Infinite]").IsNone());
}

TEST_F(MiniJsonTest, AcceptsLooseCommasAndRepeatedNames) {
    struct Case {
        const char* text;
        JsonValue expected;
    };
    // A comma is a separator that may be missing or repeated: [1,,2,] has two items and no null
    // between them, and [1 2] reads the same. For a repeated name the last value wins, so a ends
    // as 2.
    const std::vector<Case> cases = {
        {R"({"a":1,"a":2})", JsonValue(MakeJsonObject({{"a", 2}}))},
        {"[1,,2,]", JsonValue(MakeJsonArray({1, 2}))},
        {R"({,"a":1})", JsonValue(MakeJsonObject({{"a", 1}}))},
        {"[,]", JsonValue(MakeJsonArray({}))},
        {"[1 2]", JsonValue(MakeJsonArray({1, 2}))},
        {" { \"k\" : [ true , null ] } ", JsonValue(MakeJsonObject({{"k", MakeJsonArray({true, nullptr})}}))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiniJson::Deserialize(c.text), c.expected) << c.text;
    }
}

TEST_F(MiniJsonTest, ReadsMalformedBytesAsReplacementCharactersSoWritingIsStable) {
    // Two names that differ only in malformed bytes are one name once decoded.
    const std::string text = "{\"\xFF{}\":1,\"\xFE\xFF{}\":2,\"ok\xC3\xA9\":\"\xC3\"}";
    JsonValue tree = MiniJson::Deserialize(text);
    ASSERT_FALSE(tree.IsNone());
    const std::string once = MiniJson::Serialize(tree, false);
    EXPECT_EQ(once, R"({"\ufffd{}":1,"\ufffd\ufffd{}":2,"ok\u00e9":"\ufffd"})");
    // The first output is pure ASCII with the replacements escaped, so reading and writing it
    // again must change nothing.
    EXPECT_EQ(MiniJson::Serialize(MiniJson::Deserialize(once), false), once);
    // FF and FE both decode to the same single U+FFFD, so the second member overwrites the first
    // and 2 remains.
    const std::string merged = "{\"\xFF\":1,\"\xFE\":2}";
    EXPECT_EQ(MiniJson::Serialize(MiniJson::Deserialize(merged), false), R"({"\ufffd":2})");
}

TEST_F(MiniJsonTest, FailsInvalidStructureToNoneWithoutPrinting) {
    // A fault deep inside voids the whole tree: the second row does not keep b. A string cut off
    // inside an object fails as well, although the same string alone yields what was collected.
    const std::vector<const char*> cases = {
        "[1,x]",
        R"({"a":[1,x],"b":2})",
        "{",
        "[1,2",
        R"({"a":"abc)",
        R"({"a" 1})",
        R"({"a":1 )",
        "[1:2]",       // a colon in an array: none, and no endless loop
        "[:]",
        R"("\u00zz")",   // a broken \u escape is a failed read, not an exception
        R"("\u00)",
    };
    for (const char* text : cases) {
        EXPECT_TRUE(MiniJson::Deserialize(text).IsNone()) << text;
    }
    // The none value is the whole report of a failure; nothing may reach the messages held by the
    // fixture's capture.
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(MiniJsonTest, BoundsNestingDepthInsteadOfExhaustingTheStack) {
    // These brackets are never closed, so none is due in any case; the point is that the call
    // returns at all instead of overflowing the stack.
    std::string deep(100000, '[');
    EXPECT_TRUE(MiniJson::Deserialize(deep).IsNone());
    std::string deepObj;
    for (int i = 0; i < 100000; ++i) deepObj += "{\"a\":";
    EXPECT_TRUE(MiniJson::Deserialize(deepObj).IsNone());

    // Both texts are properly closed, so depth alone decides: exactly MaxDepth levels read, one
    // more gives none.
    std::string ok = std::string(MiniJson::MaxDepth, '[') + std::string(MiniJson::MaxDepth, ']');
    EXPECT_TRUE(MiniJson::Deserialize(ok).IsArray());
    std::string over = std::string(MiniJson::MaxDepth + 1, '[') + std::string(MiniJson::MaxDepth + 1, ']');
    EXPECT_TRUE(MiniJson::Deserialize(over).IsNone());
}

TEST_F(MiniJsonTest, RefusesToWriteAValueThatContainsItself) {
    auto self = MakeJsonArray({1});
    // The list now holds a reference to itself, so walking it would never reach an end.
    self->push_back(JsonValue(self));
    // EXPECT and not ASSERT, so that a failure still goes on to the clear below.
    EXPECT_THROW(MiniJson::Serialize(JsonValue(self)), std::length_error);
    self->clear();  // break the cycle so the test does not leak
}

TEST_F(MiniJsonTest, ReadsFromAnyTextReaderAndClosesIt) {
    // The text after the closing brace is ignored here just as with Deserialize.
    OneByOne good(R"({"a":[1,2.5,"x\n"],"b":{}} tail)");
    EXPECT_EQ(MiniJson::RecursiveParser::Parse(good),
              JsonValue(MakeJsonObject({{"a", MakeJsonArray({1, 2.5, "x\n"})}, {"b", MakeJsonObject({})}})));
    EXPECT_TRUE(good.closed);
    // Ends where a value is due. The reader must be closed after this failure as it is after a
    // success.
    OneByOne bad(R"({"a":)");
    EXPECT_TRUE(MiniJson::RecursiveParser::Parse(bad).IsNone());
    EXPECT_TRUE(bad.closed);
}

TEST_F(MiniJsonTest, SerializeToWritesThenClosesTheWriter) {
    StringWriter w;
    MiniJson::SerializeTo(w, JsonValue(Flat()), false);
    EXPECT_EQ(w.Text(), R"({"name":"abc","count":3,"ok":true,"none":null})");
    // SerializeTo closes the writer it is given, so a caller can't append to it afterwards, yet
    // the text can still be fetched.
    EXPECT_TRUE(w.IsClosed());
}

// The gap at 1 shows that names go by value and not by position.
enum class Fruit { Apple = 0, Pear = 2 };
enum class Bits : uint8_t { None = 0, A = 1, B = 2 };

// The strings differ in the flags they are registered with below; their one-letter values show in
// the output which ones were written.
struct Inner {
    int x = 1;
    std::string hidden = "h";
    std::string shown = "s";
    std::string never = "n";
};

// The initializers are the test data, since the test writes a default Outer.
struct Outer {
    Inner inner;
    std::vector<int> list{1, 2};
    std::map<std::string, double> map{{"k", 0.5}};
    Fruit fruit = Fruit::Pear;
    engine::DateTime when{637134336000000000, engine::DateTimeKind::Utc};  // 2020-01-01
    engine::TimeSpan span{12345};
    char c = '"';
    // The largest unsigned 64-bit value; squeezed through a signed integer it would come out as
    // -1.
    uint64_t big = 18446744073709551615ull;
};

struct Pod {
    int a = 1;
    int secret = 2;
};

class Knob {  // an engine object
public:
    int turns = 3;
};

TEST_F(MiniJsonTest, WritesDescribedValuesByKind) {
    TypeBuilder<Fruit>("Fruit").Values({{"Apple", Fruit::Apple}, {"Pear", Fruit::Pear}}).Register();
    // The extra argument lets values combine: Bits(3) is 1 + 2 and is written as "A, B". Fruit
    // lacks it, so 7, which has no name, is written as the number in quotes.
    TypeBuilder<Bits>("Bits").Values({{"None", Bits::None}, {"A", Bits::A}, {"B", Bits::B}}, true).Register();
    // Private fields are left out unless FieldSerializeField is set, and FieldNonSerialized keeps
    // out even a public one. Of the four, x and shown remain.
    TypeBuilder<Inner>("Inner")
        .Serializable()
        .Field("x", &Inner::x)
        .Field("hidden", &Inner::hidden, FieldPrivate)
        .Field("shown", &Inner::shown, FieldPrivate | FieldSerializeField)
        .Field("never", &Inner::never, FieldPublic | FieldNonSerialized)
        .Register();
    TypeBuilder<Outer>("Outer")
        .Serializable()
        .Field("inner", &Outer::inner)
        .Field("list", &Outer::list)
        .Field("map", &Outer::map)
        .Field("fruit", &Outer::fruit)
        .Field("when", &Outer::when)
        .Field("span", &Outer::span)
        .Field("c", &Outer::c)
        .Field("big", &Outer::big)
        .Register();
    TypeBuilder<Pod>("Pod").ValueType().Field("a", &Pod::a).Field("secret", &Pod::secret, FieldPrivate).Register();
    TypeBuilder<Knob>("Knob").EngineObject().Field("turns", &Knob::turns).Register();

    // Members follow the order of the Field calls. The date has seven decimals, one per 100 ns
    // tick, and ends in Z for its Utc kind, while the time span is written as its bare tick count.
    EXPECT_EQ(MiniJson::Serialize(Outer{}),
              R"({"inner":{"x":1,"shown":"s"},"list":[1,2],"map":{"k":0.5},"fruit":"Pear",)"
              R"("when":"2020-01-01T00:00:00.0000000Z","span":12345,"c":"\"","big":18446744073709551615})");
    EXPECT_EQ(MiniJson::Serialize(Pod{}), R"({"a":1,"secret":2})");  // a value type: every field
    EXPECT_EQ(MiniJson::Serialize(Bits(3)), R"("A, B")");
    EXPECT_EQ(MiniJson::Serialize(Fruit(7)), R"("7")");
    // An engine object writes no members unless its type is allowed by a JsonAuthority scope.
    EXPECT_EQ(MiniJson::Serialize(Knob{}), "{}");
    {
        // The permission lasts as long as this object, which is why the inner braces matter: after
        // them Knob is back to an empty object.
        JsonAuthority::Scope allow(std::vector<const Type*>{TypeOf<Knob>()});
        EXPECT_EQ(MiniJson::Serialize(Knob{}), R"({"turns":3})");
    }
    EXPECT_EQ(MiniJson::Serialize(Knob{}), "{}");

    // Boxed inside a tree, the same rules apply.
    auto tree = MakeJsonObject({{"f", JsonValue::From(Fruit::Apple)}, {"d", JsonValue::From(engine::TimeSpan(5))}});
    EXPECT_EQ(MiniJson::Serialize(JsonValue(tree)), R"({"f":"Apple","d":5})");
}

// Gives a different text for each flag, with spacing the writer itself would not produce, so a
// lost flag or a reformatted text would both show.
struct SelfWriter : IWriteJson {
    std::string WriteJson(bool pretty) const override { return pretty ? "[ \"p\" ]" : "[\"c\"]"; }
};

TEST_F(MiniJsonTest, InsertsSelfWrittenTextUnchangedWithThePrettyFlag) {
    auto tree = MakeJsonObject({{"v", JsonValue::From(SelfWriter{})}});
    EXPECT_EQ(MiniJson::Serialize(JsonValue(tree)), R"({"v":["c"]})");
    // The inserted text keeps its own spacing; indentation applies just to the member that holds
    // it.
    EXPECT_EQ(MiniJson::Serialize(JsonValue(tree), true), "{\n  \"v\": [ \"p\" ]\n}");
}

}  // namespace
}  // namespace Larkspan::Mantle
