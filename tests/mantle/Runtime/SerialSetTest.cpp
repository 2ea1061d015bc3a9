/*
 * Tests sets that keep a live set beside a stored array for serialisation, and the grey lists that
 * filter by such sets. A change to the live set raises a dirty flag; OnBeforeSerialize rewrites
 * the array only when the flag is up, and OnAfterDeserialize rebuilds the live set from the array.
 * The later cases repeat this with handles to engine objects and with boxed values, where the
 * question is what counts as the same item.
 */
#include "mantle/Runtime/SerialSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"
#include "engine/value/Value.h"

using namespace Larkspan::Mantle;

namespace {
// Makes comparisons independent of the order in which a set yields its items. It works on its own
// copy, so the stored array under test is not reordered.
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
    // Writing the array lowers the dirty flag left by the first Add, so the check below sees only
    // what the repeated Add does.
    set.OnBeforeSerialize();
    EXPECT_FALSE(set.Add(1));
    EXPECT_FALSE(set.IsDirty()) << "a repeat changes nothing";
}

TEST(SerialSet, StoredArrayFollowsTheLiveSetOnlyWhenDirty) {
    Int32Set set{1, 2};
    set.OnBeforeSerialize();
    EXPECT_EQ(sorted(set.StoredItems()), (std::vector<int32_t>{1, 2}));
    // The removal marks the set dirty again. Without that the next write would be skipped and the
    // array would still hold 1.
    set.Remove(1);
    set.OnBeforeSerialize();
    EXPECT_EQ(set.StoredItems(), (std::vector<int32_t>{2}));
    set.OnAfterDeserialize();
    EXPECT_EQ(set.Count(), 1);
    EXPECT_TRUE(set.Contains(2));

    Int32Set clean;
    // Filled behind the set's back, as a deserialiser would do, so the set stays clean until
    // Clear. Clear must then raise the flag, or the 5 would survive the next write.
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
    // Trimming reads the array into the live set and writes it back without repeats, even though
    // the set is not dirty.
    set.TrimSerialList();
    EXPECT_EQ(sorted(set.StoredItems()), (std::vector<int32_t>{3, 4}));
    set.Add(9);
    // The array is the source here, and 9 never reached it. Call OnBeforeSerialize before trimming
    // if pending changes must be kept.
    set.TrimSerialList();
    EXPECT_FALSE(set.Contains(9)) << "unwritten changes are dropped";
}

