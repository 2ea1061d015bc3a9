/*
 * Pins how one save behaves in memory and as JSON text. A number under key k is kept as two
 * entries, _k with the value plus a random offset and __k with the offset, and reading subtracts
 * one from the other; text is kept without an offset. Tests reseed the engine generator to replay
 * the setters' draws and so know the exact JSON, or feed handwritten JSON to the text constructor
 * to reach damaged entries. The test clock stands still unless advanced, which lets time stamps be
 * compared exactly with now().
 */
#include "framework/save/SaveData.h"

#include "engine/log/Log.h"
#include "engine/random/Random.h"
#include "engine/testing/TestApp.h"
#include "engine/text/Number.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveKeys.h"
#include "tests/framework/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using Larkspan::SaveData;

namespace {

class SaveDataTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the app is already up when the environment is
    // set.
    SaveDataTest() { Larkspan::testing::UseSaveEnvironment(false); }

    engine::testing::TestApp app;
    engine::LogCapture log;

    static std::string Stamp() { return Larkspan::SaveKeys::SAVE_DATA_LAST_UPDATE_TIME; }
};

// The next offsets the engine generator gives for a seed, drawn the way the setters draw them.
std::int64_t PositiveDraw() { return engine::Random::range(1, 9999); }
// Offsets for values close to the upper limit of their type, where adding a positive one could
// overflow: 2147483647 has room for -5 but not for 5. The bounds must match those of the setters,
// or the replayed draws differ.
std::int64_t NegativeDraw() { return engine::Random::range(-9998, 0); }

