#include "engine/value/Value.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/value/EnumNames.h"
#include "engine/value/Record.h"

namespace {

using engine::Value;
using engine::ValueKind;
using engine::ValueMap;

TEST(LooseValue, KindTestsAreExact) {
    struct Case {
        Value value;
        ValueKind kind;
    } cases[] = {
        {Value(), ValueKind::Absent},  {Value::null(), ValueKind::Null}, {Value(true), ValueKind::Bool},
        {Value(3), ValueKind::Int},    {Value(std::int64_t{1} << 40), ValueKind::Int},
        {Value(3.0), ValueKind::Double}, {Value(0.5f), ValueKind::Double}, {Value("x"), ValueKind::Text},
        {Value::list({1}), ValueKind::List}, {Value::map({{"a", 1}}), ValueKind::Map},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.kind(), c.kind) << engine::kindName(c.kind);
        EXPECT_EQ(c.value.isInt(), c.kind == ValueKind::Int);
        EXPECT_EQ(c.value.isDouble(), c.kind == ValueKind::Double);
        EXPECT_EQ(c.value.isNone(), c.kind == ValueKind::Absent || c.kind == ValueKind::Null);
    }
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(), Value::null());
    EXPECT_EQ(Value(0.5f).asDouble(), 0.5);
}

TEST(LooseValue, LookupsChainAndGiveAbsentWhenMissing) {
    Value v = Value::map({{"a", Value::map({{"b", Value::list({10, "x"})}})}});
    EXPECT_EQ(v["a"]["b"][0], Value(10));
    EXPECT_EQ(v["a"]["b"][1].asText(), "x");
    EXPECT_TRUE(v["a"]["b"][2].isAbsent());
    EXPECT_TRUE(v["nope"]["b"].isAbsent());
    EXPECT_TRUE(v[0].isAbsent());
    EXPECT_TRUE(Value(5)["a"].isAbsent());
    EXPECT_EQ(v["a"]["b"].size(), 2u);
}

TEST(LooseValue, CopiesAreDeep) {
    Value a = Value::map({{"list", Value::list({1, 2})}});
    Value b = a;
    b.asMap()["list"].asList().push_back(3);
    EXPECT_EQ(a["list"].size(), 2u);
    EXPECT_EQ(b["list"].size(), 3u);
    a = b;
    EXPECT_EQ(a, b);
}

TEST(LooseValueMap, KeepsInsertionOrderThroughSetEraseAndGrowth) {
    ValueMap m;
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
        keys.push_back("k" + std::to_string((i * 7) % 40));
        m.set(keys.back(), i);
    }
    m.set("k7", "replaced");  // keeps its place
    ASSERT_TRUE(m.erase("k14"));
    EXPECT_FALSE(m.erase("k14"));
    keys.erase(std::find(keys.begin(), keys.end(), "k14"));
    std::vector<std::string> seen;
    for (const auto& [k, v] : m) seen.push_back(k);
    EXPECT_EQ(seen, keys);
    EXPECT_EQ(m.get("k7").asText(), "replaced");
    EXPECT_EQ(m.get("k21"), Value(3));
    EXPECT_TRUE(m.get("k14").isAbsent());
    EXPECT_EQ(m.size(), 39u);
    m["new"] = 1;
    EXPECT_EQ(m.entries().back().first, "new");
    ValueMap copy = m;
    EXPECT_EQ(copy.get("k21"), Value(3));
    EXPECT_EQ(copy, m);
}

enum class MissionState { NotCompleted = 0, Completed = 1, Claimed = 2 };
LS_ENUM_NAMES(MissionState, {MissionState::NotCompleted, "NotCompleted"}, {MissionState::Completed, "Completed"},
              {MissionState::Claimed, "Claimed"})

struct Holder {
    enum Transition { None = 0, Fade = 1, Animaton = 2 };
};
LS_ENUM_NAMES(Holder::Transition, {Holder::None, "None"}, {Holder::Fade, "Fade"}, {Holder::Animaton, "Animaton"})

TEST(EnumNames, NamesAndValuesBothWays) {
    EXPECT_EQ(engine::enumName(MissionState::Claimed), "Claimed");
    EXPECT_EQ(engine::enumName(static_cast<MissionState>(7)), std::nullopt);
    EXPECT_EQ(engine::enumText(static_cast<MissionState>(7)), "7");
    EXPECT_EQ(engine::enumFromName<MissionState>("Completed"), MissionState::Completed);
    EXPECT_EQ(engine::enumFromName<MissionState>("completed"), std::nullopt);
    EXPECT_EQ(engine::enumFromName<MissionState>("completed", true), MissionState::Completed);
    EXPECT_EQ(engine::enumText(Holder::Animaton), "Animaton");
    EXPECT_EQ(engine::enumEntries<Holder::Transition>().size(), 3u);
}

struct Base {
    int id = 0;
    LS_RECORD(Base, LS_FIELD(id))
};
struct Derived : Base {
    std::string name;
    float secret = 0;
    int skipped = 0;
    LS_RECORD_DERIVED(Derived, Base, LS_FIELD(name),
                      LS_FIELD_MARKED(secret, engine::FieldMark::NonPublic | engine::FieldMark::SerializeField),
                      LS_FIELD_MARKED(skipped, engine::FieldMark::NonSerialized))
};

TEST(RecordFields, ListFieldsInDeclarationOrderWithMarkers) {
    std::vector<std::string> names;
    std::vector<bool> mapped;
    engine::forEachField<Derived>([&](const auto& f) {
        names.emplace_back(f.name);
        mapped.push_back(f.mapped());
    });
    EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "secret", "skipped"}));
    EXPECT_EQ(mapped, (std::vector<bool>{true, true, true, false}));
    Derived d;
    std::get<0>(Derived::lsFields()).of(d) = 5;
    EXPECT_EQ(d.id, 5);
}

}  // namespace