TEST(SerialSet, SetAlgebraMarksChanges) {
    Int32Set set{1, 2, 3};
    set.OnBeforeSerialize();
    // The other list covers the whole set, nothing is removed, and so the flag stays down.
    set.IntersectWith(std::vector<int32_t>{1, 2, 3, 4});
    EXPECT_FALSE(set.IsDirty());
    // 3 is in the set and goes, 4 is not and comes in. The second 4 does not take it out again,
    // because repeats in the argument count once.
    set.SymmetricExceptWith(std::vector<int32_t>{3, 4, 4});
    EXPECT_TRUE(set.IsDirty());
    EXPECT_EQ(sorted(std::vector<int32_t>(set.begin(), set.end())), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_TRUE(set.IsSubsetOf(std::vector<int32_t>{1, 2, 4, 5}));
    EXPECT_TRUE(set.IsProperSubsetOf(std::vector<int32_t>{1, 2, 4, 5}));
    // Four entries but only three distinct values, the same as the set holds, so the set is not a
    // proper subset.
    EXPECT_FALSE(set.IsProperSubsetOf(std::vector<int32_t>{1, 2, 4, 4}));
    EXPECT_TRUE(set.SetEquals(std::vector<int32_t>{4, 2, 1, 1}));
    EXPECT_TRUE(set.IsProperSupersetOf(std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(set.Overlaps(std::vector<int32_t>{9, 4}));
    // {1, 2, 4} loses 1 and gains 7, which leaves {2, 4, 7}.
    set.ExceptWith(std::vector<int32_t>{1});
    set.UnionWith(std::vector<int32_t>{7});
    EXPECT_EQ(set.Count(), 3);
}

TEST(GreyList, AcceptsAndRejectsByKind) {
    struct Case {
        GreyListType type;
        bool acceptsListed, rejectsListed, acceptsOther, rejectsOther;
    };
    // NoFilter ignores the list, so listed and unlisted text are both accepted. In each row
    // Rejects is the opposite of Accepts.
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
    // An empty list still filters by its kind: an empty whitelist lets nothing through, an empty
    // blacklist stops nothing.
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

TEST(ObjectSets, EngineObjectSetsKeepIdentityAndRoundTrip) {
    // Declared before the objects are created, and so alive for as long as the handles to them are
    // in use.
    engine::testing::TestApp app;
    auto* a = engine::SceneObject::create("a");
    auto* b = engine::SceneObject::create("b");
    ObjectSet objects{ObjectHandle(a), ObjectHandle(b)};
    SceneObjectSet scene{SceneObjectHandle(a)};
    EXPECT_TRUE(objects.IsDirty());
    EXPECT_FALSE(objects.Add(ObjectHandle(a))) << "a second handle to the same object is a repeat";
    EXPECT_TRUE(scene.Add(SceneObjectHandle(b)));
    EXPECT_TRUE(scene.Contains(SceneObjectHandle(a)));
    objects.OnBeforeSerialize();
    EXPECT_EQ(objects.StoredItems().size(), 2u);
    // The array now holds three entries for two objects, as stored data with a repeat would.
    objects.StoredItems().push_back(ObjectHandle(b));
    objects.OnAfterDeserialize();
    EXPECT_EQ(objects.Count(), 2) << "the repeated stored handle collapses";
    EXPECT_TRUE(objects.Remove(ObjectHandle(b)));
    EXPECT_FALSE(objects.Contains(ObjectHandle(b)));
}

TEST(ObjectSets, ADestroyedEntryIsStillFoundAndRemovedByItsHandle) {
    engine::testing::TestApp app;
    auto* gone = engine::SceneObject::create("gone");
    auto* kept = engine::SceneObject::create("kept");
    const ObjectHandle goneHandle(gone);
    ObjectSet objects{goneHandle, ObjectHandle(kept)};
    // Destroyed while its handle sits in the set. Lookup and removal have to rest on the handle's
    // own identity; if equality or hash changed with the object's death, the entry could no longer
    // be taken out.
    engine::Object::destroyImmediate(gone);
    EXPECT_TRUE(objects.Contains(goneHandle));
    EXPECT_TRUE(objects.Remove(goneHandle));
    EXPECT_EQ(objects.Count(), 1);
    EXPECT_TRUE(objects.Contains(ObjectHandle(kept)));
}

TEST(ObjectSets, GreyListsOfEngineAndBoxedObjectsFilter) {
    engine::testing::TestApp app;
    auto* listed = engine::SceneObject::create("listed");
    auto* other = engine::SceneObject::create("other");
    ObjectGreyList engineList(GreyListType::Whitelist, {ObjectHandle(listed)});
    EXPECT_TRUE(engineList.Accepts(ObjectHandle(listed)));
    EXPECT_FALSE(engineList.Accepts(ObjectHandle(other)));
    // The same list turns from whitelist to blacklist, so the listed object is now the one
    // rejected while the items stay as they are.
    engineList.FlipType();
    EXPECT_TRUE(engineList.Rejects(ObjectHandle(listed)));
    EXPECT_FALSE(engineList.Rejects(ObjectHandle(other)));

    struct Case {
        const char* name;
        Object probe;
        bool listed;
    };
    BoxedGreyList boxed(GreyListType::Blacklist,
                        {Object::Box(int32_t{7}), Object::Box(std::string("seven")), Object::Box(engine::Value(7.5))});
    // Boxed items match by type and value, so a 64-bit 7 does not match the 32-bit 7. A loose
    // engine value counts as what it holds, in both directions: the probe \"seven\" finds the
    // plain string, and a plain 7.5 finds the loose entry.
    const Case cases[] = {
        {"same boxed number", Object::Box(int32_t{7}), true},
        {"same number of another width", Object::Box(int64_t{7}), false},
        {"text from a loose value", Object::Box(engine::Value("seven")), true},
        {"loose double by its value", Object::Box(7.5), true},
        {"different text", Object::Box(std::string("Seven")), false},
    };
    EXPECT_EQ(boxed.Count(), 3);
    for (const Case& c : cases) {
        EXPECT_EQ(boxed.Contains(c.probe), c.listed) << c.name;
        // For a blacklist, being listed and being rejected are the same thing.
        EXPECT_EQ(boxed.Rejects(c.probe), c.listed) << c.name;
        EXPECT_EQ(boxed.Accepts(c.probe), !c.listed) << c.name;
    }
}
