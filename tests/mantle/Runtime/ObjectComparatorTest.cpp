#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "engine/value/EnumNames.h"
#include "engine/value/Value.h"
#include "mantle/Runtime/Comparator.h"
#include "mantle/Runtime/HashMap.h"

using namespace Larkspan::Mantle;

namespace {

enum class Fruit : int32_t { Zebra = 0, Apple = 1 };
LS_ENUM_NAMES(Fruit, {Fruit::Zebra, "Zebra"}, {Fruit::Apple, "Apple"})

struct Plain {
    int32_t a = 0;
};

const Comparator<Object>& cmp() { return Comparator<Object>::Default; }
int sign(int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

TEST(ObjectComparator, TypeCodeIsTheRunTimeKind) {
    struct Case {
        const char* name;
        Object obj;
        int code;
    };
    const Case cases[] = {
        {"missing", Object{}, 1},
        {"bool", Object::Box(true), 3},
        {"int8", Object::Box(int8_t{1}), 5},
        {"uint8", Object::Box(uint8_t{1}), 6},
        {"int16", Object::Box(int16_t{1}), 7},
        {"uint16", Object::Box(uint16_t{1}), 8},
        {"int32", Object::Box(int32_t{1}), 9},
        {"uint32", Object::Box(uint32_t{1}), 10},
        {"int64", Object::Box(int64_t{1}), 11},
        {"uint64", Object::Box(uint64_t{1}), 12},
        {"float", Object::Box(1.0f), 13},
        {"double", Object::Box(1.0), 14},
        {"date", Object::Box(engine::DateTime(637000000000000000, engine::DateTimeKind::Utc)), 16},
        {"text", Object::Box(std::string("x")), 18},
        {"enum", Object::Box(Fruit::Apple), 9},
        {"structure", Object::Box(Plain{}), 1},
        {"loose absent", Object::Box(engine::Value()), 0},
        {"loose null", Object::Box(engine::Value(nullptr)), 2},
        {"loose bool", Object::Box(engine::Value(true)), 3},
        {"loose int", Object::Box(engine::Value(5)), 11},
        {"loose double", Object::Box(engine::Value(0.5)), 14},
        {"loose text", Object::Box(engine::Value("t")), 18},
        {"loose list", Object::Box(engine::Value::list({1, 2})), 1},
        {"scene", Object::Box(engine::Scene{3}), 1},
        {"engine object", Object::Box(engine::Handle<engine::Object>()), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<int>(cmp().GetTypeCode(c.obj)), c.code) << c.name;
}

TEST(ObjectComparator, NoneEqualityAndHashPerKind) {
    struct Case {
        const char* name;
        Object a;
        Object b;       // a distinct box
        Object other;   // a box that differs from a
        bool none;      // whether a is None
        bool equal;     // whether a equals b
        int32_t hash;   // the hash of a
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"bool", Object::Box(true), Object::Box(true), Object::Box(false), false, true, 1},
        {"int32", Object::Box(int32_t{-7}), Object::Box(int32_t{-7}), Object::Box(int64_t{-7}), false, true, -7},
        {"int64 folds halves", Object::Box(int64_t{0x100000002}), Object::Box(int64_t{0x100000002}),
         Object::Box(int64_t{2}), false, true, 3},
        {"uint16", Object::Box(uint16_t{9}), Object::Box(uint16_t{9}), Object::Box(int16_t{9}), false, true, 9},
        {"negative zero", Object::Box(-0.0f), Object::Box(0.0f), Object::Box(1.0f), false, true, 0},
        {"NaN equals NaN", Object::Box(nan), Object::Box(nan), Object::Box(1.0f), false, true, 0x7F800000},
        {"double", Object::Box(2.5), Object::Box(2.5), Object::Box(2.5f), false, true,
         static_cast<int32_t>(0x40040000u)},
        {"text", Object::Box(std::string("abc")), Object::Box(std::string("abc")), Object::Box(std::string("ABC")),
         false, true, static_cast<int32_t>(detail::HashText("abc"))},
        {"empty text is not None", Object::Box(std::string()), Object::Box(std::string()),
         Object::Box(std::string(" ")), false, true, static_cast<int32_t>(detail::HashText(""))},
        {"enum zero boxed is a value", Object::Box(Fruit::Zebra), Object::Box(Fruit::Zebra),
         Object::Box(int32_t{0}), false, true, 0},
        {"loose int matches boxed int64", Object::Box(engine::Value(4)), Object::Box(int64_t{4}),
         Object::Box(engine::Value(4.0)), false, true, 4},
        {"loose text", Object::Box(engine::Value("k")), Object::Box(std::string("k")),
         Object::Box(engine::Value("K")), false, true, static_cast<int32_t>(detail::HashText("k"))},
        {"loose null is None", Object::Box(engine::Value(nullptr)), Object::Box(engine::Value(nullptr)),
         Object::Box(engine::Value(0)), true, true, 0},
        {"loose list", Object::Box(engine::Value::list({1, "a"})), Object::Box(engine::Value::list({1, "a"})),
         Object::Box(engine::Value::list({"a", 1})), false, true,
         detail::DefaultRules<Object>::Hash(Object::Box(engine::Value::list({1, "a"})))},
        {"scene", Object::Box(engine::Scene{12}), Object::Box(engine::Scene{12}), Object::Box(engine::Scene{13}),
         false, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cmp().IsNone(c.a), c.none);
        EXPECT_EQ(detail::DefaultRules<Object>::None(c.a), c.none) << "the map's fast path agrees";
        EXPECT_EQ(cmp().Equals(c.a, c.b), c.equal);
        EXPECT_EQ(cmp().Equals(c.b, c.a), c.equal);
        EXPECT_FALSE(cmp().Equals(c.a, c.other));
        EXPECT_TRUE(cmp().Equals(c.a, c.a));
        EXPECT_FALSE(cmp().Equals(c.a, Object{}) && !c.none) << "only None equals the missing object";
        EXPECT_EQ(cmp().GetHashCode(c.a), c.hash);
        if (c.equal) {
            EXPECT_EQ(cmp().GetHashCode(c.b), c.hash) << "equal values hash alike";
        }
    }
}

TEST(ObjectComparator, MissingAndPlainStructures) {
    const Object none;
    const Object plain = Object::Box(Plain{4});
    const Object copy = Object::Box(Plain{4});
    EXPECT_TRUE(cmp().IsNone(none));
    EXPECT_TRUE(cmp().IsNone(Object::Box(engine::Value())));
    EXPECT_EQ(cmp().GetHashCode(none), 0);
    EXPECT_TRUE(cmp().Equals(none, none));
    EXPECT_FALSE(cmp().Equals(none, plain));
    EXPECT_FALSE(cmp().IsNone(plain));
    EXPECT_TRUE(cmp().Equals(plain, plain));
    EXPECT_FALSE(cmp().Equals(plain, copy)) << "a structure without its own equality is equal to itself only";
    EXPECT_EQ(cmp().Compare(none, plain), -1);
    EXPECT_EQ(cmp().Compare(plain, none), 1);
    EXPECT_EQ(cmp().Compare(none, none), 0);
    EXPECT_EQ(cmp().Compare(plain, copy), 0) << "same text form: the type name";
}

TEST(ObjectComparator, OrdersByOwnOrderingElseTextForm) {
    struct Case {
        const char* name;
        Object a;
        Object b;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"numbers numerically", Object::Box(int32_t{9}), Object::Box(int32_t{10}), -1},
        {"negative numbers", Object::Box(int64_t{-5}), Object::Box(int64_t{3}), -1},
        {"unsigned", Object::Box(uint32_t{4000000000u}), Object::Box(uint32_t{2}), 1},
        {"NaN before any number", Object::Box(nan), Object::Box(-1.0e38f), -1},
        {"NaN tied with NaN", Object::Box(nan), Object::Box(nan), 0},
        {"texts ordinal", Object::Box(std::string("B")), Object::Box(std::string("a")), -1},
        {"dates", Object::Box(engine::DateTime(637500000000000000, engine::DateTimeKind::Utc)), Object::Box(engine::DateTime(637000000000000000, engine::DateTimeKind::Utc)), 1},
        {"loose ints", Object::Box(engine::Value(2)), Object::Box(engine::Value(11)), -1},
        {"mixed kinds by text form", Object::Box(int32_t{9}), Object::Box(int64_t{10}), 1},
        {"text and number by text form", Object::Box(std::string("2")), Object::Box(int32_t{10}), 1},
        {"booleans", Object::Box(false), Object::Box(true), -1},
        {"scenes tied", Object::Box(engine::Scene{1}), Object::Box(engine::Scene{2}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(cmp().Compare(c.a, c.b)), c.expected) << c.name;
        EXPECT_EQ(sign(cmp().Compare(c.b, c.a)), -c.expected) << c.name << " reversed";
    }
}

TEST(ObjectComparator, DestroyedEngineObjectIsNone) {
    engine::testing::TestApp app;
    auto* a = engine::SceneObject::create("a");
    auto* b = engine::SceneObject::create("b");
    const Object boxA = Object::Box(engine::Handle<engine::SceneObject>(a));
    const Object boxA2 = Object::Box(engine::Handle<engine::Object>(a));
    const Object boxB = Object::Box(engine::Handle<engine::SceneObject>(b));
    EXPECT_FALSE(cmp().IsNone(boxA));
    EXPECT_TRUE(cmp().Equals(boxA, boxA2)) << "the same object through handles of different types";
    EXPECT_FALSE(cmp().Equals(boxA, boxB));
    EXPECT_EQ(cmp().GetHashCode(boxA), a->instanceId());
    EXPECT_EQ(cmp().GetHashCode(boxA2), a->instanceId());
    EXPECT_LT(cmp().Compare(boxA, boxB), 0) << "engine objects order by name";
    const int idA = a->instanceId();
    engine::Object::destroyImmediate(a);
    EXPECT_TRUE(cmp().IsNone(boxA));
    EXPECT_TRUE(cmp().Equals(boxA, Object{}));
    EXPECT_EQ(cmp().GetHashCode(boxA), idA) << "the hash outlives the object, so hashed sets still find it";
    EXPECT_FALSE(cmp().IsNone(boxB));
}

TEST(ObjectComparator, KeysAHashMapOfBoxedObjects) {
    HashMap<Object, int> map;
    map.Add(Object::Box(int32_t{1}), 10);
    map.Add(Object::Box(std::string("one")), 20);
    map.Add(Object::Box(engine::Value(1)), 30);  // a 64-bit 1: a different key from the 32-bit 1
    int got = 0;
    EXPECT_TRUE(map.Find(Object::Box(int32_t{1}), got));
    EXPECT_EQ(got, 10);
    EXPECT_TRUE(map.Find(Object::Box(int64_t{1}), got));
    EXPECT_EQ(got, 30);
    EXPECT_TRUE(map.Find(Object::Box(engine::Value("one")), got));
    EXPECT_EQ(got, 20);
    EXPECT_FALSE(map.Find(Object::Box(int16_t{1}), got));
    EXPECT_EQ(map.Count(), 3);
}

TEST(SceneComparator, HandleRules) {
    const auto& c = Comparator<engine::Scene>::Default;
    const engine::Scene none{}, a{4}, b{9};
    EXPECT_TRUE(c.IsNone(none));
    EXPECT_FALSE(c.IsNone(a));
    EXPECT_EQ(c.GetHashCode(a), 4);
    EXPECT_EQ(c.GetHashCode(none), 0);
    EXPECT_EQ(c.Compare(a, b), 0) << "any two scenes are tied";
    EXPECT_FALSE(c.Equals(a, b));
    EXPECT_TRUE(c.Equals(a, engine::Scene{4}));
    EXPECT_EQ(static_cast<int>(c.GetTypeCode(a)), 1);
    HashMap<engine::Scene, int> map;
    map.Add(a, 1);
    map.Add(b, 2);
    int got = 0;
    EXPECT_TRUE(map.Find(engine::Scene{9}, got));
    EXPECT_EQ(got, 2);
}
