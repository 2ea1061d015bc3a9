#include "mantle/Runtime/SerialSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Larkspan::Mantle;

namespace {
std::vector<int32_t> sorted(std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}
}  // namespace

TEST(SerialSet, AddReportsNewItemsWhateverTheFlag) {
    Int32Set set;
    EXPECT_FALSE(set.IsDirty());
    EXPECT_TRUE(set.Add(1));
    EXPECT_FALSE(set.Add(1));
    set.OnBeforeSerialize();
    EXPECT_FALSE(set.Add(1));
    EXPECT_FALSE(set.IsDirty()) << "a repeat changes nothing";
}

TEST(SerialSet, StoredArrayFollowsTheLiveSetOnlyWhenDirty) {
    Int32Set set{1, 2};
    set.OnBeforeSerialize();
    EXPECT_EQ(sorted(set.StoredItems()), (std::vector<int32_t>{1, 2}));
    set.Remove(1);
    set.OnBeforeSerialize();
    EXPECT_EQ(set.StoredItems(), (std::vector<int32_t>{2}));
    set.OnAfterDeserialize();
    EXPECT_EQ(set.Count(), 1);
    EXPECT_TRUE(set.Contains(2));

    Int32Set clean;
    clean.StoredItems() = {5};
    clean.OnAfterDeserialize();
    clean.Clear();
    clean.OnBeforeSerialize();
    EXPECT_TRUE(clean.StoredItems().empty()) << "clearing a clean set then serialising stores an empty array";
}

TEST(SerialSet, RepeatsCollapseOnReadAndStayUntilRewritten) {
    Int32Set set;
    set.StoredItems() = {3, 3, 4};
    set.OnAfterDeserialize();
    EXPECT_EQ(set.Count(), 2);
    set.OnBeforeSerialize();
    EXPECT_EQ(set.StoredItems(), (std::vector<int32_t>{3, 3, 4})) << "not dirty: the array is untouched";
    set.TrimSerialList();
    EXPECT_EQ(sorted(set.StoredItems()), (std::vector<int32_t>{3, 4}));
    set.Add(9);
    set.TrimSerialList();
    EXPECT_FALSE(set.Contains(9)) << "unwritten changes are dropped";
}

TEST(SerialSet, SetAlgebraMarksChanges) {
    Int32Set set{1, 2, 3};
    set.OnBeforeSerialize();
    set.IntersectWith(std::vector<int32_t>{1, 2, 3, 4});
    EXPECT_FALSE(set.IsDirty());
    set.SymmetricExceptWith(std::vector<int32_t>{3, 4, 4});
    EXPECT_TRUE(set.IsDirty());
    EXPECT_EQ(sorted(std::vector<int32_t>(set.begin(), set.end())), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_TRUE(set.IsSubsetOf(std::vector<int32_t>{1, 2, 4, 5}));
    EXPECT_TRUE(set.IsProperSubsetOf(std::vector<int32_t>{1, 2, 4, 5}));
    EXPECT_FALSE(set.IsProperSubsetOf(std::vector<int32_t>{1, 2, 4, 4}));
    EXPECT_TRUE(set.SetEquals(std::vector<int32_t>{4, 2, 1, 1}));
    EXPECT_TRUE(set.IsProperSupersetOf(std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(set.Overlaps(std::vector<int32_t>{9, 4}));
    set.ExceptWith(std::vector<int32_t>{1});
    set.UnionWith(std::vector<int32_t>{7});
    EXPECT_EQ(set.Count(), 3);
}

TEST(GreyList, AcceptsAndRejectsByKind) {
    struct Case {
        GreyListType type;
        bool acceptsListed, rejectsListed, acceptsOther, rejectsOther;
    };
    const Case cases[] = {{GreyListType::Whitelist, true, false, false, true},
                          {GreyListType::Blacklist, false, true, true, false},
                          {GreyListType::NoFilter, true, false, true, false}};
    for (const Case& c : cases) {
        StringGreyList list(c.type, std::vector<std::string>{"in"});
        EXPECT_EQ(list.Accepts("in"), c.acceptsListed);
        EXPECT_EQ(list.Rejects("in"), c.rejectsListed);
        EXPECT_EQ(list.Accepts("out"), c.acceptsOther);
        EXPECT_EQ(list.Rejects("out"), c.rejectsOther);
    }
    StringGreyList emptyWhite(GreyListType::Whitelist, std::vector<std::string>{});
    EXPECT_FALSE(emptyWhite.Accepts("x"));
    EXPECT_TRUE(emptyWhite.Rejects("x"));
    StringGreyList emptyBlack(GreyListType::Blacklist, std::vector<std::string>{});
    EXPECT_TRUE(emptyBlack.Accepts("x"));
    EXPECT_FALSE(emptyBlack.Rejects("x"));
}

TEST(GreyList, FlipSwapsOnlyTheFilteringKinds) {
    StringGreyList list(GreyListType::NoFilter, std::vector<std::string>{});
    list.FlipType();
    EXPECT_EQ(list.Type(), GreyListType::NoFilter);
    list.Type(GreyListType::Blacklist);
    list.FlipType();
    EXPECT_EQ(list.Type(), GreyListType::Whitelist);
    list.FlipType();
    EXPECT_EQ(list.Type(), GreyListType::Blacklist);
}
