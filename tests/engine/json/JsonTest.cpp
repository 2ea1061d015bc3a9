/*
 * Fixes the exact text the JSON writer produces and what the reader makes of numbers, strings,
 * objects and broken input. Most tests run a table of cases, and several write a value and parse
 * it again to see that nothing was lost. Expected failures come back as results with a message.
 * Nesting has one limit, Json::MaxDepth, shared by reader and writer, so text that the reader
 * takes can also be written again.
 */
#include "engine/json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/text/Number.h"

namespace {

using engine::Json;
using engine::Value;

TEST(LooseJson, WritesTheSaveFilesNumberForms) {
    Value v = Value::map({
        {"i", 42},
        {"neg", -7},
        {"big", std::numeric_limits<std::int64_t>::max()},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"d", 0.1},
        {"whole", 1234.0},
        {"e20", 1e20},
        {"small", 0.00001},
        {"negzero", -0.0},
        {"f", 0.1f},
        {"t", true},
        {"n", nullptr},
        {"absent", Value()},
        {"s", "a\"b\\c\n\x01\xC3\xA9/"},
        {"list", Value::list({1, "x", Value::list()})},
        {"empty", Value::map()},
    });
    // The float appears with the digits of the double it was widened to, 1234.0 loses its point,
    // and an absent value is written as null like an explicit one. The expected text leaves the
    // raw literal for the bytes C3 A9, because escapes are not processed inside one.
    EXPECT_EQ(Json::write(v).value(),
              R"({"i":42,"neg":-7,"big":9223372036854775807,"min":-9223372036854775808,"d":0.1,"whole":1234,)"
              R"("e20":1E+20,"small":1E-05,"negzero":-0,"f":0.10000000149011612,"t":true,"n":null,"absent":null,)"
              R"("s":"a\"b\\c\n\u0001)"
              "\xC3\xA9"
              R"(/","list":[1,"x",[]],"empty":{}})");
}

TEST(LooseJson, PrettyFormIndentsTwoBlanksPerLevel) {
    // The empty map shows that a container without entries stays on one line as {}, while a filled
    // one puts each entry on its own.
    Value v = Value::map({{"a", Value::list({1, 2})}, {"b", Value::map()}, {"c", "x"}});
    EXPECT_EQ(Json::write(v, true).value(), "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {},\n  \"c\": \"x\"\n}");
}

TEST(LooseJson, NumbersReadAsIntegersOrDoublesByTheirText) {
    // Plain digits give a 64-bit integer, while a point or an exponent gives a double. So does
    // "-0", since an integer has no negative zero. An integer beyond the range reads as 0 and not
    // as a double or a failure: ...807 is kept and ...808 gives 0. For doubles, 1e400 becomes
    // infinity and 1e-400 becomes 0.
    struct Case {
        const char* text;
        Value expected;
    } cases[] = {
        {"123", Value(123)},
        {"-0", Value(-0.0)},
        {"1.50", Value(1.5)},
        {"-0.5e2", Value(-50.0)},
        {"1E+20", Value(1e20)},
        {"1e5", Value(1e5)},
        {"1234", Value(1234)},
        {"9223372036854775807", Value(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
        {"9223372036854775808", Value(0)},
        {"123456789012345678901", Value(0)},
        {"1e400", Value(std::numeric_limits<double>::infinity())},
        {"1e-400", Value(0.0)},
        {"-Infinity", Value(-std::numeric_limits<double>::infinity())},
    };
    for (const auto& c : cases) {
        auto r = Json::parse(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(*r, c.expected) << c.text;
    }
    // NaN does not equal itself, so it cannot go into the table above and is tested with isnan().
    auto nan = Json::parse("[NaN]");
    ASSERT_TRUE(nan.ok());
    EXPECT_TRUE(std::isnan((*nan)[0].asDouble()));
}

TEST(LooseJson, EveryWrittenDoubleReadsBackTheSame) {
    const double values[] = {0.1, 1e20, -0.0, 1234.0, 1e-5, 5e-324, 1.7976931348623157e308, 123456789.125,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             static_cast<double>(3.4028235e38f), 2.5};
    for (double d : values) {
        auto back = Json::parse(Json::write(Value::list({d})).value());
        ASSERT_TRUE(back.ok()) << d;
        ASSERT_TRUE((*back)[0].isNumber()) << d;
        // asNumber() accepts both number kinds, which is needed because 1234.0 is written as 1234
        // and comes back as an integer.
        EXPECT_EQ((*back)[0].asNumber(), d) << d;
        // -0.0 and 0.0 compare as equal, so a lost sign would slip through the check above.
        EXPECT_EQ(std::signbit((*back)[0].asNumber()), std::signbit(d)) << d;
    }
}

// The writer's quick path for short decimals has to give exactly the engine's round-trip text, at
// the edges of its range (0.001, 1e15), for negative values and for doubles that only look short.
TEST(LooseJson, DoublesAreWrittenInTheEnginesRoundTripForm) {
    std::vector<double> values = {0.001, 0.00099999999999999, 0.0015, 1e15, 999999999999999.0, 999999999999999.9,
                                  99999999999999.98, 1e14, 123456789012345.6, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 0.5,
                                  1.5, 100, 1200, 12.345, -12.345, -0.001, 4503599627370496.5, 9007199254740993.0,
                                  0.30000000000000004, 1e-3 * 7, 5e-4, 0.012, 1e-7, 123e-5};
    // A fixed seed, so a value that fails comes up again on the next run.
    std::mt19937_64 rng(7);
    // Each round adds a decimal number with up to 18 places, a double made from random bits if it
    // is finite, and a 53-bit integer divided by a power of two up to 2^79. The first kind aims at
    // the quick path, the other two at values that need many digits.
    for (int i = 0; i < 20000; ++i) {
        const int decimals = static_cast<int>(rng() % 19);
        // The remainder is taken before the shift, so a number below 10^16 loses 0 to 49 bits.
        // This spreads the cases from long numbers down to ones of a few digits or zero.
        const double m = static_cast<double>(rng() % 10'000'000'000'000'000ull >> (rng() % 50));
        values.push_back(m / std::pow(10.0, decimals) * ((rng() & 1) ? -1 : 1));
        std::uint64_t bits = rng();
        double any;
        // Copying the bytes is the defined way to view an integer's bits as a double; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80)));
    }
    for (double d : values) {
        // ASSERT stops at the first difference instead of reporting thousands, and hexfloat prints
        // the exact value, which rounded decimal output could hide.
        ASSERT_EQ(Json::write(Value(d)).value(), engine::formatRoundTrip(d)) << std::hexfloat << d;
        auto back = Json::parse(Json::write(Value::list({d})).value());
        ASSERT_TRUE(back.ok());
        ASSERT_EQ((*back)[0].asNumber(), d) << std::hexfloat << d;
    }
}

TEST(LooseJson, StringsAndEscapesRoundTrip) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {R"("\u0041\u00e9\/")", "A\xC3\xA9/"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\b\f\n\r\t\"\\")", "\b\f\n\r\t\"\\"},
        {"\"raw\ttab\"", "raw\ttab"},
        {"\"\xE4\xB8\xAD\"", "\xE4\xB8\xAD"},
    };
    for (const auto& c : cases) {
        auto r = Json::parse(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(r->asText(), c.value) << c.text;
        auto again = Json::parse(Json::write(*r).value());
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->asText(), c.value);
    }
    // A lone surrogate survives a round trip as one code unit.
    auto lone = Json::parse(R"("\ud800x")");
    ASSERT_TRUE(lone.ok());
    auto back = Json::parse(Json::write(*lone).value());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->asText(), lone->asText());
}

