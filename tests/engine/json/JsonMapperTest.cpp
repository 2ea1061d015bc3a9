/*
 * Checks the mapping between C++ records and JSON text in both directions. A record lists its
 * fields through LS_RECORD, and the marks on a field decide whether it takes part. Level covers
 * numbers, an enum, lists, an optional and the marks, while Pairs and Holder cover hooks on a
 * nested record. Since whole output strings are compared, reordering a field list changes the
 * expected text.
 */
#include "engine/json/JsonMapper.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using engine::FieldMark;
using engine::JsonMapper;

// The gap at 1 makes the number of High differ from its position, so a 2 in the output shows that
// the value itself is written.
enum class Tier { Low = 0, High = 2 };

struct Reward {
    int amount = 0;
    std::string kind;
    LS_RECORD(Reward, LS_FIELD(amount), LS_FIELD(kind))
};

struct Level {
    int number = 0;
    float bestTime = 0;
    double score = 0;
    bool done = false;
    Tier tier = Tier::Low;
    std::uint8_t stars = 0;
    std::int64_t stamp = 0;
    std::vector<Reward> rewards;
    std::vector<int> ids;
    std::optional<int> maybe;
    // All members are public in C++, so the marks alone tell the mapper what to do. NonPublic
    // keeps a field out in both directions, adding SerializeField brings it back in, and
    // NonSerialized leaves out never.
    std::string hiddenKept;
    std::string hiddenSkipped;
    int never = 0;
    LS_RECORD(Level, LS_FIELD(number), LS_FIELD(bestTime), LS_FIELD(score), LS_FIELD(done), LS_FIELD(tier),
              LS_FIELD(stars), LS_FIELD(stamp), LS_FIELD(rewards), LS_FIELD(ids), LS_FIELD(maybe),
              LS_FIELD_MARKED(hiddenKept, FieldMark::NonPublic | FieldMark::SerializeField),
              LS_FIELD_MARKED(hiddenSkipped, FieldMark::NonPublic), LS_FIELD_MARKED(never, FieldMark::NonSerialized))
};

TEST(RecordMapper, WritesMappedFieldsByNameInDeclarationOrder) {
    Level level;
    level.number = 3;
    // A float is written with the digits a float needs. Widened to a double first, it would come
    // out as 0.10000000149011612.
    level.bestTime = 0.1f;
    level.score = 0.1;
    level.done = true;
    level.tier = Tier::High;
    level.stars = 255;
    // 1099511627776 does not fit into 32 bits, so a narrower step on the way would show in the
    // text.
    level.stamp = 1LL << 40;
    level.rewards = {{5, "gem"}};
    level.ids = {1, 2};
    level.hiddenKept = "k";
    level.hiddenSkipped = "s";
    level.never = 9;
    EXPECT_EQ(JsonMapper::toJson(level).value(),
              R"({"number":3,"bestTime":0.1,"score":0.1,"done":true,"tier":2,"stars":255,"stamp":1099511627776,)"
              R"("rewards":[{"amount":5,"kind":"gem"}],"ids":[1,2],"maybe":null,"hiddenKept":"k"})");
}

TEST(RecordMapper, ReadsBackAndLeavesMissingOrMismatchedFieldsAlone) {
    Level original;
    original.number = 7;
    original.bestTime = 12.34f;
    original.rewards = {{1, "a"}, {2, "b"}};
    original.maybe = 4;
    original.hiddenKept = "kept";
    auto back = JsonMapper::fromJson<Level>(JsonMapper::toJson(original).value());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->number, 7);
    EXPECT_EQ(back->bestTime, 12.34f);
    ASSERT_EQ(back->rewards.size(), 2u);
    EXPECT_EQ(back->rewards[1].kind, "b");
    EXPECT_EQ(back->maybe, 4);
    EXPECT_EQ(back->hiddenKept, "kept");

    // One target passes through all the cases, so each expectation includes what came before: the
    // third case sets 4 and 200, and the fourth must leave them standing.
    Level target;
    target.number = 1;
    target.stars = 9;
    target.never = 5;
    target.hiddenSkipped = "mine";
    struct Case {
        const char* json;
        int number;
        std::uint8_t stars;
    } cases[] = {
        {R"({"number":"x","stars":300})", 1, 9},    // wrong kind, out of range: untouched
        {R"({"number":2.5,"stars":-1})", 1, 9},     // a fraction for an integer: untouched
        {R"({"number":4.0,"stars":200})", 4, 200},  // an integral double is taken
        {R"({"never":1,"hiddenSkipped":"x"})", 4, 200},
    };
    for (const auto& c : cases) {
        // A field that does not fit is passed over and the call still succeeds; an array at the
        // top or broken text, tried below, fails as a whole.
        ASSERT_TRUE(JsonMapper::fromJsonOverwrite(c.json, target).ok()) << c.json;
        EXPECT_EQ(target.number, c.number) << c.json;
        EXPECT_EQ(target.stars, c.stars) << c.json;
    }
    EXPECT_EQ(target.never, 5);
    EXPECT_EQ(target.hiddenSkipped, "mine");
    EXPECT_FALSE(JsonMapper::fromJson<Level>("[1,2]").ok());
    EXPECT_FALSE(JsonMapper::fromJson<Level>("{\"number\":").ok());
}

// Keeps its content in a map the mapper cannot see, mirrored into two lists around each write and read.
struct Pairs {
    std::vector<std::pair<std::string, int>> content;
    std::vector<std::string> keys;
    std::vector<int> values;
    int beforeCalls = 0;
    int afterCalls = 0;
    // Clearing first keeps the lists equal to content however often the record is written;
    // otherwise a second write would hold each pair twice.
    void OnBeforeSerialize() {
        ++beforeCalls;
        keys.clear();
        values.clear();
        for (auto& [k, v] : content) {
            keys.push_back(k);
            values.push_back(v);
        }
    }
    void OnAfterDeserialize() {
        ++afterCalls;
        content.clear();
        // Stops at the shorter list, so text with unequal lists loses the surplus entries instead
        // of reading past an end.
        for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) content.emplace_back(keys[i], values[i]);
    }
    LS_RECORD(Pairs, LS_FIELD_MARKED(keys, FieldMark::NonPublic | FieldMark::SerializeField),
              LS_FIELD_MARKED(values, FieldMark::NonPublic | FieldMark::SerializeField))
};

struct Holder {
    Pairs pairs;
    std::array<int, 2> fixed{};
    LS_RECORD(Holder, LS_FIELD(pairs), LS_FIELD(fixed))
};

TEST(RecordMapper, CallsTheHooksBeforeWritingAndAfterReading) {
    Holder h;
    h.pairs.content = {{"1", 10}, {"2", 20}};
    h.fixed = {3, 4};
    std::string json = JsonMapper::toJson(h).value();
    EXPECT_EQ(json, R"({"pairs":{"keys":["1","2"],"values":[10,20]},"fixed":[3,4]})");
    // The hook ran on h itself and not on a copy, or the count here would still be 0.
    EXPECT_EQ(h.pairs.beforeCalls, 1);
    auto back = JsonMapper::fromJson<Holder>(json);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->pairs.afterCalls, 1);
    // content is not in the JSON, so equality means that the hook rebuilt it from the two lists.
    EXPECT_EQ(back->pairs.content, h.pairs.content);
    EXPECT_EQ(back->fixed, h.fixed);
}

}  // namespace
