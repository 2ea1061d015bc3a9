/*
 * Checks the list helpers on small literal inputs: access and removal at both ends, binary search,
 * random picks and lookups that convert the stored value. The main concern is the edges, such as
 * null or empty containers, requests for more items than exist and values that will not convert.
 * The random checks reseed the engine's shared generator, so they depend on the order of the
 * draws.
 */
#include "mantle/Static/Lists.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/random/Random.h"

using Larkspan::Mantle::Lists;

TEST(Lists, EndsAndEmptiness) {
    const std::vector<int>* none = nullptr;
    std::vector<int> empty;
    // A null list counts as empty, so callers need no separate null check.
    EXPECT_TRUE(Lists::IsEmpty(none));
    EXPECT_TRUE(Lists::IsEmpty(&empty));
    // Front and Back take a fallback for an empty list. PopBack has none and throws
    // std::out_of_range instead, as the last check shows.
    EXPECT_EQ(Lists::Front(empty, 7), 7);
    EXPECT_EQ(Lists::Back(empty, 8), 8);
    std::vector<int> list = {1, 2, 3};
    EXPECT_EQ(Lists::Front(list, 0), 1);
    EXPECT_EQ(Lists::Back(list, 0), 3);
    Lists::PushFront(list, 0);
    Lists::PushBack(list, 4);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Lists::PopFront(list), 0);
    EXPECT_EQ(Lists::PopBack(list), 4);
    EXPECT_THROW(Lists::PopBack(empty), std::out_of_range);
}

TEST(Lists, PopBackWithACountFillsFromTheEnd) {
    std::vector<std::string> list = {"a", "b", "c"};
    // Five items are asked of a list of three. They come in popping order, last first, and the two
    // missing places hold default-constructed strings.
    auto out = Lists::PopBack(list, 5);
    EXPECT_EQ(out, (std::vector<std::string>{"c", "b", "a", "", ""}));
    EXPECT_TRUE(list.empty());
    std::vector<int> some = {1, 2, 3};
    EXPECT_EQ(Lists::PopBack(some, 2), (std::vector<int>{3, 2}));
    EXPECT_EQ(some, (std::vector<int>{1}));
    EXPECT_TRUE(Lists::PopBack(some, 0).empty());
}

TEST(Lists, BinarySearchGivesIndexOrInsertionComplement) {
    struct Case {
        int value, expected;
    };
    const std::vector<int> sorted = {1, 3, 5};
    // A missing value gives the bitwise complement of the index where it would be inserted. For 4
    // that index is 2 and ~2 is -3; for 6 it is 3 and ~3 is -4. A negative result therefore means
    // not found, even for an insertion at 0, which gives -1.
    const Case cases[] = {{4, -3}, {0, -1}, {6, -4}, {3, 1}, {1, 0}, {5, 2}};
    for (const Case& c : cases) EXPECT_EQ(Lists::BinarySearch(sorted, c.value), c.expected) << c.value;
    EXPECT_EQ(Lists::BinarySearch(std::vector<int>{}, 1), -1);
    // These texts are in order under a comparison by character code, where 'Z' (90) comes before
    // 'a' (97). A search that ignored case would expect the reverse order.
    const std::vector<std::string> texts = {"Z", "a"};
    EXPECT_EQ(Lists::BinarySearch(texts, std::string("a")), 1) << "ordinal: Z before a";
    EXPECT_EQ(Lists::BinarySearch(texts, std::string("b")), -3);
    const std::vector<int> desc = {9, 5, 1};
    // The comparer must agree with the order of the list. Here b - a is negative when a is the
    // larger, which puts 9 before 5.
    EXPECT_EQ(Lists::BinarySearch(desc, 5, [](int a, int b) { return b - a; }), 1);
}

TEST(Lists, RandomPicksAndShuffles) {
    const std::vector<int> one = {42};
    engine::Random::seed(11);
    EXPECT_EQ(Lists::RandomItem(one), 42);
    const uint32_t next = engine::Random::nextUInt();
    // Seeding again with 11 and drawing without a pick must give the same number as the draw after
    // the pick. A helper that used up a draw for one item would shift later random results.
    engine::Random::seed(11);
    EXPECT_EQ(engine::Random::nextUInt(), next) << "a one-item pick draws nothing";

    std::vector<int> list = {1, 2, 3, 4, 5, 6, 7, 8};
    auto shuffled = Lists::Shuffled(list);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "the source is unchanged";
    // Sorting removes the random order, so the comparison proves that no item was lost or doubled,
    // whatever order the shuffle gave.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, list);
    for (int i = 0; i < 200; ++i) {
        const int v = Lists::RandomItem(list);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 8);
    }
    std::vector<int> empty;
    Lists::Shuffle(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(Lists, FindConvertsLooseValues) {
    std::map<std::string, engine::Value> dict = {{"int", engine::Value(7)},
                                                 {"num", engine::Value(12)},
                                                 {"text", engine::Value("12")},
                                                 {"word", engine::Value("abc")},
                                                 {"null", engine::Value::null()},
                                                 {"flag", engine::Value(true)}};
    int64_t l = -1;
    EXPECT_TRUE(Lists::Find(&dict, std::string("int"), l));
    EXPECT_EQ(l, 7);
    std::string s;
    EXPECT_TRUE(Lists::Find(&dict, std::string("num"), s));
    EXPECT_EQ(s, "12");
    int32_t i = -1;
    EXPECT_TRUE(Lists::Find(&dict, std::string("text"), i));
    EXPECT_EQ(i, 12);
    // The key exists but its text does not convert. The call fails and resets i from 12 to 0.
    EXPECT_FALSE(Lists::Find(&dict, std::string("word"), i)) << "text that is no number";
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(Lists::Find(&dict, std::string("null"), s)) << "a missing value";
    EXPECT_FALSE(Lists::Find(&dict, std::string("absent"), s));
    bool b = false;
    EXPECT_TRUE(Lists::Find(&dict, std::string("flag"), b));
    EXPECT_TRUE(b);
    const std::map<std::string, engine::Value>* none = nullptr;
    // A null dictionary is treated like one without the key.
    EXPECT_FALSE(Lists::Find(none, std::string("int"), l));
    // The lookup also works for an unordered map whose values are plain strings and need no
    // conversion.
    std::unordered_map<int, std::string> plain = {{1, "x"}};
    std::string got;
    EXPECT_TRUE(Lists::Find(&plain, 1, got));
    EXPECT_EQ(got, "x");
}
