#include "mantle/Runtime/HashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Larkspan::Mantle;

TEST(HashMapValueCollection, AlwaysReadOnly) {
    HashMap<std::string, int32_t> m;
    auto values = m.Values();
    EXPECT_TRUE(values.IsReadOnly());
    for (int round = 0; round < 2; ++round) {
        try {
            values.Add(1);
            FAIL();
        } catch (const NotSupportedException& e) {
            EXPECT_STREQ(e.what(), "ValueCollection is read only.");
        }
        EXPECT_THROW(values.Clear(), NotSupportedException);
        EXPECT_THROW(values.Remove(1), NotSupportedException);
        m.Map("a", 1);
    }
    EXPECT_EQ(values.SyncRoot(), &values);
    EXPECT_EQ(m.Keys().SyncRoot(), &m);
}

TEST(HashMapValueCollection, OneValuePerEntryPairedWithKeys) {
    HashMap<std::string, int32_t> m;
    for (const char* k : {"a", "b", "c"}) m.Map(k, 5);
    auto values = m.Values();
    EXPECT_EQ(values.Count(), 3);
    std::vector<int32_t> seen;
    for (int32_t v : values) seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 5, 5}));

    HashMap<std::string, int32_t> n;
    for (int i = 0; i < 20; ++i) n.Map("k" + std::to_string(i), i);
    std::vector<std::string> keys;
    for (const auto& k : n.Keys()) keys.push_back(k);
    std::vector<int32_t> vals;
    for (int32_t v : n.Values()) vals.push_back(v);
    ASSERT_EQ(keys.size(), vals.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(n[keys[i]], vals[i]);
}

TEST(HashMapValueCollection, ContainsAndCopyTo) {
    HashMap<std::string, int32_t> empty;
    EXPECT_FALSE(empty.Values().Contains(0));
    HashMap<std::string, int32_t> m;
    m.Map("a", 0);
    m.Map("b", 1);
    m.Map("c", 2);
    m.Map("d", 3);
    EXPECT_TRUE(m.Values().Contains(0));
    std::vector<int32_t> arr(4, -1);
    m.Values().CopyTo(arr, 2);
    EXPECT_EQ(arr[0], -1);
    EXPECT_EQ(arr[1], -1);
    EXPECT_NE(arr[2], -1);
    EXPECT_NE(arr[3], -1);
    EXPECT_THROW(m.Values().CopyTo(arr, -1), std::out_of_range);
}

TEST(HashMapValueCollection, WalkFailsWhenAnEntryIsRemovedElsewhere) {
    HashMap<std::string, int32_t> m;
    for (const char* k : {"a", "b", "c"}) m.Map(k, 1);
    auto it = m.Values().GetEnumerator();
    ASSERT_TRUE(it.MoveNext());
    m.Unmap("a") || m.Unmap("b");
    EXPECT_THROW(it.MoveNext(), InvalidOperationException);
    EXPECT_THROW(it.Reset(), NotSupportedException);
}
