#include "mantle/Runtime/HashMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mantle/Types/Exceptions.h"
#include "tests/mantle/Support.h"

using namespace Larkspan::Mantle;

namespace {

// Hashes every key to key / 1000 + 1, so tests can choose colliding keys: 1 and 2 share
// hash31 1, 1001 and 1002 share hash31 2.
class BucketedComparator : public Comparator<int32_t> {
public:
    int32_t GetHashCode(const int32_t& obj) const override { return obj / 1000 + 1; }
};
const BucketedComparator kBucketed;

// Any two odd keys are equal, any two even ones too, while every key hashes to itself: an
// equality looser than the hash.
class ParityComparator : public Comparator<int32_t> {
public:
    bool Equals(const int32_t& a, const int32_t& b) const override { return a % 2 == b % 2; }
    int32_t GetHashCode(const int32_t& obj) const override { return obj; }
};
const ParityComparator kParity;

// Home slot of an int key in a map of n slots under the default comparator.
int32_t homeOf(int32_t key, int32_t n) { return key % n; }

}  // namespace

TEST(HashMapStorage, NewDefaultMapGrowsAtTheThirteenthEntry) {
    HashMap<int32_t, int32_t> map;
    EXPECT_EQ(map.SlotCount(), 17);
    EXPECT_EQ(map.Capacity(), 12);
    for (int32_t k = 1; k <= 12; ++k) ASSERT_TRUE(map.Map(k, k * 10));
    EXPECT_EQ(map.SlotCount(), 17);
    const int32_t before = map.Version();
    ASSERT_TRUE(map.Map(13, 130));
    EXPECT_EQ(map.SlotCount(), 47);
    EXPECT_EQ(map.Capacity(), 34);
    EXPECT_EQ(map.Version(), before + 1) << "growth itself changes no version";
    for (int32_t k = 1; k <= 13; ++k) EXPECT_EQ(map[k], k * 10);
    EXPECT_EQ(map.Count(), 13);
}

TEST(HashMapStorage, GrowthFollowsTheLadder) {
    HashMap<int64_t, int64_t> map;
    struct Step {
        int32_t entries, slots;
    };
    const Step steps[] = {{12, 17}, {13, 47}, {34, 47}, {35, 127}, {91, 127}, {92, 347}};
    int64_t next = 1;
    for (const Step& s : steps) {
        while (map.Count() < s.entries) map.Map(next++ * 7919, 1);
        EXPECT_EQ(map.SlotCount(), s.slots) << s.entries;
    }
}

TEST(HashMapStorage, UnderAComparatorTheStoredHashDecidesBeforeEquality) {
    HashMap<int32_t, int32_t> map;
    map.KeyComparator(&kParity);
    ASSERT_TRUE(map.Map(1, 10));
    // An odd key with the same home slot and the same tag bits as 1: only the stored hash
    // tells them apart.
    const int32_t n = map.SlotCount();
    int32_t twin = 1 + 2 * n;
    while (SlotTags::HashBits(static_cast<uint32_t>(twin)) != SlotTags::HashBits(1u)) twin += 2 * n;
    EXPECT_FALSE(map.ContainsKey(twin));
    EXPECT_TRUE(map.Map(twin, 20));
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(map[1], 10);
    EXPECT_EQ(map[twin], 20);
}

TEST(HashMapStorage, NoneKeysAreRefused) {
    HashMap<int32_t, int32_t> ints;
    int32_t i = 5;
    EXPECT_FALSE(ints.TryInsert(0, 1, true, i));
    EXPECT_EQ(i, -1);
    EXPECT_EQ(ints.Count(), 0);
    EXPECT_EQ(ints.Version(), 0);
    enum class Kind { Zero = 0, One = 1 };
    HashMap<Kind, int32_t> kinds;
    EXPECT_FALSE(kinds.Map(Kind::Zero, 1));
    EXPECT_TRUE(kinds.Map(Kind::One, 1));
    HashMap<std::optional<std::string>, int32_t> texts;
    EXPECT_FALSE(texts.Map(std::nullopt, 1));
    EXPECT_TRUE(texts.Map(std::string(), 1)) << "the empty text is not None";
    EXPECT_TRUE(texts.ContainsKey(std::string()));
    HashMap<std::string, int32_t> plain;
    EXPECT_TRUE(plain.Map("", 3));
    EXPECT_EQ(plain[""], 3);
}

