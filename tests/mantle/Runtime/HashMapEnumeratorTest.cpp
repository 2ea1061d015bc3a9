/*
 * Walks hash maps with their enumerator and checks what removals, replacements and changes from
 * outside do to the walk and to the map. An entry removed through the enumerator is gone for
 * lookups at once, but Count normally follows when the walk is disposed, either by Dispose or by
 * leaving scope. For that reason several tests close a block before they check the count. A change
 * made by other means makes the next MoveNext throw, unless the walk already stands on its last
 * entry.
 */
#include "mantle/Runtime/HashMap.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Larkspan::Mantle;

namespace {

using Map = HashMap<int32_t, int32_t>;

// Stores ten times the key as its value, so key 7 holds 70; the value checks below count on this.
Map mapOf(std::initializer_list<int32_t> keys) {
    Map m;
    for (int32_t k : keys) m.Map(k, k * 10);
    return m;
}

// Checks the exception type and its exact text. An exception of another type is not caught here
// and fails the test in the framework.
template <class F>
void expectInvalid(F&& f, const char* message) {
    try {
        f();
        ADD_FAILURE() << "expected: " << message;
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

}  // namespace

TEST(HashMapEnumerator, EmptyMapWalkClearsOnDisposeWithoutVersion) {
    Map m = mapOf({3});
    m.Unmap(3);  // a slot with nothing left but a marker, possibly
    const int32_t v = m.Version();
    auto e = m.GetEnumerator();
    EXPECT_FALSE(e.MoveNext());
    e.Dispose();
    // Disposal sets the slots back to never used, but with no entry removed by this walk that does
    // not count as a change.
    EXPECT_EQ(m.Version(), v);
    for (int32_t i = 0; i < m.SlotCount(); ++i) EXPECT_TRUE(m.BucketAt(i).IsNeverUsed());
}

TEST(HashMapEnumerator, VisitsEntriesInDescendingSlotOrderThenStops) {
    Map m = mapOf({2, 9, 5});  // slots 2, 9, 5 of 17
    auto e = m.GetEnumerator();
    std::vector<int32_t> seen;
    while (e.MoveNext()) seen.push_back(e.CurrentKey());
    EXPECT_EQ(seen, (std::vector<int32_t>{9, 5, 2}));
    // A finished walk stays finished: further calls answer false and do not start over.
    EXPECT_FALSE(e.MoveNext());
    EXPECT_FALSE(e.MoveNext());
}

TEST(HashMapEnumerator, RemovingEveryEntryClearsOnDispose) {
    Map m = mapOf({1, 2, 3, 4});
    const int32_t v = m.Version();
    {
        // The walk has its own block because leaving it disposes the enumerator, which applies the
        // pending removals.
        auto e = m.GetEnumerator();
        while (e.MoveNext()) e.UnmapCurrent();
        EXPECT_EQ(m.Count(), 4) << "pending until disposal";
        EXPECT_FALSE(m.ContainsKey(1));
    }
    EXPECT_EQ(m.Count(), 0);
    // Each of the four removals is one change, and clearing the emptied map on disposal is one
    // more.
    EXPECT_EQ(m.Version(), v + 4 + 1);
    for (int32_t i = 0; i < m.SlotCount(); ++i) EXPECT_TRUE(m.BucketAt(i).IsNeverUsed());
}

TEST(HashMapEnumerator, RemovingSomeEntriesCorrectsTheCount) {
    Map m = mapOf({1, 2, 3, 4, 5});
    {
        auto e = m.GetEnumerator();
        while (e.MoveNext()) {
            if (e.CurrentKey() == 2 || e.CurrentKey() == 4) {
                e.UnmapCurrent();
                e.UnmapCurrent();  // twice on the same entry counts once
                EXPECT_EQ(e.CurrentKey() % 2, 0) << "the slot copy still shows the removed entry";
            }
        }
        // Keys 2 and 4 were each removed twice, so four calls leave two pending removals, and
        // disposal brings the count from 5 to 3.
        EXPECT_EQ(e.PendingRemovals(), 2);
    }
    EXPECT_EQ(m.Count(), 3);
    EXPECT_FALSE(m.ContainsKey(2));
    EXPECT_FALSE(m.ContainsKey(4));
    for (int32_t k : {1, 3, 5}) EXPECT_TRUE(m.ContainsKey(k));
}

TEST(HashMapEnumerator, MovedEnumeratorAppliesRemovalsOnce) {
    // A copied walk used to carry the same pending removals and subtract them twice; walks
    // are move-only now and the moved-from one owes nothing.
    Map m = mapOf({1, 2, 3, 4, 5});
    auto e = m.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    e.UnmapCurrent();
    auto moved = std::move(e);
    e.Dispose();
    // The pending removal went along with the move, so disposing the moved-from walk leaves all 5
    // in the count.
    EXPECT_EQ(m.Count(), 5);
    moved.Dispose();
    moved.Dispose();
    // The second disposal finds nothing left to subtract: 5 - 1 is 4, not 3.
    EXPECT_EQ(m.Count(), 4);
    static_assert(!std::is_copy_constructible_v<Map::Enumerator>);
}

TEST(HashMapEnumerator, RemapCurrentChangesTheMapNotTheCopy) {
    Map m = mapOf({7});
    auto e = m.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    e.RemapCurrent(99);
    // CurrentValue reads the copy taken by MoveNext and stays at 70, while CurrentValueRef reaches
    // the value in the map itself.
    EXPECT_EQ(e.CurrentValue(), 70);
    EXPECT_EQ(e.CurrentValueRef(), 99);
    EXPECT_EQ(m[7], 99);
    e.CurrentValueRef() = 100;
    EXPECT_EQ(m[7], 100);
    EXPECT_FALSE(e.MoveNext());
    // Running off the end has already disposed the walk, so this throws without a call to Dispose.
    expectInvalid([&] { e.RemapCurrent(1); }, "HashMap.Enumerator.RemapCurrent(V) cannot be called after disposal.");
}

TEST(HashMapEnumerator, ChangesFromElsewhereEndTheWalk) {
    struct Case {
        const char* name;
        std::function<void(Map&, Map::Enumerator&)> change;
    };
    const Case cases[] = {
        {"insert", [](Map& m, Map::Enumerator&) { m.Map(50, 1); }},
        {"remove", [](Map& m, Map::Enumerator&) { m.Unmap(1); }},
        {"replace", [](Map& m, Map::Enumerator&) { m.OverMap(2, 7); }},
        {"clear", [](Map& m, Map::Enumerator&) { m.Clear(); }},
        {"another enumerator removes",
         [](Map& m, Map::Enumerator&) {
             // This second walk is disposed when the lambda returns, so its removal is already in
             // Count when the first walk is reset and counted.
             auto other = m.GetEnumerator();
             other.MoveNext();
             other.UnmapCurrent();
         }},
        {"rebuild", [](Map& m, Map::Enumerator&) { m.EnsureCapacity(100); }},
    };
    for (const Case& c : cases) {
        Map m = mapOf({1, 2, 3});
        auto e = m.GetEnumerator();
        // One of three entries has been visited, so the walk is not yet on its last one, where a
        // change would go unreported.
        ASSERT_TRUE(e.MoveNext()) << c.name;
        c.change(m, e);
        expectInvalid([&] { e.MoveNext(); }, Map::MODIFIED_MSG);
        e.Reset();  // a reset accepts what happened before it
        int32_t n = 0;
        while (e.MoveNext()) ++n;
        EXPECT_EQ(n, m.Count()) << c.name;
    }
}

TEST(HashMapEnumerator, ChangeAfterTheLastEntryGoesUnreported) {
    Map m = mapOf({1, 2, 3});
    auto e = m.GetEnumerator();
    while (e.MoveNext()) {
    }
    m.Map(40, 1);
    EXPECT_FALSE(e.MoveNext());

    Map n = mapOf({1, 2});
    auto f = n.GetEnumerator();
    ASSERT_TRUE(f.MoveNext());
    ASSERT_TRUE(f.MoveNext());  // on the last entry
    // With no entry left after the current one, MoveNext answers false instead of throwing, and
    // the new key 40 is not visited.
    n.Map(40, 1);
    EXPECT_FALSE(f.MoveNext());
}

TEST(HashMapEnumerator, PositionOutsideTheArrayIsAnIndexError) {
    Map m = mapOf({1});
    auto e = m.GetEnumerator();
    // Before the first MoveNext the copy holds a default key and value, so reading it is allowed,
    // while calls that need a slot throw and leave the map as it was.
    EXPECT_EQ(e.CurrentKey(), 0);
    EXPECT_EQ(e.CurrentValue(), 0);
    EXPECT_THROW(e.UnmapCurrent(), std::out_of_range);
    EXPECT_THROW(e.RemapCurrent(1), std::out_of_range);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m[1], 10);
}

TEST(HashMapEnumerator, DisposedWalkTouchesNothing) {
    Map m = mapOf({1, 2});
    auto e = m.GetEnumerator();
    e.MoveNext();
    e.Dispose();
    expectInvalid([&] { e.Reset(); }, "HashMap.Enumerator.Reset() cannot be called after disposal.");
    EXPECT_FALSE(e.MoveNext());
    // After disposal this call does nothing, whereas Reset and CurrentValueRef throw.
    e.UnmapCurrent();
    EXPECT_THROW(e.CurrentValueRef(), InvalidOperationException);
    EXPECT_EQ(m.Count(), 2);
}

TEST(HashMapEnumerator, PendingRemovalsSurviveARebuildWithoutLosingEntries) {
    Map m = mapOf({1, 2, 3, 4, 5});
    {
        auto e = m.GetEnumerator();
        ASSERT_TRUE(e.MoveNext());
        e.UnmapCurrent();
        m.Rehash();  // recounts: the removed entry is already out
        EXPECT_EQ(m.Count(), 4);
    }
    // The rebuild has already brought the count from 5 to 4, so disposal must not subtract the
    // same removal again and end at 3.
    EXPECT_EQ(m.Count(), 4);
    int32_t held = 0;
    // Which key was removed depends on the slot order, so the test counts how many of the five are
    // left and does not name one.
    for (int32_t k = 1; k <= 5; ++k) held += m.ContainsKey(k);
    EXPECT_EQ(held, 4);
}

TEST(HashMapEnumerator, RangeForWalksEveryEntry) {
    HashMap<std::string, int32_t> m;
    m.Map("a", 1);
    m.Map("b", 2);
    int32_t sum = 0;
    // The values give 1 + 2 and the key lengths 1 + 1, so 5 shows that both halves of each pair
    // arrive.
    for (auto [k, v] : m) sum += v + static_cast<int32_t>(k.size());
    EXPECT_EQ(sum, 5);
}
