/*
 * Checks the map that holds custom dimensions and the pool that recycles such maps. A DimensionMap
 * may store functions as values; an untracked snapshot evaluates them and then stands alone, while
 * a tracked one goes on receiving later sets until ClearTrackedObjects gives it back to the pool.
 * The pool tests follow maps out with GetMap and back with Return, and count what is available.
 * Both suites share one unit fixture, and the counts rely on the pool being empty when a test
 * starts.
 */
#include "analytics/vireo/DimensionMap.h"

#include <gtest/gtest.h>

#include "analytics/vireo/InternalPools.h"
#include "mantle/Runtime/JsonValue.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using DimensionMapTest = Testing::VireoUnitTest;
using InternalPoolsTest = Testing::VireoUnitTest;

TEST_F(DimensionMapTest, SetWritesTrackedSnapshotsOnlyWhenTheValueChanges) {
    DimensionMap dims;
    dims.Set("tier", JsonValue(1));
    MapPtr tracked = dims.MakeTrackedMap();
    MapPtr untracked = dims.MakeUntrackedMap();
    tracked->Set("tier", JsonValue("marker"));  // shows whether a later set reaches it

    // The new value is compared with the one in dims, not with the snapshot's: 1 equals 1, so
    // nothing is written and the marker survives. The set to 2 below does overwrite it.
    dims.Set("tier", JsonValue(1));
    EXPECT_EQ(*tracked->Find("tier"), JsonValue("marker")) << "the same value is no change";

    dims.Set("tier", JsonValue(2));
    EXPECT_EQ(*tracked->Find("tier"), JsonValue(2));
    EXPECT_EQ(*untracked->Find("tier"), JsonValue(1)) << "an untracked snapshot is independent";

    dims.Add("fresh", JsonValue("x"));
    EXPECT_EQ(*tracked->Find("fresh"), JsonValue("x"));
    // Tracking covers sets and adds only, so a tracked snapshot can hold keys that the dimensions
    // have since lost.
    dims.Remove("fresh");
    EXPECT_TRUE(tracked->ContainsKey("fresh")) << "removals never touch snapshots";
}

// Add leaves an existing key as it is, without an exception in the log; replacing a value takes
// Set.
TEST_F(DimensionMapTest, AddKeepsAnExistingValueWithoutError) {
    DimensionMap dims;
    dims.Add("mode", JsonValue("easy"));
    dims.Add("mode", JsonValue("hard"));
    EXPECT_EQ(dims["mode"], JsonValue("easy"));
    EXPECT_EQ(dims.Count(), 1);
    EXPECT_EQ(dims["missing"], JsonValue()) << "absent reads as none";
    EXPECT_EQ(capture.count("Exception"), 0);
}

// Five entries go in and two come out. "five" is evaluated to 5 and "plain" is copied, while the
// null, the throwing and the nested function are left out.
TEST_F(DimensionMapTest, SnapshotEvaluatesFunctionsAndLeavesOutNullsThrowsAndFunctions) {
    DimensionMap dims;
    dims.Set("five", FromGetter([] { return JsonValue(5); }));
    dims.Set("nothing", FromGetter([] { return JsonValue(); }));
    // The exception is caught for this entry alone and its text logged, so one broken dimension
    // does not cost the others.
    dims.Set("throws", FromGetter([]() -> JsonValue { throw std::runtime_error("dimension broke"); }));
    // Evaluation goes one level deep: a function that returns a function is reported and skipped,
    // not called again.
    dims.Set("nested", FromGetter([] { return FromGetter([] { return JsonValue(1); }); }));
    dims.Set("plain", JsonValue("p"));
    MapPtr snap = dims.MakeUntrackedMap();
    EXPECT_EQ(snap->Count(), 2u);
    EXPECT_EQ(*snap->Find("five"), JsonValue(5));
    EXPECT_EQ(*snap->Find("plain"), JsonValue("p"));
    EXPECT_TRUE(capture.contains("dimension broke"));
    EXPECT_TRUE(capture.contains("HalcyonCloud package error: Functors provided for logging should return final values."));
}

// The snapshot is taken while dims is empty, so "live" can only reach it through the later Set,
// which passes the function on unevaluated.
TEST_F(DimensionMapTest, TrackedSnapshotsKeepFunctionsAsStored) {
    DimensionMap dims;
    MapPtr tracked = dims.MakeTrackedMap();
    Getter getter = [] { return JsonValue(3); };
    dims.Set("live", FromGetter(getter));
    ASSERT_NE(tracked->Find("live"), nullptr);
    EXPECT_NE(AsGetter(*tracked->Find("live")), nullptr) << "not evaluated again";
    // Clearing returns the tracked maps to the pool. Whoever still holds such a snapshot must stop
    // using it, as the pool may hand it out again.
    dims.ClearTrackedObjects();
    EXPECT_EQ(dims.TrackedCount(), 0u);
    EXPECT_TRUE(tracked->IsPooled());
}

