/*
 * Treats the keys of a hash map as a set and checks set algebra, set comparisons and walks on that
 * view. A view works directly on its map, so what it adds or removes shows up there, and changing
 * calls throw until MakeWriteProxy has been called on that same view. The other side of an
 * operation may be a sized list, a range that can only be walked, the view itself or a view of
 * another map. Repeated elements, None elements and differing comparators get cases of their own
 * because each can change the answer.
 */
#include "mantle/Runtime/HashMap.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

using namespace Larkspan::Mantle;

namespace {

using Map = HashMap<std::string, int32_t>;
using Texts = std::vector<std::string>;

// The value 1 is filler, as the tests that use this helper look at keys.
Map mapOf(const Texts& keys) {
    Map m;
    for (const auto& k : keys) m.Map(k, 1);
    return m;
}

// A walk-only range of texts: no size, so the views treat it as a plain enumerable.
struct Plain {
    Texts items;
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};

// Sorts the keys into a set, because the walk order of the map is not something the expected
// results should depend on.
std::set<std::string> keysOf(Map& m) {
    std::set<std::string> s;
    for (const auto& k : m.Keys()) s.insert(k);
    return s;
}

}  // namespace

TEST(HashMapKeySet, ReadOnlyUntilMadeAWriteProxy) {
    Map m;
    auto keys = m.Keys();
    EXPECT_TRUE(keys.IsReadOnly());
    try {
        keys.Add("a");
        FAIL();
    } catch (const NotSupportedException& e) {
        EXPECT_STREQ(e.what(), "KeySet is read only.");
    }
    EXPECT_THROW(keys.Remove("a"), NotSupportedException);
    EXPECT_THROW(keys.Clear(), NotSupportedException);
    // An empty argument would change nothing, yet it is refused too, so the read-only rule does
    // not depend on what the call would do.
    EXPECT_THROW(keys.UnionWith(Texts{}), NotSupportedException);
    EXPECT_THROW(keys.IntersectWith(Texts{}), NotSupportedException);
    EXPECT_THROW(keys.ExceptWith(Texts{}), NotSupportedException);
    EXPECT_THROW(keys.SymmetricExceptWith(Texts{}), NotSupportedException);
    auto& w = keys.MakeWriteProxy();
    // MakeWriteProxy switches this very view to writable and returns a reference to it, so callers
    // may ignore the result.
    EXPECT_EQ(&w, &keys);
    EXPECT_TRUE(keys.Add("a"));
    EXPECT_FALSE(keys.Add("a"));
    EXPECT_EQ(m["a"], 0) << "stored with the default value";
    EXPECT_TRUE(m.Keys().IsReadOnly()) << "each read of Keys is a new read-only view";
}

TEST(HashMapKeySet, CopyToFillsWhatFits) {
    Map m = mapOf({"a", "b", "c", "d", "e"});
    std::vector<std::string> arr(3, "-");
    // Starting at index 1 in an array of three leaves room for two of the five keys. They are the
    // first two in walk order, and index 0 keeps its dash.
    m.Keys().CopyTo(arr, 1);
    EXPECT_EQ(arr[0], "-");
    std::vector<std::string> order;
    for (const auto& k : m.Keys()) order.push_back(k);
    EXPECT_EQ(arr[1], order[0]);
    EXPECT_EQ(arr[2], order[1]);
    EXPECT_THROW(m.Keys().CopyTo(arr, -1), std::out_of_range);
    std::vector<std::string> none(2);
    // A start beyond the end leaves room for no key and is accepted, unlike a negative one.
    EXPECT_NO_THROW(m.Keys().CopyTo(none, 5));
}

