/*
 * Checks how parsed JSON trees are written into registered C++ types, field by field, and how
 * single values convert on the way. Most checks go through Fill, which sets one member of a fresh
 * Holder, so that a kept starting value can be told from a converted one. The others use the
 * public reads, which differ in what a failure leaves behind: some reset the target to its
 * default, while populating and overwriting leave it as it was. Types that implement IReadJson
 * skip the field binding and take the tree themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/value/Record.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/MiniJson.h"
#include "mantle/Types/TypeBuilder.h"
#include "tests/mantle/Static/JsonFixture.h"

namespace Larkspan::Mantle {
namespace {

class MiniJsonBindingTest : public Testing::JsonFixture {};

// Registered the engine's way: fields in order with their markers.
struct Labelled {
    int count = 0;
    std::string label = "start";
    int skipped = 9;
    // The markers steer the two directions separately. label is non-public and can be read but is
    // left out when writing, while skipped takes part in neither.
    LS_RECORD(Labelled, LS_FIELD(count), LS_FIELD_MARKED(label, engine::FieldMark::NonPublic),
              LS_FIELD_MARKED(skipped, engine::FieldMark::NonSerialized))
};

// The starting value 1 lets a test tell a newly made Child from one whose number was set to 0.
struct Child {
    int n = 1;
    LS_RECORD(Child, LS_FIELD(n))
};

// Holds one field per kind of target. Starting values such as -1, 7, 'z' and "was" are chosen so
// that a field that kept its value looks different from one that was set to 0 or empty.
struct Holder {
    int i32 = -1;
    bool flag = false;
    double d = -1;
    float f = -1;
    uint8_t byte = 7;
    char c = 'z';
    std::string text = "was";
    std::vector<int> list;
    Array<int> array{5};
    std::map<std::string, int> map;
    Child child;
    engine::DateTime when;
    JsonValue any;
    LS_RECORD(Holder, LS_FIELD(i32), LS_FIELD(flag), LS_FIELD(d), LS_FIELD(f), LS_FIELD(byte), LS_FIELD(c),
              LS_FIELD(text), LS_FIELD(list), LS_FIELD(array), LS_FIELD(map), LS_FIELD(child), LS_FIELD(when),
              LS_FIELD(any))
};

// The json argument is pasted in as it stands, so text values must bring their own quotes.
// ReflectFields answers true once the member name matches, even if its value did not convert,
// which is why the tests look at the field itself.
Holder Fill(const std::string& member, const std::string& json) {
    Holder h;
    JsonValue tree = MiniJson::Deserialize("{\"" + member + "\":" + json + "}");
    EXPECT_TRUE(MiniJson::ReflectFields(TypeOf<Holder>(), *tree.AsObject(), &h)) << member << json;
    return h;
}

TEST_F(MiniJsonBindingTest, FillsPublicAndPrivateFieldsByNameAndIgnoresTheRest) {
    Labelled l;
    // The unknown member "extra" is passed over and does not make the read fail.
    EXPECT_TRUE(JsonAuthority::TryRead(R"({"count":3,"label":"x","extra":1,"skipped":1})", l));
    EXPECT_EQ(l.count, 3);
    EXPECT_EQ(l.label, "x");
    EXPECT_EQ(l.skipped, 9);  // not-serialised fields are never read

    Labelled bad;
    bad.count = 5;
    EXPECT_TRUE(JsonAuthority::TryPopulate(R"({"count":"abc"})", bad));  // the member matched
    EXPECT_EQ(bad.count, 5);
    // Without a matching member the answer is false. An array root and an empty text are refused
    // in the same way, and count stays 5 throughout.
    EXPECT_FALSE(JsonAuthority::TryPopulate(R"({"other":1})", bad));
    EXPECT_FALSE(JsonAuthority::TryPopulate("[1]", bad));
    EXPECT_EQ(bad.count, 5);
    EXPECT_FALSE(JsonAuthority::TryPopulate("", bad));

    // Written back, private fields stay out (no serialise-field marker).
    EXPECT_EQ(JsonAuthority::Write(l), R"({"count":3})");
}

TEST_F(MiniJsonBindingTest, ConvertsIntegerTargetsByValueKind) {
    struct Case {
        const char* json;
        int expected;
    };
    // Halves round to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Text may
    // have spaces around the number, and empty text counts as 0. A result of -1 means that the
    // field was left alone.
    for (const Case& c : std::vector<Case>{{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"\"12\"", 12}, {"\" -4 \"", -4},
                                           {"\"\"", 0}, {"true", 1}, {"false", 0}, {"7", 7},
                                           {"1.0e10", -1},         // out of range: the field keeps its value
                                           {"\"1.5\"", -1},        // not an integer text
                                           {"3000000000", -1},     // beyond 32 bits
                                           {"[1]", -1}, {"{}", -1},
                                           {"null", 0}}) {          // none gives the default
        EXPECT_EQ(Fill("i32", c.json).i32, c.expected) << c.json;
    }
    EXPECT_EQ(Fill("byte", "255").byte, 255);
    // Values outside 0 to 255 are refused and the 7 stays. They do not wrap, which would have
    // turned 256 into 0 and -1 into 255.
    EXPECT_EQ(Fill("byte", "256").byte, 7);
    EXPECT_EQ(Fill("byte", "-1").byte, 7);
}

TEST_F(MiniJsonBindingTest, ConvertsBooleanFloatCharAndTextTargets) {
    struct BoolCase {
        const char* json;
        bool expected;
    };
    // Text is not parsed strictly: "yes" gives true, while "false", "F", "0" and the empty text
    // give false. Numbers are true unless they are zero.
    for (const BoolCase& c : std::vector<BoolCase>{{"\"yes\"", true}, {"\"false\"", false}, {"\"0\"", false},
                                                   {"\"F\"", false}, {"\"\"", false}, {"0.0", false},
                                                   {"2", true}, {"true", true}}) {
        EXPECT_EQ(Fill("flag", c.json).flag, c.expected) << c.json;
    }
    EXPECT_DOUBLE_EQ(Fill("d", "\"2.5\"").d, 2.5);
    EXPECT_DOUBLE_EQ(Fill("d", "3").d, 3.0);
    EXPECT_DOUBLE_EQ(Fill("d", "true").d, 1.0);
    EXPECT_DOUBLE_EQ(Fill("d", "\"x\"").d, -1.0);
    EXPECT_FLOAT_EQ(Fill("f", "0.1").f, 0.1f);
    // Text gives its first character and empty text the null character. The boolean true becomes
    // the character with code 1, not the letter 't'.
    EXPECT_EQ(Fill("c", "\"ab\"").c, 'a');
    EXPECT_EQ(Fill("c", "\"\"").c, '\0');
    EXPECT_EQ(Fill("c", "true").c, '\x01');
    EXPECT_EQ(Fill("c", "2.5").c, 'z');  // a float never becomes a character

    struct TextCase {
        const char* json;
        const char* expected;
    };
    // A null replaces the starting "was" with empty text. Numbers are written in their short form,
    // which for 1e15 is the exponent form with a capital E and a sign.
    for (const TextCase& c : std::vector<TextCase>{{"null", ""}, {"true", "true"}, {"12", "12"},
                                                   {"0.1", "0.1"}, {"1e15", "1E+15"}, {"\"s\"", "s"}}) {
        EXPECT_EQ(Fill("text", c.json).text, c.expected) << c.json;
    }
}

TEST_F(MiniJsonBindingTest, BuildsContainersAndNestedRecords) {
    EXPECT_EQ(Fill("list", "[1,2,3]").list, (std::vector<int>{1, 2, 3}));
    // Elements convert by the same rules as single fields, so "2" becomes 2 and true becomes 1.
    EXPECT_EQ(Fill("list", "[1,\"2\",true]").list, (std::vector<int>{1, 2, 1}));
    EXPECT_TRUE(Fill("list", "5").list.empty());  // no constructor takes the number
    EXPECT_EQ(Fill("array", "[4,5]").array, (Array<int>{4, 5}));
    EXPECT_TRUE(Fill("array", "{}").array.empty());  // an array has no default construction: none
    EXPECT_EQ(Fill("map", R"({"a":1,"b":"2"})").map, (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(Fill("child", R"({"n":8})").child.n, 8);
    EXPECT_EQ(Fill("child", "null").child.n, 1);  // none: a new default instance
    // A JsonValue field takes the parsed tree as it is, without conversion. A whole number arrives
    // there as a 64-bit integer.
    EXPECT_EQ(Fill("any", "[1,{}]").any, MiniJson::Deserialize("[1,{}]"));
    EXPECT_EQ(Fill("any", "7").any, JsonValue(int64_t(7)));
}

TEST_F(MiniJsonBindingTest, ReadsDatesFromEverySupportedForm) {
    EXPECT_EQ(Fill("when", "0.0").when, DateTimes::Epoch);
    // A number with a fraction part counts seconds from the epoch, so 10.0 adds ten times
    // TicksPerSecond. A whole number is instead read as the binary form of a date, as checked
    // further down, so "10" and "10.0" would not mean the same.
    EXPECT_EQ(Fill("when", "10.0").when.ticks(), DateTimes::Epoch.ticks() + 10 * DateTimes::TicksPerSecond);
    engine::DateTime noon(637134768000000000, engine::DateTimeKind::Utc);  // 2020-01-01 12:00 UTC
    std::string written = MiniJson::Serialize(noon);
    EXPECT_EQ(written, "\"2020-01-01T12:00:00.0000000Z\"");
    // Converting back to universal time keeps the check independent of the time zone of the
    // machine that runs it.
    EXPECT_EQ(Fill("when", written).when.toUniversalTime(), noon);  // parsed as local: the same instant
    EXPECT_EQ(Fill("when", std::to_string(noon.toBinary())).when, noon);
    // The default date is also the field's starting value, so this check shows that no date was
    // made up from the text.
    EXPECT_EQ(Fill("when", "\"not a date\"").when, engine::DateTime());
}

TEST_F(MiniJsonBindingTest, TryDeserializeAnswersWhetherATWasProduced) {
    JsonValue any;
    EXPECT_TRUE(MiniJson::TryDeserialize("null", any));  // an empty parse counts only for object
    EXPECT_TRUE(any.IsNone());
    Labelled l;
    l.count = 4;
    // For a record, null does not count as a value: the answer is false and count falls from 4 to
    // 0. Code that needs its old value after a failure should use the overwrite form tested below.
    EXPECT_FALSE(MiniJson::TryDeserialize("null", l));
    EXPECT_EQ(l.count, 0);  // T's default
    EXPECT_FALSE(MiniJson::TryDeserialize("", l));

    std::vector<int> list;
    // Lists, maps, dictionary pointers and plain text can be the root of a read, without a record
    // around them.
    EXPECT_TRUE(MiniJson::TryDeserialize("[1,2]", list));
    EXPECT_EQ(list, (std::vector<int>{1, 2}));
    std::map<std::string, JsonValue> dict;
    EXPECT_TRUE(MiniJson::TryDeserialize(R"({"a":1,"b":[2]})", dict));
    EXPECT_EQ(dict.size(), 2u);
    JsonObjectPtr obj;
    EXPECT_TRUE(MiniJson::TryDeserialize(R"({"a":1})", obj));
    EXPECT_EQ((*obj)["a"], JsonValue(1));
    std::string text;
    EXPECT_TRUE(MiniJson::TryDeserialize("\"hi\"", text));
    EXPECT_EQ(text, "hi");

    // The untyped read hands back a boxed record, or the tree for a type it cannot make.
    JsonValue boxed = JsonAuthority::Read(R"({"count":2})", TypeOf<Labelled>());
    ASSERT_TRUE(boxed.IsBoxed());
    EXPECT_EQ(boxed.AsBoxed().as<Labelled>()->count, 2);
    // Without a target type there is nothing to bind to, and the parsed tree comes back.
    EXPECT_TRUE(JsonAuthority::Read("[1]", nullptr).IsArray());
}

TEST_F(MiniJsonBindingTest, OverwriteFillsTheCallersValueInPlace) {
    struct Point {
        int x = 1, y = 2;
    };
    TypeBuilder<Point>("Point").ValueType().Field("x", &Point::x).Field("y", &Point::y).Register();
    Point p;
    // The members missing from the text keep the caller's values, so x stays 1 while y becomes 5.
    EXPECT_TRUE(MiniJson::TryDeserializeOverwrite(R"({"y":5})", p));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 5);
    // An array cannot fill a record. The call fails before it changes the point, and y is still 5.
    EXPECT_FALSE(MiniJson::TryDeserializeOverwrite("[1]", p));
    EXPECT_EQ(p.y, 5);
}

struct SelfReader : IReadJson {
    std::string seen;
    bool ReadJson(const JsonValue& json) override {
        // The tree is recorded before its kind is checked, so refused input can be seen as well.
        // The returned bool becomes the answer of the whole read.
        seen = MiniJson::Serialize(json);
        return json.IsObject();
    }
};

TEST_F(MiniJsonBindingTest, SelfReadingTypesTakeOver) {
    SelfReader r;
    EXPECT_TRUE(JsonAuthority::TryRead(R"({"k":[1]})", r));
    EXPECT_EQ(r.seen, R"({"k":[1]})");
    EXPECT_FALSE(JsonAuthority::TryRead("3", r));
    // The object keeps what its own reader stored, even though the read failed. It is not reset to
    // a default as the record above was.
    EXPECT_EQ(r.seen, "3");
}

}  // namespace
}  // namespace Larkspan::Mantle