// The pair forms need key and value to match: removing {a, 2} fails and leaves a = 1 in place, and
// removing {a, 1} succeeds.
TEST_F(DimensionMapTest, PairOperationsCompareValues) {
    DimensionMap dims;
    dims.Set("a", JsonValue(1));
    EXPECT_TRUE(dims.Contains({"a", JsonValue(1)}));
    EXPECT_FALSE(dims.Contains({"a", JsonValue(2)}));
    EXPECT_FALSE(dims.Remove({"a", JsonValue(2)}));
    EXPECT_TRUE(dims.Remove({"a", JsonValue(1)}));
    EXPECT_EQ(dims.Count(), 0);
    EXPECT_FALSE(dims.IsReadOnly());
}

TEST_F(DimensionMapTest, ShallowEqualsComparesCountsAndStoredValues) {
    DimensionMap dims;
    Getter g = [] { return JsonValue(1); };
    JsonValue boxed = FromGetter(g);
    dims.Set("n", JsonValue(4));
    dims.Set("f", boxed);
    auto same = Mantle::MakeJsonObject({{"n", JsonValue(4)}, {"f", boxed}});
    // Boxes the same getter a second time. That makes a different stored object, so the comparison
    // fails although both functions would return 1.
    auto other = Mantle::MakeJsonObject({{"n", JsonValue(4)}, {"f", FromGetter(g)}});
    auto fewer = Mantle::MakeJsonObject({{"n", JsonValue(4)}});
    EXPECT_TRUE(dims.ShallowEquals(*same));
    EXPECT_FALSE(dims.ShallowEquals(*other)) << "functions compare as stored, by identity";
    EXPECT_FALSE(dims.ShallowEquals(*fewer));
}

TEST_F(InternalPoolsTest, GetMapWithCapacityMakesRoomAndReturnedMapComesBackEmpty) {
    ASSERT_EQ(InternalPools::AvailableCount(), 0u);
    MapPtr map = InternalPools::GetMap(57);
    // At least 57, not exactly 57, since the container may round its capacity up.
    EXPECT_GE(map->Entries().Capacity(), 57);
    map->Set("k", JsonValue(1));
    InternalPools::Return(map);
    EXPECT_EQ(InternalPools::AvailableCount(), 1u);
    MapPtr again = InternalPools::GetMap();
    // The pool held just this one map, so it must be the one handed out, now emptied but with its
    // room kept.
    EXPECT_EQ(again, map);
    EXPECT_EQ(again->Count(), 0u);
    EXPECT_GE(again->Entries().Capacity(), 57) << "a popped map keeps its capacity";
}

// The second Return must be ignored. If the map went in twice, two later callers would get the
// same map and overwrite each other's entries.
TEST_F(InternalPoolsTest, AMapReturnedTwiceIsHandedOutOnce) {
    MapPtr map = InternalPools::GetMap();
    InternalPools::Return(map);
    InternalPools::Return(map);
    EXPECT_EQ(InternalPools::AvailableCount(), 1u);
    MapPtr first = InternalPools::GetMap();
    MapPtr second = InternalPools::GetMap();
    EXPECT_NE(first, second);
}

// Only maps that came from the pool may go into it. A plain dictionary is neither pooled nor
// emptied, and null is accepted.
TEST_F(InternalPoolsTest, MaybeReturnLeavesACallersOwnDictionaryAlone) {
    Dict own = Mantle::MakeJsonObject({{"mine", JsonValue(1)}});
    InternalPools::MaybeReturn(own);
    InternalPools::MaybeReturn(nullptr);
    EXPECT_EQ(InternalPools::AvailableCount(), 0u);
    EXPECT_EQ(own->Count(), 1u) << "still usable by its owner";
}

// Of the five objects here only two came from the pool: the log and its dimension map. The null
// entry and the plain dictionaries are passed over, and the list itself ends up empty.
TEST_F(InternalPoolsTest, ReturnChildrenReturnsPooledLogsAndTheirPooledChildrenOnly) {
    MapPtr log = InternalPools::GetMap();
    MapPtr dims = InternalPools::GetMap();
    Dict own = Mantle::MakeJsonObject({{"a", JsonValue(1)}});
    log->Set("custom", JsonValue(own));
    log->Set("custom_dimensions", JsonValue(Dict(dims)));
    std::vector<Dict> list{log, nullptr, Mantle::MakeJsonObject({{"plain", JsonValue(true)}})};
    InternalPools::ReturnChildren(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(InternalPools::AvailableCount(), 2u) << "the log and its dimension map";
    EXPECT_TRUE(log->IsPooled());
    EXPECT_TRUE(dims->IsPooled());
    EXPECT_EQ(own->Count(), 1u) << "the caller's custom dictionary is left alone";
}

TEST_F(InternalPoolsTest, ClearEmptiesThePool) {
    InternalPools::Return(InternalPools::GetMap());
    InternalPools::Clear();
    EXPECT_EQ(InternalPools::AvailableCount(), 0u);
}

}  // namespace
}  // namespace Larkspan::Vireo
