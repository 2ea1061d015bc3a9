/*
 * Checks the loose value type, its ordered map, the enum name tables and the record field lists
 * through their public calls alone. The value tests go from kinds and lookups to copies, then to
 * maps and trees large enough to put the key lookup and the freeing of storage under load. The map
 * tests keep a plain vector of keys beside the map and compare the two, so that order and content
 * are both held to a simple model. The last tests declare small enums and structs of their own and
 * read them back through the naming and field macros.
 */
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
    // The kind must match exactly: Value(3.0) holds a whole number yet is a Double and not an Int,
    // and isNone() covers both Absent and Null.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.kind(), c.kind) << engine::kindName(c.kind);
        EXPECT_EQ(c.value.isInt(), c.kind == ValueKind::Int);
        EXPECT_EQ(c.value.isDouble(), c.kind == ValueKind::Double);
        EXPECT_EQ(c.value.isNone(), c.kind == ValueKind::Absent || c.kind == ValueKind::Null);
    }
    // Equality takes the kind into account, so 1 and 1.0 differ, as do a missing value and an
    // explicit null.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(), Value::null());
    EXPECT_EQ(Value(0.5f).asDouble(), 0.5);
}

TEST(LooseValue, LookupsChainAndGiveAbsentWhenMissing) {
    Value v = Value::map({{"a", Value::map({{"b", Value::list({10, "x"})}})}});
    EXPECT_EQ(v["a"]["b"][0], Value(10));
    EXPECT_EQ(v["a"]["b"][1].asText(), "x");
    EXPECT_TRUE(v["a"]["b"][2].isAbsent());
    // A failed lookup gives an absent value that can itself be looked into, so a chain needs no
    // check at each step. The same holds for an index into a map and a key into a number.
    EXPECT_TRUE(v["nope"]["b"].isAbsent());
    EXPECT_TRUE(v[0].isAbsent());
    EXPECT_TRUE(Value(5)["a"].isAbsent());
    EXPECT_EQ(v["a"]["b"].size(), 2u);
}

TEST(LooseValue, CopiesAreDeep) {
    Value a = Value::map({{"list", Value::list({1, 2})}});
    Value b = a;
    // The write goes through b's own map and list. If the copy shared its storage with a, a's list
    // would grow to three as well.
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
        // 7 and 40 have no common factor, so the 40 keys are distinct but not in sorted order: k0,
        // k7, k14, k21 and so on. The value is the insertion index, hence k21 holds 3.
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
    // Indexing with a missing key adds an entry at the end, whereas get() on a missing key gives
    // Absent.
    m["new"] = 1;
    EXPECT_EQ(m.entries().back().first, "new");
    // The copy is taken after an erase and an insert, and must find keys by itself as well as list
    // them.
    ValueMap copy = m;
    EXPECT_EQ(copy.get("k21"), Value(3));
    EXPECT_EQ(copy, m);
}