TEST(LooseJson, ObjectsKeepOrderAndLastDuplicateWins) {
    auto r = Json::parse(R"( { "b" : 1 , "a" : [true, false, null] , "b" : 2 } )");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->isMap());
    // The second b replaces the value but not the position: b was seen first and stays first, now
    // with 2.
    EXPECT_EQ(r->asMap().entries()[0].first, "b");
    EXPECT_EQ((*r)["b"], Value(2));
    EXPECT_EQ((*r)["a"][2], Value::null());
    EXPECT_EQ(Json::write(*r).value(), R"({"b":2,"a":[true,false,null]})");
}

TEST(LooseJson, MalformedTextIsAFailureNotACrash) {
    // Some texts stop in the middle of a token, such as "tru" or a lone backslash, where a reader
    // that did not check for the end would run past it. Others hold a complete value with more
    // behind it, such as "{}garbage" and "[1]]", and have to fail as well.
    const char* bad[] = {
        "", "   ", "{", "[1,", "[1 2]", "{\"a\" 1}", "{\"a\":}", "{a:1}", "\"abc", "\"\\q\"", "\"\\u12\"",
        "\"\\u12G4\"", "[1,]", "{,\"a\":1}", "tru", "nul", "01x", "-", "1.", "1e", ".5", "{}garbage", "[1]]",
        "\"\\", "NaNa", "+1",
    };
    for (const char* text : bad) {
        auto r = Json::parse(text);
        EXPECT_FALSE(r.ok()) << "'" << text << "'";
        EXPECT_FALSE(r.error().empty()) << text;
    }
}

TEST(LooseJson, NestingIsBoundedAtMaxDepth) {
    // Exactly MaxDepth open brackets are still accepted, and the text with one more below is
    // refused, so the two together fix the limit.
    std::string ok(Json::MaxDepth, '[');
    ok += std::string(Json::MaxDepth, ']');
    EXPECT_TRUE(Json::parse(ok).ok());
    std::string deep(Json::MaxDepth + 1, '[');
    deep += std::string(Json::MaxDepth + 1, ']');
    auto r = Json::parse(deep);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error().find("deep"), std::string::npos);
    std::string huge(200000, '[');  // would overflow the stack of an unbounded reader
    EXPECT_FALSE(Json::parse(huge).ok());
    // What the reader takes, the writer writes; a value built deeper fails the write as a whole
    // instead of losing its deepest part.
    auto written = Json::write(*Json::parse(ok));
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, ok);
    for (Value v : {Value::list(), Value::map()}) {
        // The starting value is one level and the loop adds MaxDepth more, which is one too many.
        // Maps and lists take turns as wrappers, so both have to count towards the depth.
        for (int i = 0; i < Json::MaxDepth; ++i) v = i % 2 ? Value::list({v}) : Value::map({{"k", v}});
        EXPECT_FALSE(Json::write(v).ok());
        EXPECT_NE(Json::write(v, true).error().find("deeper"), std::string::npos);
        std::string out = "kept";
        // The 1 comes before the part that is too deep, so the writer may already have produced
        // text when it meets the limit. That text must not remain in out.
        EXPECT_FALSE(Json::writeTo(out, Value::list({1, v})));
        EXPECT_EQ(out, "kept") << "nothing of a failed write is left behind";
    }
}

TEST(LooseJson, QuoteWritesAStringLiteral) {
    EXPECT_EQ(Json::quote("say \"hi\"\n"), R"("say \"hi\"\n")");
}

}  // namespace