TEST(HashMapKeySet, SetAlgebraChangesTheMap) {
    struct Case {
        const char* name;
        Texts start;
        std::function<void(Map::KeySet&)> op;
        std::set<std::string> after;
    };
    // A repeat in the argument must not toggle a key twice: symmetric with [x, x] turns {a} into
    // {a, x}, and {a, x} into {a}. The cases that pass k to itself would change the set they are
    // reading, and have to end with an empty map.
    const Case cases[] = {
        {"intersect with a list", {"a", "b", "c", "d", "e"}, [](auto& k) { k.IntersectWith(Texts{"a", "c", "e", "x"}); },
         {"a", "c", "e"}},
        {"intersect with a plain walk", {"a", "b", "c"}, [](auto& k) { k.IntersectWith(Plain{{"c", "a", "z"}}); },
         {"a", "c"}},
        {"intersect with an empty list", {"a", "b"}, [](auto& k) { k.IntersectWith(Texts{}); }, {}},
        {"symmetric with a repeat adds once", {"a"}, [](auto& k) { k.SymmetricExceptWith(Texts{"x", "x"}); },
         {"a", "x"}},
        {"symmetric removes a present one", {"a", "x"}, [](auto& k) { k.SymmetricExceptWith(Texts{"x", "x"}); },
         {"a"}},
        {"symmetric on empty unions", {}, [](auto& k) { k.SymmetricExceptWith(Texts{"q", "r"}); }, {"q", "r"}},
        {"symmetric with itself clears", {"a", "b"}, [](auto& k) { k.SymmetricExceptWith(k); }, {}},
        {"union skips present", {"a"}, [](auto& k) { k.UnionWith(Texts{"a", "b"}); }, {"a", "b"}},
        {"except", {"a", "b", "c"}, [](auto& k) { k.ExceptWith(Texts{"b", "z"}); }, {"a", "c"}},
        {"except with itself clears", {"a", "b", "c"}, [](auto& k) { k.ExceptWith(k); }, {}},
    };
    for (const Case& c : cases) {
        Map m = mapOf(c.start);
        auto keys = m.Keys();
        keys.MakeWriteProxy();
        c.op(keys);
        EXPECT_EQ(keysOf(m), c.after) << c.name;
        // keysOf would hide a key that was walked twice or a wrong Count, so the size is compared
        // separately.
        EXPECT_EQ(m.Count(), static_cast<int32_t>(c.after.size())) << c.name;
    }
}

TEST(HashMapKeySet, ExceptWithAnotherViewOfTheSameMapFailsAfterOneRemoval) {
    Map m = mapOf({"a", "b", "c"});
    auto keys = m.Keys();
    keys.MakeWriteProxy();
    // A second view of the same map is not treated like the view itself. Its walk yields the first
    // key, that key is removed, and the next step finds the map changed and throws, which leaves 3
    // - 1 = 2 entries.
    auto other = m.Keys();
    EXPECT_THROW(keys.ExceptWith(other), InvalidOperationException);
    EXPECT_EQ(m.Count(), 2);
    // With one key the walk already stands on its last entry when the removal happens, so it ends
    // without an error.
    Map one = mapOf({"a"});
    auto k1 = one.Keys();
    k1.MakeWriteProxy();
    auto o1 = one.Keys();
    EXPECT_NO_THROW(k1.ExceptWith(o1));
    EXPECT_EQ(one.Count(), 0);
}