// A save with a thousand keys loses most of them one by one (extract, delete): every erase has to
// leave the order of the rest and every lookup right, including for keys set after erases.
TEST(LooseValueMap, ManyErasesKeepOrderAndLookups) {
    struct Case {
        int keys;
        int step;  // erase every step-th key, in a scrambled order
    } cases[] = {{1000, 1}, {1000, 3}, {40, 2}, {13, 1}, {12, 5}};
    // The cases run from erasing every key (1000, 1) to a small map that loses only keys 0, 5 and
    // 10 (12, 5).
    for (const auto& c : cases) {
        ValueMap m;
        std::vector<std::string> order;
        for (int i = 0; i < c.keys; ++i) {
            order.push_back("save.key." + std::to_string(i));
            m.set(order.back(), i);
        }
        ASSERT_EQ(m.get("save.key.0"), Value(0)) << c.keys;  // a lookup in a large map builds its index
        std::vector<int> doomed;
        for (int i = 0; i < c.keys; i += c.step) doomed.push_back(i);
        // Swapping only reorders the list, so each doomed key is still there exactly once and its
        // erase must return true. The order is scrambled but the same on every run.
        for (std::size_t i = 0; i < doomed.size(); ++i) std::swap(doomed[i], doomed[(i * 7919) % doomed.size()]);
        for (std::size_t n = 0; n < doomed.size(); ++n) {
            const std::string key = "save.key." + std::to_string(doomed[n]);
            ASSERT_TRUE(m.erase(key)) << key;
            EXPECT_FALSE(m.contains(key)) << key;
            order.erase(std::find(order.begin(), order.end(), key));
            // Checking all survivors after each erase would be slow for 1000 keys, so it happens
            // at n = 0, 97, 194 and so on. The smaller cases are checked once, after their first
            // erase.
            if (n % 97 == 0) {
                // Lookups interleaved with the erases see every survivor at its value.
                for (const auto& k : order) ASSERT_EQ(m.get(k), Value(std::stoi(k.substr(9)))) << k;
            }
        }
        // Erasing through a view of the entry's own key is safe.
        if (!m.empty()) {
            const std::string_view own = m.entries().front().first;
            // The view points into the entry that is about to go, so the text is copied first for
            // the check after the erase.
            const std::string copy(own);
            ASSERT_TRUE(m.erase(own));
            order.erase(order.begin());
            EXPECT_FALSE(m.contains(copy));
        }
        // In the case that erased everything, this is an insert into a map that has been emptied;
        // in the others it must land behind the survivors.
        m.set("late", "after");
        order.push_back("late");
        std::vector<std::string> seen;
        for (const auto& [k, v] : m) seen.push_back(k);
        EXPECT_EQ(seen, order) << c.keys << "/" << c.step;
        EXPECT_EQ(m.size(), order.size());
        for (const auto& k : order) {
            // "late" is shorter than nine characters, and substr(9) would throw on it.
            if (k == "late") continue;
            EXPECT_EQ(m.get(k), Value(std::stoi(k.substr(9)))) << k;
        }
        EXPECT_EQ(m.get("late").asText(), "after");
        for (int d : doomed) EXPECT_TRUE(m.get("save.key." + std::to_string(d)).isAbsent()) << d;
        EXPECT_FALSE(m.erase("save.key.missing"));
    }
}

// Texts, lists and maps built and freed in numbers (as a reader does) keep their content apart.
TEST(LooseValue, ManyTreesBuiltAndFreedKeepTheirContent) {
    std::vector<Value> kept;
    for (int round = 0; round < 3; ++round) {
        std::vector<Value> trees;
        for (int i = 0; i < 5000; ++i)
            trees.push_back(Value::map({{"t", "text number " + std::to_string(i)}, {"l", Value::list({i, "x"})}}));
        // Even trees are moved out and the odd ones are freed with the vector at the end of the
        // round, so later rounds allocate while older trees live on among the freed ones.
        for (int i = 0; i < 5000; i += 2) kept.push_back(std::move(trees[i]));
    }
    ASSERT_EQ(kept.size(), 7500u);
    for (std::size_t n = 0; n < kept.size(); ++n) {
        // Each round keeps 2500 trees, numbered 0, 2, 4 and so on. For n = 2501 the remainder is
        // 1, which is tree 2 of the second round.
        const int i = static_cast<int>(n % 2500) * 2;
        EXPECT_EQ(kept[n]["t"].asText(), "text number " + std::to_string(i));
        EXPECT_EQ(kept[n]["l"][0], Value(i));
        EXPECT_EQ(kept[n]["l"][1].asText(), "x");
    }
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
    // A value outside the table has no name, but enumText() still gives its number as text.
    EXPECT_EQ(engine::enumText(static_cast<MissionState>(7)), "7");
    EXPECT_EQ(engine::enumFromName<MissionState>("Completed"), MissionState::Completed);
    // Names match by exact case unless the second argument asks to ignore it.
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
    // Marks combine with |. A non-public field is still mapped when it also carries
    // SerializeField, while NonSerialized takes a field out of the mapping but not out of the
    // list.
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
    // The base's fields come first, so index 0 of the derived list is the inherited id, and of()
    // gives access to that member in the object passed in.
    std::get<0>(Derived::lsFields()).of(d) = 5;
    EXPECT_EQ(d.id, 5);
}

}  // namespace