TEST_F(SaveDataTest, MasksEveryKindWithSeededOffsetsInExactJson) {
    struct Case {
        const char* name;
        std::function<void(SaveData&)> set;
        // Builds the expected text from the offset the seeded generator hands out.
        std::function<std::string()> expected;
        std::function<void(const SaveData&)> readBack;
    };
    auto intText = [](std::int64_t v) { return std::to_string(v); };
    auto dblText = [](double v) { return engine::formatRoundTrip(v); };
    const std::int32_t intMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
    const std::int64_t longMax = std::numeric_limits<std::int64_t>::max();
    const float floatMax = std::numeric_limits<float>::max();
    const double doubleMax = std::numeric_limits<double>::max();
    const auto when = *engine::DateTime::fromParts(2024, 5, 6, 7, 8, 9);
    // With an offset of 100, -42 is stored as _k 58 and __k 100, and true as 101 and 100. 0.1 plus
    // an offset near 9999 is rounded to steps of about 1.8e-12, so it can be off by half a step
    // and is compared within 1e-12. 0.25 fits exactly and is compared exactly.
    std::vector<Case> cases = {
        {"bool true", [](SaveData& s) { s.SetBool("k", true); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + intText(r + 1) + ",\"__k\":" + intText(r) + "}"; },
         [](const SaveData& s) { EXPECT_TRUE(s.GetBool("k", false)); }},
        {"bool false", [](SaveData& s) { s.SetBool("k", false); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + intText(r) + ",\"__k\":" + intText(r) + "}"; },
         [](const SaveData& s) { EXPECT_FALSE(s.GetBool("k", true)); }},
        {"int", [](SaveData& s) { s.SetInt("k", -42); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + intText(-42 + r) + ",\"__k\":" + intText(r) + "}"; },
         [](const SaveData& s) { EXPECT_EQ(s.GetInt("k", 0), -42); }},
        {"int maximum takes a negative offset", [&](SaveData& s) { s.SetInt("k", intMax); },
         [&] { auto r = NegativeDraw(); return "{\"_k\":" + intText(intMax + r) + ",\"__k\":" + intText(r) + "}"; },
         [&](const SaveData& s) { EXPECT_EQ(s.GetInt("k", 0), intMax); }},
        {"int one past the positive range", [&](SaveData& s) { s.SetInt("k", intMax - 9999); },
         [&] {
             // 2147483647 - 9999 = 2147473648 already lies past the range that gets a positive
             // offset. The cast below keeps the sum in 64 bits.
             auto r = NegativeDraw();
             return "{\"_k\":" + intText(std::int64_t(intMax) - 9999 + r) + ",\"__k\":" + intText(r) + "}";
         },
         [&](const SaveData& s) { EXPECT_EQ(s.GetInt("k", 0), intMax - 9999); }},
        {"int minimum", [&](SaveData& s) { s.SetInt("k", intMin); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + intText(std::int64_t(intMin) + r) + ",\"__k\":" + intText(r) + "}"; },
         [&](const SaveData& s) { EXPECT_EQ(s.GetInt("k", 0), intMin); }},
        {"long maximum", [&](SaveData& s) { s.SetLong("k", longMax); },
         [&] { auto r = NegativeDraw(); return "{\"_k\":" + intText(longMax + r) + ",\"__k\":" + intText(r) + "}"; },
         [&](const SaveData& s) { EXPECT_EQ(s.GetLong("k", 0), longMax); }},
        {"long", [](SaveData& s) { s.SetLong("k", 1234567890123LL); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + intText(1234567890123LL + r) + ",\"__k\":" + intText(r) + "}"; },
         [](const SaveData& s) { EXPECT_EQ(s.GetLong("k", 0), 1234567890123LL); }},
        {"float", [](SaveData& s) { s.SetFloat("k", 3.0f); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + intText(3 + r) + ",\"__k\":" + intText(r) + "}"; },
         [](const SaveData& s) { EXPECT_EQ(s.GetFloat("k", 0), 3.0f); }},
        {"float fraction", [](SaveData& s) { s.SetFloat("k", 0.25f); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + dblText(0.25 + r) + ",\"__k\":" + intText(r) + "}"; },
         [](const SaveData& s) { EXPECT_EQ(s.GetFloat("k", 0), 0.25f); }},
        {"float maximum", [&](SaveData& s) { s.SetFloat("k", floatMax); },
         [&] {
             // At about 3.4e38 neighbouring doubles lie far more than 9999 apart, so the offset
             // vanishes in the sum and the maximum reads back unchanged. The same holds for the
             // largest double.
             auto r = NegativeDraw();
             return "{\"_k\":" + dblText(double(floatMax) + r) + ",\"__k\":" + intText(r) + "}";
         },
         [&](const SaveData& s) { EXPECT_EQ(s.GetFloat("k", 0), floatMax); }},
        {"double", [](SaveData& s) { s.SetDouble("k", 0.1); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + dblText(0.1 + r) + ",\"__k\":" + intText(r) + "}"; },
         [](const SaveData& s) { EXPECT_NEAR(s.GetDouble("k", 0), 0.1, 1e-12); }},
        {"double maximum", [&](SaveData& s) { s.SetDouble("k", doubleMax); },
         [&] { auto r = NegativeDraw(); return "{\"_k\":" + dblText(doubleMax + r) + ",\"__k\":" + intText(r) + "}"; },
         [&](const SaveData& s) { EXPECT_EQ(s.GetDouble("k", 0), doubleMax); }},
        {"date-time", [&](SaveData& s) { s.SetDateTime("k", when); },
         [&] { auto r = PositiveDraw(); return "{\"_k\":" + intText(when.ticks() + r) + ",\"__k\":" + intText(r) + "}"; },
         [&](const SaveData& s) { EXPECT_EQ(s.GetDateTime("k", {}).ticks(), when.ticks()); }},
        {"text has no offset", [](SaveData& s) { s.SetString("k", "a\"b"); },
         [] { return std::string("{\"_k\":\"a\\\"b\"}"); },
         [](const SaveData& s) { EXPECT_EQ(s.GetString("k", ""), "a\"b"); }},
        {"absent text is null", [](SaveData& s) { s.SetString("k", std::optional<std::string>()); },
         [] { return std::string("{\"_k\":null}"); },
         [](const SaveData& s) { EXPECT_EQ(s.GetString("k", "d"), "d"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveData save;
        // With stamping on, the text would also hold the time stamp entry and match none of the
        // expected strings.
        save.SetEnableLastUpdateTime(false);
        engine::Random::seed(77);
        c.set(save);
        // Seeding again rewinds the generator, so the draw inside expected() gives the offset the
        // setter has just used.
        engine::Random::seed(77);
        EXPECT_EQ(save.Serialize(), c.expected());
        c.readBack(save);
        // And the same after the text has been written and read back.
        SaveData reread(std::string_view(save.Serialize()));
        ASSERT_TRUE(reread.CanDeserialize());
        c.readBack(reread);
    }
}

TEST_F(SaveDataTest, OffsetsAreDrawnAfreshForEveryWrite) {
    SaveData save;
    engine::Random::seed(5);
    save.SetInt("k", 1);
    auto first = save.RawData()->get("__k").asInt();
    save.SetInt("k", 1);
    auto second = save.RawData()->get("__k").asInt();
    // Replaying the seed has to give both offsets in order, which shows that the second write took
    // a new draw although the value was the same.
    engine::Random::seed(5);
    EXPECT_EQ(first, PositiveDraw());
    EXPECT_EQ(second, PositiveDraw());
    EXPECT_EQ(save.GetInt("k", 0), 1);
}

TEST_F(SaveDataTest, NonFiniteFloatsKeepTheSaveReadable) {
    // JSON has no number for NaN or infinity, so writing them as bare numbers would make the whole
    // text unparsable, the ordinary entry after them included. They have to come back from the
    // text as themselves.
    SaveData save;
    save.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    save.SetDouble("inf", std::numeric_limits<double>::infinity());
    save.SetDouble("ninf", -std::numeric_limits<double>::infinity());
    save.SetInt("after", 3);
    SaveData reread(std::string_view(save.Serialize()));
    ASSERT_TRUE(reread.CanDeserialize());
    EXPECT_TRUE(std::isnan(reread.GetFloat("nan", 0)));
    EXPECT_EQ(reread.GetDouble("inf", 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(reread.GetDouble("ninf", 0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(reread.GetInt("after", 0), 3);
}

TEST_F(SaveDataTest, ReadsForeignAndDamagedEntriesWithDefaultsAndLogLines) {
    struct Case {
        const char* json;
        std::function<void(const SaveData&)> check;
        const char* logLine;  // expected fragment, or nullptr for none of the save's error lines
    };
    // Numbers come back as entry minus offset, whichever numeric type is asked for. An entry or
    // offset of the wrong kind gives the caller's default and one log line naming the type and
    // key. 4294967297 is 2^32 + 1, so its low 32 bits give 1.
    std::vector<Case> cases = {
        {R"({"_a":5,"__a":3})",
         [](const SaveData& s) {
             EXPECT_EQ(s.GetInt("a", 0), 2);
             EXPECT_EQ(s.GetLong("a", 0), 2);
             EXPECT_EQ(s.GetFloat("a", 0), 2.0f);
             EXPECT_EQ(s.GetDouble("a", 0), 2.0);
             EXPECT_TRUE(s.GetBool("a", false));
             // Text has no offset to subtract, so the string getter gives the stored 5 and not 2.
             EXPECT_EQ(s.GetString("a", ""), "5");
         },
         nullptr},
        {R"({"_b":1234.5,"__b":1234})",
         [](const SaveData& s) {
             EXPECT_EQ(s.GetFloat("b", 0), 0.5f);
             EXPECT_EQ(s.GetDouble("b", 0), 0.5);
         },
         nullptr},
        {R"({"_f":10,"__f":7})", [](const SaveData& s) { EXPECT_EQ(s.GetFloat("f", 0), 3.0f); }, nullptr},
        {R"({"_s":"x"})",
         [](const SaveData& s) {
             EXPECT_EQ(s.GetString("s", ""), "x");
             EXPECT_TRUE(s.HasKey("s"));
             // There is no __s entry, so no number can be formed; the default comes back without
             // an error line.
             EXPECT_EQ(s.GetInt("s", 9), 9);
         },
         nullptr},
        {R"({"_s":null})", [](const SaveData& s) { EXPECT_EQ(s.GetString("s", "d"), "d"); },
         "SaveData> Parse string data failed! key=s,error="},
        {R"({"_a":"5","__a":3})", [](const SaveData& s) { EXPECT_EQ(s.GetInt("a", 7), 7); },
         "SaveData> Parse int data failed! key=a,error="},
        {R"({"_a":5.5,"__a":3})", [](const SaveData& s) { EXPECT_EQ(s.GetLong("a", 7), 7); },
         "SaveData> Parse long data failed! key=a,error="},
        {R"({"_a":true,"__a":3})", [](const SaveData& s) { EXPECT_TRUE(s.GetBool("a", true)); },
         "SaveData> Parse bool data failed! key=a,error="},
        {R"({"_a":[1],"__a":3})", [](const SaveData& s) { EXPECT_EQ(s.GetFloat("a", 1.5f), 1.5f); },
         "SaveData> Parse float data failed! key=a,error="},
        {R"({"_a":1,"__a":{}})", [](const SaveData& s) { EXPECT_EQ(s.GetDouble("a", 2.5), 2.5); },
         "SaveData> Parse double data failed! key=a,error="},
        // An exponent number is a double to our reader, so no masked integer is made of it.
        {R"({"_e":1E+20,"__e":0})", [](const SaveData& s) { EXPECT_EQ(s.GetLong("e", -1), -1); },
         "SaveData> Parse long data failed! key=e,error="},
        {R"({"_e":1E+20,"__e":0})", [](const SaveData& s) { EXPECT_EQ(s.GetDouble("e", -1), 1e20); }, nullptr},
        // A wrapped 64-bit difference keeps only its low 32 bits for an int.
        {R"({"_w":4294967297,"__w":0})", [](const SaveData& s) { EXPECT_EQ(s.GetInt("w", 0), 1); }, nullptr},
        // Ticks that are no date give the default, and say so rather than pass as one.
        {R"({"_d":-5,"__d":0})", [](const SaveData& s) {
             // A default of 99 ticks cannot be mistaken for a zero date or for one forced into
             // range.
             EXPECT_EQ(s.GetDateTime("d", engine::DateTime(99, engine::DateTimeKind::Utc)).ticks(), 99);
         },
         "SaveData> Get date failed! key=d,error=the stored ticks -5 are no date"},
        {R"({"_d":3155378976000000000,"__d":0})", [](const SaveData& s) {
             EXPECT_EQ(s.GetDateTime("d", engine::DateTime(99, engine::DateTimeKind::Utc)).ticks(), 99);
         },
         "SaveData> Get date failed! key=d,error=the stored ticks 3155378976000000000 are no date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        log.clear();
        SaveData save{std::string_view(c.json)};
        ASSERT_TRUE(save.CanDeserialize());
        c.check(save);
        if (c.logLine) {
            EXPECT_EQ(log.count(c.logLine), 1);
        } else {
            EXPECT_EQ(log.count("SaveData>"), 0);
        }
    }
}

TEST_F(SaveDataTest, MissingKeysWarnOnlyWithTheSwitchOn) {
    SaveData save;
    // The same save serves both rounds, so the switch has to be looked up at each read and not
    // when the save is built. The returned default is the same either way; the log is what
    // differs.
    for (bool warn : {false, true}) {
        SCOPED_TRACE(warn);
        Larkspan::GlobalContext::Environment().saveKeyNotFoundWarning = warn;
        log.clear();
        EXPECT_EQ(save.GetInt("zz", 4), 4);
        EXPECT_EQ(save.GetString("zz", "q"), "q");
        EXPECT_EQ(log.count("SaveData> Get int data failed! key=zz"), warn ? 1 : 0);
        EXPECT_EQ(log.count("SaveData> Get string data failed! key=zz"), warn ? 1 : 0);
    }
}

TEST_F(SaveDataTest, TextConstructorTellsReadableFromUnreadable) {
    struct Case {
        std::optional<std::string> text;
        bool readable;
        bool readerError;
    };
    // Absent text gives an empty, usable save, while empty text is unreadable. Valid JSON that is
    // not an object is refused without a reader error, since parsing itself succeeded. A byte
    // order mark in front of {} is enough to break parsing.
    std::vector<Case> cases = {
        {std::nullopt, true, false}, {"{}", true, false},  {"", false, true},     {"[1,2]", false, false},
        {"5", false, false},         {"null", false, false}, {"{\"_a\":", false, true}, {"\xEF\xBB\xBF{}", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        log.clear();
        SaveData save(c.text);
        EXPECT_EQ(save.CanDeserialize(), c.readable);
        EXPECT_EQ(log.count("SaveData> Save data failed! error="), c.readerError ? 1 : 0);
        if (!c.readable) {
            // An unreadable save writes null and not {}, so it cannot pass for an empty one.
            EXPECT_EQ(save.Serialize(), "null");
        }
    }
}

TEST_F(SaveDataTest, UnreadableSaveGivesDefaultsAndRefusesWrites) {
    SaveData save{std::string_view("[1]")};
    save.SetInt("a", 3);
    save.SetString("b", "x");
    // Not even clearing turns an unreadable save into a usable one, so ordinary calls cannot hide
    // that the text was damaged.
    save.DeleteAll();
    EXPECT_FALSE(save.DeleteKey("a"));
    EXPECT_FALSE(save.HasKey("a"));
    EXPECT_EQ(save.GetInt("a", 8), 8);
    EXPECT_FALSE(save.Extract("a").has_value());
    EXPECT_FALSE(save.CanDeserialize());
    EXPECT_EQ(save.Serialize(), "null");
    EXPECT_EQ(log.count("SaveData> Set data failed! key=a"), 1);
}

TEST_F(SaveDataTest, StampsEveryWriteUnlessSwitchedOff) {
    SaveData save;
    EXPECT_EQ(save.LastUpdateTime(), *engine::DateTime::fromParts(1970, 1, 1));
    save.SetInt("a", 1);
    EXPECT_EQ(save.LastUpdateTime().ticks(), engine::DateTime::now().ticks());
    // The stamp is stored as bare ticks, unlike the numbers set by key, whose entries include the
    // offset.
    EXPECT_EQ(save.RawData()->get(Stamp()).asInt(), engine::DateTime::now().ticks());

    auto before = save.LastUpdateTime();
    // Time has to move first, or a stamp taken while stamping is off would equal the old one and
    // go unnoticed.
    app.clock().advance(60);
    save.SetEnableLastUpdateTime(false);
    save.SetString("b", "x");
    save.SetLastUpdateTime(engine::DateTime::now());
    EXPECT_EQ(save.LastUpdateTime(), before);
    save.SetEnableLastUpdateTime(true);
    save.UpdateTimestamp();
    EXPECT_EQ(save.LastUpdateTime().ticks(), engine::DateTime::now().ticks());

    // Clearing removes the stamp as well and adds no new one, even though stamping is on.
    save.DeleteAll();
    EXPECT_EQ(save.Serialize(), "{}");
}

TEST_F(SaveDataTest, StampThatDoesNotReadGives1970WithErrorLine) {
    // Text, a negative count and a count too large for a date: each stamp is present but gives no
    // date.
    for (const char* json : {R"({"Larkspan_SaveData_LAST_UPDATE_TIME":"soon"})",
                             R"({"Larkspan_SaveData_LAST_UPDATE_TIME":-1})",
                             R"({"Larkspan_SaveData_LAST_UPDATE_TIME":9223372036854775807})"}) {
        SCOPED_TRACE(json);
        log.clear();
        // The braces matter: with round brackets this line would declare a function with a
        // parameter named json instead of a save.
        SaveData save{std::string_view(json)};
        EXPECT_EQ(save.LastUpdateTime(), *engine::DateTime::fromParts(1970, 1, 1));
        EXPECT_EQ(log.count("SaveData> Parse last update time failed, error = "), 1);
    }
    SaveData stamped{std::string_view(R"({"Larkspan_SaveData_LAST_UPDATE_TIME":638000000000000000})")};
    EXPECT_EQ(stamped.LastUpdateTime().ticks(), 638000000000000000);
}

// The save keeps each entry's text between writes; whatever changed the entries, a write gives the
// bytes the JSON writer gives for them. Seeded rounds of every kind of change, with keys that need
// escapes, values changed in place to one that compares equal but writes apart (0 and -0, 1 and
// 1.0), entries erased from the middle, and a list that only the writer writes.
TEST_F(SaveDataTest, WritesTheWritersBytesThroughEveryChange) {
    // Quotes, a tab and non-ASCII letters exercise the escaping of names, and ten keys are few
    // enough that later steps keep hitting existing entries.
    const std::vector<std::string> keys = {"level", "gems", "a\"quote", "tab\tkey", "\u00e9t\u00e9", "k0", "k1", "k2", "k3", "best"};
    // _z and _l match none of the keys above, so the steps that work on a key leave them alone and
    // later merges change them in place. _k1 overlaps with the key k1, and {} brings nothing in.
    const std::vector<const char*> replacements = {R"({"_z":0.0})", R"({"_z":-0.0})", R"({"_z":1})",   R"({"_z":1.0})",
                                                   R"({"_k1":"\n"})", R"({"_l":[1,{"a":2}]})", R"({"_l":3})", R"({})"};
    // The fixed seed gives the same chain of operations in each run, so the step number in a
    // failure message can be found again.
    std::mt19937 random(20261228);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    SaveData save;
    int written = 0;
    for (int step = 0; step < 3000; ++step) {
        const std::string& key = keys[pick(keys.size())];
        switch (pick(12)) {
            case 0: save.SetInt(key, static_cast<std::int32_t>(random())); break;
            case 1: save.SetLong(key, static_cast<std::int64_t>(random()) << 20); break;
            case 2: save.SetFloat(key, static_cast<float>(random() % 1000) / 8.0f); break;
            case 3: save.SetDouble(key, static_cast<double>(random()) / 3.0); break;
            case 4: save.SetBool(key, random() % 2 == 0); break;
            case 5: save.SetString(key, "v\"" + std::to_string(random() % 5) + "\u00fc"); break;
            case 6: save.SetString(key, std::optional<std::string>()); break;
            case 7: save.DeleteKey(key); break;
            case 8: (void)save.Extract(key); break;
            case 9: save.MergeReplacing(SaveData(std::string_view(replacements[pick(replacements.size())]))); break;
            // The kept texts must still match the entries after a copy and an assignment.
            case 10: save = SaveData(save); break;
            case 11:
                // Reached in about one step in 240, roughly a dozen times in the run, so the save
                // has time to grow between clearings.
                if (pick(20) == 0) save.DeleteAll();
                break;
        }
        ASSERT_TRUE(save.CanDeserialize());
        if (pick(3) == 0) continue;  // some changes pile up between writes
        // Both sides come from the same entries, but the right one is written from scratch, so a
        // stale kept text shows up as a difference.
        ASSERT_EQ(save.Serialize(), engine::Json::write(engine::Value(*save.RawData())).value()) << "step " << step;
        ++written;
    }
    // About two thirds of the 3000 steps should get as far as the comparison; the bound makes sure
    // the skip above has not emptied the test.
    EXPECT_GT(written, 1500);
}

TEST_F(SaveDataTest, ExtractMovesValueAndOffsetAndStampsTheSource) {
    SaveData source;
    source.SetInt("a", 41);
    source.SetString("t", "keep");
    // Moves past the stamps of the two sets, so the check on the source proves that Extract
    // stamped it anew.
    app.clock().advance(5);
    auto extracted = source.Extract("a");
    ASSERT_TRUE(extracted.has_value());
    EXPECT_EQ(extracted->GetInt("a", 0), 41);
    // Just _a and __a. The extracted save carries no stamp yet, though stamping is on for its
    // later writes.
    EXPECT_EQ(extracted->RawData()->size(), 2u);
    EXPECT_FALSE(extracted->RawData()->contains(Stamp()));
    EXPECT_TRUE(extracted->EnableLastUpdateTime());
    EXPECT_FALSE(source.HasKey("a"));
    EXPECT_FALSE(source.RawData()->contains("__a"));
    EXPECT_EQ(source.LastUpdateTime().ticks(), engine::DateTime::now().ticks());

    auto text = source.Extract("t");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->Serialize(), R"({"_t":"keep"})");
    EXPECT_FALSE(source.Extract("missing").has_value());
}

TEST_F(SaveDataTest, MergeAddsEntriesButNeverTheSourceStamp) {
    for (bool change : {false, true}) {
        SCOPED_TRACE(change);
        SaveData target;
        target.SetInt("a", 1);
        auto targetStamp = target.LastUpdateTime();
        // The three times differ: target at t, source at t + 10, merge at t + 20. The result must
        // be t or t + 20 depending on change; t + 10 would reveal a stamp copied from the source.
        app.clock().advance(10);
        SaveData source;
        source.SetInt("b", 2);
        source.SetString("c", "x");
        app.clock().advance(10);
        target.Merge(source, change);
        EXPECT_EQ(target.GetInt("b", 0), 2);
        EXPECT_EQ(target.GetString("c", ""), "x");
        EXPECT_EQ(target.LastUpdateTime(), change ? engine::DateTime::now() : targetStamp);
    }
}

TEST_F(SaveDataTest, MergeOfASharedKeyThrowsAfterTheEntriesBeforeIt) {
    SaveData target{std::string_view(R"({"_b":1})")};
    SaveData source{std::string_view(R"({"_a":1,"_b":2,"_c":3})")};
    // Entries go over in order: _a is added, _b is already there and throws, _c is not reached.
    // The target stays partly merged and keeps its own _b, so a caller has to rule out shared keys
    // beforehand.
    EXPECT_THROW(target.Merge(source, false), std::invalid_argument);
    EXPECT_TRUE(target.HasKey("a"));
    EXPECT_FALSE(target.HasKey("c"));
    EXPECT_EQ(target.RawData()->get("_b").asInt(), 1);
}

TEST_F(SaveDataTest, CheckEqualComparesWhatValuesReadBackNotTheirOffsets) {
    auto build = [](int a, const char* t, bool flag) {
        SaveData s;
        s.SetInt("a", a);
        s.SetString("t", t);
        s.SetBool("f", flag);
        s.SetDouble("d", 0.5);
        return s;
    };
    struct Case {
        SaveData other;
        bool equal;
        const char* debugLine;
    };
    engine::Random::seed(1);
    SaveData base = build(3, "x", true);
    std::vector<Case> cases;
    // Another seed gives the same values other offsets, so the raw entries differ while the values
    // read back agree. The clock is not advanced in between, which keeps the stamps equal.
    engine::Random::seed(2);
    cases.push_back({build(3, "x", true), true, nullptr});
    cases.push_back({build(4, "x", true), false, "[SaveDataHelper] key=a,long1=3,long2=4"});
    cases.push_back({build(3, "y", true), false, "[SaveDataHelper] Serialize1="});
    // A flag is compared as its number: true reads back as 1, false as 0.
    cases.push_back({build(3, "x", false), false, "[SaveDataHelper] key=f,long1=1,long2=0"});
    cases.push_back({SaveData(std::string_view(R"({"_a":1})")), false, "[SaveDataHelper] rawData1.Count="});
    cases.push_back({SaveData(std::string_view("[]")), false, "[SaveDataHelper] rawData1="});
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(base.CheckEqual(&c.other, true), c.equal);
        if (c.debugLine) {
            EXPECT_EQ(log.count(c.debugLine), 1) << c.debugLine;
        }
    }
    EXPECT_FALSE(base.CheckEqual(nullptr, false));
}

TEST_F(SaveDataTest, CollectionsAreStoredAsOneTextValue) {
    // B is 2 so that its position in the enum, which is 1, cannot pass for the stored value.
    enum class Mode : std::int32_t { A = 0, B = 2 };
    SaveData save;
    save.SetEnableLastUpdateTime(false);
    save.SetList<int>("l", {3, 1, 2});
    save.SetArray<std::string>("s", {"a", "b"});
    save.SetList<Mode>("m", {Mode::B, Mode::A});
    save.SetDictionary<int, float>("d", {{5, 0.5f}, {7, 2.0f}});
    save.SetDictionary<std::string, int>("e", {});
    // A collection becomes JSON text inside one string entry, hence the escaped quotes and the
    // lack of an offset. Dictionary keys turn into strings, enum members into numbers, and 2.0f is
    // written as 2.
    EXPECT_EQ(save.Serialize(),
              R"({"_l":"[3,1,2]","_s":"[\"a\",\"b\"]","_m":"[2,0]","_d":"{\"5\":0.5,\"7\":2}","_e":"{}"})");
    EXPECT_EQ(save.GetList<int>("l", {}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(save.GetArray<std::string>("s", {}), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(save.GetList<Mode>("m", {}), (std::vector<Mode>{Mode::B, Mode::A}));
    EXPECT_EQ((save.GetDictionary<int, float>("d", {})), (std::map<int, float>{{5, 0.5f}, {7, 2.0f}}));
    // A stored empty dictionary counts as a value, so the default holding x is not used.
    EXPECT_TRUE((save.GetDictionary<std::string, int>("e", {{"x", 1}})).empty());
}

TEST_F(SaveDataTest, CollectionReadsFallBackToTheirDefaults) {
    const std::vector<int> fallback{9};
    struct Case {
        const char* json;
        const char* errorLine;
    };
    // Text that is no list gives the default silently; a list with an element that does not fit
    // gives it with an error line. 99999999999 exceeds the int limit of 2147483647. The good first
    // element is dropped too, so callers do not get a partial list.
    std::vector<Case> cases = {
        {R"({"_l":"{\"a\":1}"})", nullptr},
        {R"({"_l":"not json"})", nullptr},
        {R"({"_l":"[1,\"x\"]"})", "SaveData> Get list data failed! key=l,error="},
        {R"({"_l":"[1,99999999999]"})", "SaveData> Get list data failed! key=l,error="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        log.clear();
        SaveData save{std::string_view(c.json)};
        EXPECT_EQ(save.GetList<int>("l", fallback), fallback);
        if (c.errorLine) {
            EXPECT_EQ(log.count(c.errorLine), 1);
        } else {
            EXPECT_EQ(log.count("SaveData>"), 0);
        }
    }
    // 1 and 01 are different names in JSON but the same int key. Instead of letting one of them
    // win, the read gives up the whole dictionary and returns the default.
    SaveData dup{std::string_view(R"({"_d":"{\"1\":1,\"01\":2}"})")};
    log.clear();
    EXPECT_EQ((dup.GetDictionary<int, int>("d", {{0, 0}})), (std::map<int, int>{{0, 0}}));
    EXPECT_EQ(log.count("SaveData> Get dictionary data failed! key=d,error="), 1);
}

}  // namespace