TEST(HashMapKeySet, SubsetAndSupersetTests) {
    struct Case {
        const char* name;
        Texts keys;
        Texts other;
        bool subset, properSubset, superset, properSuperset, overlaps, equals;
    };
    // The lists count as sets, whatever their length. [a, a] has two elements but means {a}, so
    // {a} equals it and is no proper subset, while {a, b} is a proper superset although both sides
    // have two elements.
    const Case cases[] = {
        {"{a,b} vs [a,a]", {"a", "b"}, {"a", "a"}, false, false, true, true, true, false},
        {"{a} vs [a,a]", {"a"}, {"a", "a"}, true, false, true, false, true, true},
        {"{a,b,c} vs [a,a,a]", {"a", "b", "c"}, {"a", "a", "a"}, false, false, true, true, true, false},
        {"{a,b} vs [a,a,b,x]", {"a", "b"}, {"a", "a", "b", "x"}, true, true, false, false, true, false},
        {"{} vs [a]", {}, {"a"}, true, true, false, false, false, false},
        {"{} vs []", {}, {}, true, false, true, false, false, true},
        {"{a} vs []", {"a"}, {}, false, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        Map m = mapOf(c.keys);
        auto k = m.Keys();
        EXPECT_EQ(k.IsSubsetOf(c.other), c.subset) << c.name;
        EXPECT_EQ(k.IsProperSubsetOf(c.other), c.properSubset) << c.name;
        EXPECT_EQ(k.IsSupersetOf(c.other), c.superset) << c.name;
        EXPECT_EQ(k.IsProperSupersetOf(c.other), c.properSuperset) << c.name;
        EXPECT_EQ(k.Overlaps(c.other), c.overlaps) << c.name;
        EXPECT_EQ(k.SetEquals(c.other), c.equals) << c.name;
        // The same answers from a walk-only range.
        Plain p{c.other};
        EXPECT_EQ(k.IsSubsetOf(p), c.subset) << c.name << " (plain)";
        EXPECT_EQ(k.IsProperSubsetOf(p), c.properSubset) << c.name << " (plain)";
        EXPECT_EQ(k.IsSupersetOf(p), c.superset) << c.name << " (plain)";
        EXPECT_EQ(k.IsProperSupersetOf(p), c.properSuperset) << c.name << " (plain)";
        EXPECT_EQ(k.SetEquals(p), c.equals) << c.name << " (plain)";
    }
}

TEST(HashMapKeySet, EmptyViewAgainstItself) {
    Map m;
    auto k = m.Keys();
    // An empty set is a subset of itself and equal to itself, but overlapping takes at least one
    // shared key.
    EXPECT_TRUE(k.IsSubsetOf(k));
    EXPECT_FALSE(k.Overlaps(k));
    EXPECT_FALSE(k.IsProperSupersetOf(Texts{"a"}));
    EXPECT_TRUE(k.SetEquals(k));
}

TEST(HashMapKeySet, ViewsOfMapsWithDifferentComparatorsAreNeverEqual) {
    Map a = mapOf({"x", "y"});
    Map b = mapOf({"x", "y"});
    EXPECT_TRUE(a.Keys().SetEquals(b.Keys()));
    Map c;
    // This is a second instance of the same comparator class. It would judge x and y alike, yet
    // views whose maps use different instances do not count as equal.
    Comparator<std::string> another;
    c.KeyComparator(&another);
    c.Map("x", 1);
    c.Map("y", 1);
    EXPECT_FALSE(a.Keys().SetEquals(c.Keys()));
    HashMap<std::string, double> d;
    d.Map("x", 1);
    d.Map("y", 1);
    EXPECT_TRUE(a.Keys().SetEquals(d.Keys())) << "same default comparator, other value type";
    HashMap<std::string, double> e;
    e.KeyComparator(&another);
    e.Map("x", 1);
    e.Map("y", 1);
    EXPECT_FALSE(a.Keys().SetEquals(e.Keys()));
}

TEST(HashMapKeySet, NoneElementsAreNeverMembers) {
    HashMap<std::optional<std::string>, int32_t> m;
    m.Map(std::string("a"), 1);
    std::vector<std::optional<std::string>> withNone = {std::string("a"), std::nullopt};
    // None cannot be a key, so a list that contains it is never covered by the view, even though
    // its other element is present.
    EXPECT_FALSE(m.Keys().IsSupersetOf(withNone));
    EXPECT_FALSE(m.Keys().SetEquals(withNone));
    auto k = m.Keys();
    k.MakeWriteProxy();
    k.UnionWith(withNone);
    // The union passes over the None element without an error, and a was already there, so the
    // count stays at 1.
    EXPECT_EQ(m.Count(), 1);
}

TEST(HashMapKeySet, WalkFailsWhenTheMapChangesUnlessOnTheLastKey) {
    Map m = mapOf({"a", "b", "c"});
    auto keys = m.Keys();
    auto it = keys.GetEnumerator();
    ASSERT_TRUE(it.MoveNext());
    // The walk is on the first of three keys, so this insertion is reported once by the next
    // MoveNext, after which the walk counts as finished.
    m.Map("z", 1);
    EXPECT_THROW(it.MoveNext(), InvalidOperationException);
    EXPECT_FALSE(it.MoveNext()) << "finished after the failure";
    EXPECT_THROW(it.Reset(), NotSupportedException);

    Map n = mapOf({"a"});
    // The view is a temporary that is gone after this line, so the walk has to work without it.
    // With a single key it is already on the last one, and the insertion of z goes unreported.
    auto it2 = n.Keys().GetEnumerator();
    ASSERT_TRUE(it2.MoveNext());
    n.Map("z", 1);
    EXPECT_FALSE(it2.MoveNext());
}

TEST(HashMapKeySet, CountUniqueAndUnfound) {
    Map m = mapOf({"a", "b", "c"});
    auto k = m.Keys();
    // The first number counts distinct elements that are keys and the second those that are not: a
    // and b are found, the repeated a counts once, and x and y are missing.
    EXPECT_EQ(k.CountUniqueAndUnfoundKeys(Texts{"a", "a", "x", "b", "y"}, false), std::make_pair(2, 2));
    // With true the count stops at the first missing element. Only a, a and x are read, which
    // gives one found and one missing.
    EXPECT_EQ(k.CountUniqueAndUnfoundKeys(Texts{"a", "a", "x", "b", "y"}, true), std::make_pair(1, 1));
    Map empty;
    EXPECT_EQ(empty.Keys().CountUniqueAndUnfoundKeys(Texts{"q"}, false), std::make_pair(0, 1));
    EXPECT_EQ(empty.Keys().CountUniqueAndUnfoundKeys(Texts{}, false), std::make_pair(0, 0));
}