TEST(HashMapStorage, RemovedSlotsKeepPathsAndAreReused) {
    HashMap<int32_t, int32_t> map;
    const int32_t n = map.SlotCount();
    const int32_t b = 1, a = 1 + n, c = 1 + 2 * n;  // all three start at slot 1
    map.Map(b, 10);
    map.Map(a, 20);  // passes over b's slot
    EXPECT_TRUE(map.BucketAt(homeOf(b, n)).Collided());
    EXPECT_TRUE(map.Unmap(b));
    EXPECT_TRUE(map.BucketAt(homeOf(b, n)).IsRemoved());
    EXPECT_EQ(map[a], 20) << "a is still found past the removed slot";
    map.Map(c, 30);
    EXPECT_EQ(map.BucketAt(homeOf(b, n)).Key, c) << "the removed slot is reused";
    EXPECT_TRUE(map.BucketAt(homeOf(b, n)).Collided());
    EXPECT_TRUE(map.Unmap(c));
    EXPECT_EQ(map[a], 20);
    EXPECT_TRUE(map.ContainsKey(a));
    EXPECT_EQ(map.Count(), 1);
}

TEST(HashMapStorage, OverwriteBeyondRemovedSlotsDoesNotStoreTwice) {
    HashMap<int32_t, int32_t> map;
    map.KeyComparator(&kBucketed);
    map.Map(1, 1);
    map.Map(2, 2);
    map.Map(3, 3);  // 1, 2, 3 share a path
    map.Unmap(1);
    map.Unmap(2);
    EXPECT_TRUE(map.OverMap(3, 33));
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map[3], 33);
    map.Unmap(3);
    EXPECT_FALSE(map.ContainsKey(3)) << "3 was stored once";
}

TEST(HashMapStorage, RemovingAnUnpassedEntryFreesItsSlot) {
    HashMap<int32_t, int32_t> map;
    map.Map(5, 1);
    EXPECT_TRUE(map.Unmap(5));
    EXPECT_TRUE(map.BucketAt(5).IsNeverUsed());
}

TEST(HashMapStorage, FixedMapRefusesBeyondItsLimitButRemapStillWorks) {
    auto map = HashMap<int32_t, int32_t>::FixedCapacity(4);
    EXPECT_EQ(map.SlotCount(), 5);
    EXPECT_EQ(map.Capacity(), 4);
    for (int32_t k = 1; k <= 4; ++k) EXPECT_TRUE(map.Map(k, k));
    EXPECT_FALSE(map.Map(5, 5));
    EXPECT_FALSE(map.OverMap(2, 22)) << "a full fixed map refuses even an overwrite";
    EXPECT_EQ(map[2], 2);
    EXPECT_TRUE(map.Remap(2, 22));
    EXPECT_EQ(map[2], 22);
    EXPECT_EQ(map.SlotCount(), 5);
}

TEST(HashMapStorage, EnsureCapacityAndTrim) {
    HashMap<int32_t, int32_t> map;
    EXPECT_TRUE(map.EnsureCapacity(13));
    EXPECT_EQ(map.SlotCount(), 23);
    EXPECT_TRUE(map.EnsureCapacity(5));
    EXPECT_EQ(map.SlotCount(), 23);

    HashMap<int32_t, int32_t> grown;
    for (int32_t k = 1; k <= 40; ++k) grown.Map(k, k);
    ASSERT_EQ(grown.SlotCount(), 127);
    for (int32_t k = 4; k <= 40; ++k) grown.Unmap(k);
    grown.TrimExcess();
    EXPECT_EQ(grown.SlotCount(), 17);
    for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(grown[k], k);

    HashMap<int32_t, int32_t> empty;
    for (int32_t k = 1; k <= 40; ++k) empty.Map(k, k);
    empty.Clear();
    empty.TrimExcess();
    EXPECT_EQ(empty.SlotCount(), 17);
    EXPECT_TRUE(empty.Map(7, 7));
    EXPECT_EQ(empty[7], 7);

    auto fixed = HashMap<int32_t, int32_t>::FixedCapacity(4);
    EXPECT_FALSE(fixed.EnsureCapacity(10));
    EXPECT_TRUE(fixed.EnsureCapacity(4));
    EXPECT_EQ(fixed.SlotCount(), 5);
}

TEST(HashMapStorage, AGrowableMapAlwaysMakesTheRoomItIsAskedFor) {
    // The needed size for a limit can hold one entry less than asked (43 entries: 59 slots
    // holding 42); a growable map then takes the next size, so MapAll never adds nothing.
    for (int32_t limit = 1; limit <= 3000; ++limit) {
        HashMap<int32_t, int32_t> map;
        ASSERT_TRUE(map.EnsureCapacity(limit)) << limit;
        ASSERT_GE(map.Capacity(), limit);
    }
    HashMap<int32_t, int32_t> trimmed;
    for (int32_t k = 1; k <= 43; ++k) trimmed.Map(k, k);
    trimmed.TrimExcess();
    EXPECT_GE(trimmed.Capacity(), trimmed.Count());
    const std::vector<int32_t> keys = {101, 102, 103, 104, 105};
    EXPECT_EQ(trimmed.MapAll(keys, keys), 5);
    EXPECT_EQ(trimmed.Count(), 48);
}

