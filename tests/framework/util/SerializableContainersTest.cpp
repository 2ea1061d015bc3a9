/*
 * Checks the array, list and dictionary wrappers, both as containers and in their JSON form.
 * Values go through JsonMapper in both directions, which runs the hooks that copy between the live
 * content and the stored fields. The dictionary is stored as two parallel arrays, so its tests
 * also cover arrays that do not match.
 */
#include "framework/util/SerializableArray.h"
#include "framework/util/SerializableDictionary.h"
#include "framework/util/SerializableList.h"

#include "engine/json/JsonMapper.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Larkspan {
namespace {

using Kind = ParseException::Kind;

TEST(SerializableArray, CapacityGivesDefaultElementsAndOperationsForwardToTheList) {
    SerializableArray<int> three(3);
    EXPECT_EQ(three.Length(), 3);
    EXPECT_EQ(three.ToArray(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(SerializableArray<int>(0).Length(), 0);
    // A negative capacity gives an empty array here, while SerializableList throws for one.
    EXPECT_EQ(SerializableArray<int>(-2).Length(), 0);

    SerializableArray<int> a(std::vector<int>{5, 1, 4, 1});
    a.Remove(9);  // absent: unchanged, nothing reported
    EXPECT_EQ(a.ToArray(), (std::vector<int>{5, 1, 4, 1}));
    EXPECT_EQ(a.IndexOf(1), 1);
    EXPECT_EQ(a.LastIndexOf(1), 3);
    EXPECT_EQ(a.FindIndex([](int v) { return v > 4; }), 0);
    // With no match, Find returns the element type's default, so for int the result looks the same
    // as a found 0.
    EXPECT_EQ(a.Find([](int v) { return v > 9; }), 0);
    EXPECT_EQ(a.RemoveAll([](int v) { return v == 1; }), 2);
    // From {5, 4}, left by the removal, the insert makes {5, 7, 4} and the sort {4, 5, 7}.
    a.Insert(1, 7);
    a.Sort();
    EXPECT_EQ(a.ToArray(), (std::vector<int>{4, 5, 7}));
    EXPECT_THROW(a[3], std::out_of_range);
    // Index 2 is valid, but two elements from there would run past the length of 3.
    EXPECT_THROW(a.RemoveRange(2, 2), std::out_of_range);

    EXPECT_EQ(engine::JsonMapper::toJson(a).value(), R"({"array":[4,5,7]})");
    auto back = engine::JsonMapper::fromJson<SerializableArray<int>>(R"({"array":[8,9]})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToArray(), (std::vector<int>{8, 9}));
}

TEST(SerializableList, TheStoredFieldFollowsTheContentOnlyThroughTheHooks) {
    auto read = engine::JsonMapper::fromJson<SerializableList<int>>(R"({"list":[3,4]})");
    ASSERT_TRUE(read);
    SerializableList<int> list = *read;
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{3, 4}));
    // The push changes the live content alone; the new element reaches the JSON because writing
    // refreshes the stored field first.
    list.push_back(5);
    EXPECT_EQ(engine::JsonMapper::toJson(list).value(), R"({"list":[3,4,5]})");
    EXPECT_FALSE(ParseApi::IsList<SerializableList<int>>());
    EXPECT_THROW(SerializableList<int>(-1), std::invalid_argument);
}

TEST(SerializableDictionary, WritesKeysAndValuesInPairsAndRebuildsOnRead) {
    SerializableDictionary<int, int> map;
    map[1] = 10;
    map[2] = 20;
    EXPECT_EQ(engine::JsonMapper::toJson(map).value(), R"({"keys":[1,2],"values":[10,20]})");
    EXPECT_EQ(engine::JsonMapper::toJson(SerializableDictionary<int, int>()).value(), R"({"keys":[],"values":[]})");

    auto back = engine::JsonMapper::fromJson<SerializableDictionary<int, int>>(R"({"keys":[1,2],"values":[10,20]})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), 2u);
    EXPECT_EQ(back->at(2), 20);

    auto times = engine::JsonMapper::fromJson<SerializableDictionary<std::string, float>>(
        R"({"keys":["3","12"],"values":[1.5,20.25]})");
    ASSERT_TRUE(times);
    EXPECT_FLOAT_EQ(times->at("12"), 20.25f);
}

TEST(SerializableDictionary, AfterReadHookRaisesOnBrokenPairsKeepingWhatCameBefore) {
    struct Case {
        const char* json;
        bool fails;
        Kind kind;
        std::map<int, int> expected;
    };
    // Pairs are added in order until one fails, so the first stays in the map. A repeated key
    // raises Argument, a key without a value raises Index, and a surplus value is ignored. The
    // kind in the last row is not looked at.
    const Case cases[] = {
        {R"({"keys":[1,1],"values":[5,6]})", true, Kind::Argument, {{1, 5}}},
        {R"({"keys":[1,2],"values":[5]})", true, Kind::Index, {{1, 5}}},
        {R"({"keys":[1],"values":[5,6]})", false, Kind::Index, {{1, 5}}},
    };
    for (const auto& c : cases) {
        // Declared outside the try block and filled by overwriting, so what was read before the
        // exception can still be compared.
        SerializableDictionary<int, int> map;
        try {
            auto ok = engine::JsonMapper::fromJsonOverwrite(c.json, map);
            EXPECT_FALSE(c.fails) << c.json;
            EXPECT_TRUE(ok);
        } catch (const ParseException& e) {
            EXPECT_TRUE(c.fails) << c.json;
            EXPECT_EQ(e.kind(), c.kind) << c.json;
        }
        EXPECT_EQ((std::map<int, int>(map.begin(), map.end())), c.expected) << c.json;
    }
}

}  // namespace
}  // namespace Larkspan