TEST(HashMapStorage, EqualHashesStayApartEqualKeysAreOne) {
    HashMap<int32_t, int32_t> map;
    map.KeyComparator(&kBucketed);
    map.Map(1001, 1);
    map.Map(1002, 2);
    EXPECT_EQ(map.Hash31Of(1001), map.Hash31Of(1002));
    EXPECT_EQ(map[1001], 1);
    EXPECT_EQ(map[1002], 2);
    EXPECT_FALSE(map.Map(1001, 5));
    EXPECT_EQ(map.Count(), 2);
}

TEST(HashMapStorage, LookupResultsTellWhereTheSearchStopped) {
    HashMap<int32_t, int32_t> map;
    map.Map(3, 3);
    EXPECT_EQ(map.FindBucket(4, -1), -1) << "home slot never used";
    EXPECT_EQ(map.FindBucket(0, -1), INT32_MIN) << "None key";
    // Five slots: 1..4 share hash31 1 and fill one path (slots 1, 3, 0, 2); once 1 is gone,
    // 1001 (hash31 2) starts at slot 2 and passes the rest of that path into slot 1, so an
    // absent key of hash31 1 meets only passed-over slots and spends its whole budget.
    auto chain = HashMap<int32_t, int32_t>::FixedCapacity(4);
    chain.KeyComparator(&kBucketed);
    for (int32_t k = 1; k <= 4; ++k) chain.Map(k, k);
    ASSERT_EQ(chain.LongestChain(), 3);
    chain.Unmap(1);
    ASSERT_TRUE(chain.Map(1001, 1));
    ASSERT_EQ(chain.LongestChain(), 3);
    EXPECT_EQ(chain.FindBucket(5, -1), -(chain.LongestChain() + 2)) << "budget spent";
    for (int32_t k : {2, 3, 4, 1001}) EXPECT_TRUE(chain.ContainsKey(k));
}

TEST(HashMapStorage, CachedSlotServesTheNextOperation) {
    HashMap<std::string, int32_t> map;
    map.Map("alpha", 1);
    map.Map("beta", 2);
    const int32_t slot = map.FindBucket("alpha", -1);
    EXPECT_EQ(map.CachedLookup(), slot);
    EXPECT_TRUE(map.OverMap("alpha", 11));
    EXPECT_EQ(map.CachedLookup(), slot);
    EXPECT_EQ(map["alpha"], 11);
}

TEST(HashMapStorage, FixedMapFilledByAMergeWorksAgainAfterRemovals) {
    // A merge may fill a fixed map up to its very last slot; it must stay searchable and take
    // entries again once some are removed.
    auto full = HashMap<int32_t, int32_t>::FixedCapacity(4);  // 5 slots
    HashMap<int32_t, int32_t> source;
    for (int32_t k = 1; k <= 5; ++k) source.Map(k, k);
    full.Union(source);
    EXPECT_EQ(full.Count(), 5);
    EXPECT_FALSE(full.ContainsKey(6));
    EXPECT_FALSE(full.Map(6, 6));
    full.Unmap(5);
    full.Unmap(4);  // back below the limit, but every slot on most paths is passed over
    EXPECT_TRUE(full.Map(9, 9));
    EXPECT_EQ(full[9], 9);
}

class HashMapStorageLogged : public Larkspan::Mantle::Testing::ConsoleFixture {};

TEST_F(HashMapStorageLogged, FixedMapNeverChangesItsSizeAndSaysSoOnce) {
    auto map = HashMap<int32_t, int32_t>::FixedCapacity(4);
    map.Map(1, 1);
    map.Rehash(47);
    EXPECT_EQ(map.SlotCount(), 5);
    EXPECT_EQ(map[1], 1);
    map.Rehash();
    EXPECT_EQ(map[1], 1);
    map.Rehash(47);
    EXPECT_EQ(capture.count("Oh no! A fixed HashMap is trying to change its size! oldSize=5,newSize=47"), 1);
    EXPECT_EQ(capture.count("A fixed HashMap is trying to change its size"), 1);
}

TEST(HashMapStorage, ClearKeepsOrReplacesTheArray) {
    HashMap<int32_t, int32_t> map;
    map.Map(1, 1);
    const int32_t v = map.Version();
    EXPECT_TRUE(map.ClearNoAlloc());
    EXPECT_EQ(map.Version(), v + 1);
    EXPECT_FALSE(map.ClearNoAlloc());
    EXPECT_EQ(map.Version(), v + 1);
    map.Map(2, 2);
    EXPECT_TRUE(map.ClearAlloc());
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.SlotCount(), 17);
    for (int32_t i = 0; i < map.SlotCount(); ++i) EXPECT_TRUE(map.BucketAt(i).IsNeverUsed());
}

TEST(HashMapStorage, FindValueSearchesFromTheLowestSlot) {
    HashMap<int32_t, int32_t> map;
    map.Map(9, 7);
    map.Map(2, 7);
    EXPECT_EQ(map.FindValue(7), 2);
    EXPECT_EQ(map.FindValue(8), -1);
}
