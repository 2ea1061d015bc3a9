/*
 * Checks what the mutating, merging and lookup operations of HashMap return and what they leave
 * behind, read back through Count, Version and further lookups. Many tests build small maps with
 * letters, run an operation and compare; the table-driven ones build fresh maps for each case, so
 * the cases do not depend on their order. kCaseBlind supplies a second way of hashing for the
 * tests of comparators, copies and merges. Key 0 is the None key of an int map and is refused, so
 * the loops that fill such maps avoid it.
 */
#include "mantle/Runtime/HashMap.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Larkspan::Mantle;

namespace {

// A text comparator that ignores case: a different hashing from the default one.
class CaseBlind : public Comparator<std::string> {
public:
    static std::string lower(std::string s) {
        // The cast to unsigned char matters: std::tolower is undefined for negative values other
        // than EOF, and a plain char can be negative.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    bool Equals(const std::string& a, const std::string& b) const override { return lower(a) == lower(b); }
    // Hashes the lowered text so that it agrees with Equals: "Key3" and "KEY3" are equal and both
    // hash as "key3". Equal keys with different hashes would be missed by lookups.
    int32_t GetHashCode(const std::string& s) const override { return Comparator<std::string>::Default.GetHashCode(lower(s)); }
    using Comparator<std::string>::Equals;
};
// A map keeps the address of its comparator, so this one lives at namespace scope and outlasts the
// maps that use it.
const CaseBlind kCaseBlind;

HashMap<std::string, int32_t> letters(std::initializer_list<std::pair<const char*, int32_t>> entries) {
    HashMap<std::string, int32_t> m;
    // Map keeps a value that is already stored, so if the list repeats a key, its first entry
    // wins.
    for (auto& [k, v] : entries) m.Map(k, v);
    return m;
}

}  // namespace

TEST(HashMapOperations, MapsBuiltFromEmptySourcesAreWorkingDefaultMaps) {
    HashMap<std::string, int32_t> empty;
    std::vector<HashMap<std::string, int32_t>> built;
    built.emplace_back(empty);
    built.push_back(HashMap<std::string, int32_t>::FromDictionary(std::map<std::string, int32_t>{}));
    built.emplace_back(std::vector<std::string>{}, std::vector<int32_t>{});
    // A value-initialised HashMapParams fails its own Check(), yet the map must still come out
    // with the default layout.
    built.emplace_back(HashMapParams{});
    for (auto& m : built) {
        EXPECT_EQ(m.Count(), 0);
        EXPECT_EQ(m.SlotCount(), 17);
        // 17 slots times the load factor 0.72 is 12.24, which gives a limit of 12 entries.
        EXPECT_EQ(m.Capacity(), 12);
        EXPECT_TRUE(m.Map("a", 1));
        EXPECT_EQ(m["a"], 1);
    }
}

// The returned bool tells whether the map changed. Each case starts again from a = 1, b = 2, so a
// count of 3 means an insert, 1 a removal and 2 a replacement or no change.
TEST(HashMapOperations, InsertFamilyResults) {
    struct Case {
        const char* name;
        std::function<bool(HashMap<std::string, int32_t>&)> op;
        bool result;
        int32_t valueOfA;  // after the op; -1 when a is absent
        int32_t count;
    };
    const Case cases[] = {
        {"Map of a present key keeps the old value", [](auto& m) { return m.Map("a", 9); }, false, 1, 2},
        {"Map of a new key adds", [](auto& m) { return m.Map("c", 3); }, true, 1, 3},
        {"OverMap of a present key replaces", [](auto& m) { return m.OverMap("a", 9); }, true, 9, 2},
        {"Map with overwrite replaces", [](auto& m) { return m.Map("a", 9, true); }, true, 9, 2},
        {"Remap of a present key replaces", [](auto& m) { return m.Remap("a", 9); }, true, 9, 2},
        {"Remap of an absent key adds nothing", [](auto& m) { return m.Remap("z", 9); }, false, 1, 2},
        {"Unmap removes", [](auto& m) { return m.Unmap("a"); }, true, -1, 1},
        {"Unmap of an absent key", [](auto& m) { return m.Unmap("z"); }, false, 1, 2},
        {"Remove of a pair without value comparator ignores the value",
         [](auto& m) { return m.Remove(std::pair<std::string, int32_t>("a", 5)); }, true, -1, 1},
    };
    for (const Case& c : cases) {
        auto m = letters({{"a", 1}, {"b", 2}});
        EXPECT_EQ(c.op(m), c.result) << c.name;
        int32_t v = -1;
        // Find may write to v on a miss too, so the marker for an absent key is put back before
        // the comparison.
        if (!m.Find("a", v)) v = -1;
        EXPECT_EQ(v, c.valueOfA) << c.name;
        EXPECT_EQ(m.Count(), c.count) << c.name;
    }
}

// With a value comparator set, OverMap compares before it writes: 1 over 1 returns false and
// leaves Version alone. The same comparator makes the pair forms of Remove and Contains look at
// the value, so (a, 2) does not match the stored 1.
TEST(HashMapOperations, ValueComparatorDecidesWhetherAnOverwriteChanges) {
    auto m = letters({{"a", 1}});
    m.ValueComparator(&Comparator<int32_t>::Default);
    const int32_t v = m.Version();
    EXPECT_FALSE(m.OverMap("a", 1));
    EXPECT_EQ(m.Version(), v);
    EXPECT_TRUE(m.Remap("a", 1)) << "Remap always counts as a change";
    EXPECT_EQ(m.Version(), v + 1);
    EXPECT_FALSE(m.Remove(std::pair<std::string, int32_t>("a", 2)));
    EXPECT_FALSE(m.Contains(std::pair<std::string, int32_t>("a", 2)));
    EXPECT_TRUE(m.Contains(std::pair<std::string, int32_t>("a", 1)));
}

// The optional result has three outcomes: true when the pair was added, false when the key was
// present, and nullopt when the key itself was refused.
TEST(HashMapOperations, MapWithPreexistingHandsBackTheStoredValue) {
    HashMap<int32_t, int32_t> m;
    int32_t pre = 0;
    EXPECT_EQ(m.Map(7, 1, pre), std::optional<bool>(true));
    EXPECT_EQ(pre, 1);
    // The offered 2 is dropped, and pre receives the 1 stored by the first call.
    EXPECT_EQ(m.Map(7, 2, pre), std::optional<bool>(false));
    EXPECT_EQ(pre, 1);
    EXPECT_EQ(m.Map(0, 3, pre), std::nullopt) << "None key";
}

// Values are paired with keys by position, and keys beyond the end of the values get the default:
// a gets 1, b and c get 0. The result counts the entries added.
TEST(HashMapOperations, MapAllPairsKeysWithValuesAndDefaults) {
    HashMap<std::string, int32_t> m;
    std::vector<std::string> keys = {"a", "b", "c"};
    std::vector<int32_t> values = {1};
    EXPECT_EQ(m.MapAll(keys, values), 3);
    EXPECT_EQ(m["a"], 1);
    EXPECT_EQ(m["b"], 0);
    EXPECT_TRUE(m.ContainsKey("c"));
    EXPECT_EQ(m.MapAll(keys, static_cast<const std::vector<int32_t>*>(nullptr)), 0) << "all present";

    // Three keys do not fit under a fixed limit of 2, and MapAll then adds none of them rather
    // than the first two.
    auto fixed = HashMap<std::string, int32_t>::FixedCapacity(2);
    EXPECT_EQ(fixed.MapAll(keys, values), 0);
    EXPECT_EQ(fixed.Count(), 0);
}

TEST(HashMapOperations, IndexerAndFindRef) {
    HashMap<int32_t, int32_t> m;
    // Reading an absent key gives the default without inserting it; Count is still 0 below.
    EXPECT_EQ(m[5], 0);
    m.Set(0, 5);
    EXPECT_EQ(m.Count(), 0);
    m.Set(5, 50);
    bool found = false;
    int32_t& ref = m.FindRef(5, found);
    EXPECT_TRUE(found);
    const int32_t v = m.Version();
    // A write through the reference goes straight into the stored value, past the map's
    // bookkeeping, so the value becomes 51 while Version stays as it was.
    ref += 1;
    EXPECT_EQ(m[5], 51);
    EXPECT_EQ(m.Version(), v);
    // An absent key still needs something to refer to. The reference then leads to storage outside
    // the entries, so the 99 written there shows up neither as a key nor as a value.
    int32_t& spare = m.FindRef(6, found);
    EXPECT_FALSE(found);
    spare = 99;
    EXPECT_EQ(m.Count(), 1);
    EXPECT_FALSE(m.ContainsKey(6));
    EXPECT_FALSE(m.ContainsValue(99));
}

TEST(HashMapOperations, KeyComparatorIsFixedOnceEntriesExist) {
    HashMap<std::string, int32_t> m;
    // A null comparator selects the default one instead of being stored.
    m.KeyComparator(nullptr);
    EXPECT_EQ(m.KeyComparator(), &Comparator<std::string>::Default);
    m.KeyComparator(&kCaseBlind);
    m.Map("Apple", 1);
    EXPECT_TRUE(m.ContainsKey("APPLE"));
    // Changes are judged by the comparator's address: this second object is rejected once an entry
    // exists, while passing kCaseBlind again is accepted.
    Comparator<std::string> another;
    try {
        m.KeyComparator(&another);
        FAIL() << "expected a throw";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Changing the key comparator of a non-empty HashMap will result in undefined behavior.");
    }
    // The refused call must leave the old comparator in place, or "Apple" could no longer be found
    // by its stored hash.
    EXPECT_EQ(m.KeyComparator(), &kCaseBlind);
    EXPECT_NO_THROW(m.KeyComparator(&kCaseBlind)) << "the same comparator again is no change";
}

TEST(HashMapOperations, CopyKeepsTheSourcesKeyComparator) {
    // A copy used to take the default comparator while reusing the source's stored hashes:
    // lookups in the copy then missed.
    HashMap<std::string, int32_t> source;
    source.KeyComparator(&kCaseBlind);
    // 40 entries take the source past the limits of 12 and 34, so the copy is made from an array
    // that has grown twice.
    for (int i = 0; i < 40; ++i) source.Map("Key" + std::to_string(i), i);
    HashMap<std::string, int32_t> copy(source);
    EXPECT_EQ(copy.KeyComparator(), &kCaseBlind);
    EXPECT_EQ(copy.Count(), 40);
    for (int i = 0; i < 40; ++i) {
        // Looking up in another letter case succeeds only if the copy both hashes and compares
        // with kCaseBlind.
        EXPECT_EQ(copy["KEY" + std::to_string(i)], i);
        EXPECT_TRUE(copy.Unmap("key" + std::to_string(i)));
    }
    EXPECT_EQ(copy.Count(), 0);
    // Emptying the copy must not touch the source, which shows that they share no slots.
    EXPECT_EQ(source.Count(), 40);
}

TEST(HashMapOperations, MergesOfDifferentlyHashingMapsRehashTheirKeys) {
    HashMap<std::string, int32_t> blind;
    blind.KeyComparator(&kCaseBlind);
    blind.Map("Alpha", 1);
    auto plain = letters({{"beta", 2}, {"alpha", 3}});
    // Under the case-blind rules "alpha" is the stored "Alpha", so without overwrite its value
    // stays 1 and beta is the one entry added.
    EXPECT_EQ(blind.Union(plain, false), 1);
    EXPECT_TRUE(blind.ContainsKey("BETA"));
    EXPECT_EQ(blind["ALPHA"], 1);
}

// The result counts changes of every kind, not the final size: Union with overwrite gives 3 added
// + 5 replaced = 8, and SymmetricExcept gives 5 removed + 3 added = 8. Intersect counts removals,
// plus replacements when overwriting.
TEST(HashMapOperations, AlgebraCounts) {
    struct Case {
        const char* name;
        // The second map is ignored by the cases that pass a map to itself, where the operation
        // reads the same entries it changes.
        std::function<int32_t(HashMap<std::string, int32_t>&, HashMap<std::string, int32_t>&)> op;
        int32_t result;
        std::vector<std::string> keysAfter;
    };
    // this: a b c d e (values 1); other: a b c d e f g h (values 2)
    const Case cases[] = {
        {"Union without overwrite adds the 3 new", [](auto& m, auto& o) { return m.Union(o, false); }, 3,
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"Union with overwrite also replaces the 5 shared", [](auto& m, auto& o) { return m.Union(o, true); }, 8,
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"Union with itself", [](auto& m, auto&) { return m.Union(m, true); }, 0, {"a", "b", "c", "d", "e"}},
        {"Except with itself empties", [](auto& m, auto&) { return m.Except(m); }, 5, {}},
        {"SymmetricExcept with itself empties", [](auto& m, auto&) { return m.SymmetricExcept(m); }, 5, {}},
        {"Except removes shared", [](auto& m, auto& o) { return m.Except(o); }, 5, {}},
        {"SymmetricExcept removes shared, adds new", [](auto& m, auto& o) { return m.SymmetricExcept(o); }, 8,
         {"f", "g", "h"}},
        {"Intersect with a superset keeps all", [](auto& m, auto& o) { return m.Intersect(o, false); }, 0,
         {"a", "b", "c", "d", "e"}},
        {"Intersect with overwrite", [](auto& m, auto& o) { return m.Intersect(o, true); }, 5,
         {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        auto m = letters({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}});
        auto o = letters({{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}, {"e", 2}, {"f", 2}, {"g", 2}, {"h", 2}});
        EXPECT_EQ(c.op(m, o), c.result) << c.name;
        EXPECT_EQ(m.Count(), static_cast<int32_t>(c.keysAfter.size())) << c.name;
        // Together with the equal Count above, finding each expected key proves that no other key
        // is left.
        for (const auto& k : c.keysAfter) EXPECT_TRUE(m.ContainsKey(k)) << c.name << " " << k;
    }
    auto m = letters({{"a", 1}, {"b", 1}});
    HashMap<std::string, int32_t> none;
    // Intersecting with an empty map removes both entries, and the removals are what is counted.
    EXPECT_EQ(m.Intersect(none), 2);
    EXPECT_EQ(m.Count(), 0);
    auto m2 = letters({{"a", 1}, {"b", 1}, {"x", 1}});
    auto o2 = letters({{"a", 2}, {"b", 2}});
    // Only x is missing from o2, so one removal is reported; the shared a and b count for nothing
    // without overwrite.
    EXPECT_EQ(m2.Intersect(o2, false), 1);
    EXPECT_FALSE(m2.ContainsKey("x"));
}

TEST(HashMapOperations, MergesNeverOverfillAFixedMap) {
    // Union and SymmetricExcept skip the load limit; into a slot array with no free slot they
    // must neither loop nor overwrite an entry.
    auto fixed = HashMap<int32_t, int32_t>::FixedCapacity(4);  // 5 slots
    HashMap<int32_t, int32_t> many;
    for (int32_t k = 1; k <= 20; ++k) many.Map(k, k);
    fixed.Map(100, 100);
    // One slot is taken by key 100, so four of the twenty keys fit. Count ends at 5, one above the
    // load limit of 4.
    fixed.Union(many);
    EXPECT_EQ(fixed.Count(), 5);
    EXPECT_EQ(fixed.SlotCount(), 5);
    EXPECT_EQ(fixed[100], 100) << "no entry was overwritten";
    int32_t held = 0;
    for (auto [k, v] : fixed) {
        // Both maps store each key as its own value, so a slot with mixed-up key and value would
        // show here.
        EXPECT_EQ(k, v);
        ++held;
    }
    EXPECT_EQ(held, 5);
    HashMap<int32_t, int32_t> more;
    for (int32_t k = 50; k <= 60; ++k) more.Map(k, k);
    // None of the keys 50 to 60 is in the fixed map, so there is nothing to remove and no slot to
    // add into.
    fixed.SymmetricExcept(more);
    EXPECT_EQ(fixed.Count(), 5);
    EXPECT_EQ(fixed[100], 100);
}

TEST(HashMapOperations, MergesGrowAGrowableMap) {
    HashMap<int32_t, int32_t> small;
    HashMap<int32_t, int32_t> big;
    for (int32_t k = 1; k <= 500; ++k) big.Map(k, k);
    EXPECT_EQ(small.Union(big), 500);
    // Merging must leave the map within its load limit, not just with enough slots for the
    // entries.
    EXPECT_GE(small.Capacity(), small.Count());
    for (int32_t k = 1; k <= 500; ++k) ASSERT_EQ(small[k], k);
    HashMap<int32_t, int32_t> sym;
    EXPECT_EQ(sym.SymmetricExcept(big), 500);
    EXPECT_GE(sym.Capacity(), sym.Count());
    for (int32_t k = 1; k <= 500; ++k) ASSERT_TRUE(sym.ContainsKey(k));
}

TEST(HashMapOperations, BulkRemovals) {
    HashMap<int32_t, int32_t> m;
    // Odd keys store themselves and even keys store 0, which UnmapNulls treats as null. It removes
    // 2, 4, 6, 8 and 10; the key predicate then takes 7 and 9, leaving 1, 3 and 5.
    for (int32_t k = 1; k <= 10; ++k) m.Map(k, k % 2 == 0 ? 0 : k);
    EXPECT_EQ(m.UnmapNulls(), 5);
    EXPECT_EQ(m.Count(), 5);
    EXPECT_EQ(m.UnmapAllKeys([](int32_t k) { return k > 5; }), 2);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(m.UnmapAllValues([](int32_t) { return true; }), 3);
    EXPECT_EQ(m.Count(), 0);
    // The emptied slots must be back in the never-used state, not marked as removed, so later
    // searches can stop at them.
    for (int32_t i = 0; i < m.SlotCount(); ++i) EXPECT_TRUE(m.BucketAt(i).IsNeverUsed());
    EXPECT_EQ(m.UnmapAllValues([](int32_t) { return true; }), 0);
}

TEST(HashMapOperations, ThrowingPredicateLeavesACorrectCount) {
    HashMap<int32_t, int32_t> m;
    for (int32_t k = 1; k <= 10; ++k) m.Map(k, k);
    int32_t calls = 0;
    EXPECT_THROW(m.UnmapAllValues([&](int32_t) {
        // The fifth call throws before giving an answer, so four entries are gone and 10 - 4 = 6
        // remain.
        if (++calls == 5) throw std::runtime_error("boom");
        return true;
    }),
                 std::runtime_error);
    EXPECT_EQ(m.Count(), 6);
    int32_t held = 0;
    // Counts again by lookup, so a Count that drifted from the real contents would be noticed.
    for (int32_t k = 1; k <= 10; ++k) held += m.ContainsKey(k) ? 1 : 0;
    EXPECT_EQ(held, 6);
}

TEST(HashMapOperations, PopHandsOutTheValue) {
    auto m = letters({{"a", 1}});
    int32_t old = 0;
    EXPECT_TRUE(m.Pop("a", old));
    EXPECT_EQ(old, 1);
    EXPECT_FALSE(m.Pop("a", old));
    // A failed Pop resets the output to the default instead of leaving the 1 from the call before.
    EXPECT_EQ(old, 0);
}

TEST(HashMapOperations, MovedFromMapStaysUsable) {
    auto m = letters({{"a", 1}});
    HashMap<std::string, int32_t> n(std::move(m));
    EXPECT_EQ(n["a"], 1);
    EXPECT_EQ(m.Count(), 0);  // NOLINT(bugprone-use-after-move)
    // The source of a move must accept inserts again, not merely report itself empty.
    EXPECT_TRUE(m.Map("b", 2));
    HashMap<std::string, int32_t> c;
    c = n;
    EXPECT_EQ(c["a"], 1);
}

TEST(HashMapOperations, FindAsChecksTheStoredType) {
    HashMap<std::string, engine::Value> loose;
    loose.Map("name", engine::Value("Ada"));
    loose.Map("none", engine::Value::null());
    loose.Map("n", engine::Value(3));
    // Starts at -1 so that the reset to 0 on a failed FindAs is visible.
    int64_t n = -1;
    std::string text;
    EXPECT_FALSE(loose.FindAs("name", n)) << "text asked for as a number";
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(loose.FindAs("name", text));
    EXPECT_EQ(text, "Ada");
    EXPECT_TRUE(loose.FindAs("n", n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(loose.FindAs("none", text)) << "a null value is of no type";
    EXPECT_FALSE(loose.FindAs("missing", text));

    struct Base {
        // The virtual destructor makes Base polymorphic, which a run-time check for Derived
        // through a Base pointer requires.
        virtual ~Base() = default;
    };
    struct Derived : Base {};
    HashMap<int32_t, std::shared_ptr<Base>> objects;
    objects.Map(1, std::make_shared<Derived>());
    objects.Map(2, std::make_shared<Base>());
    std::shared_ptr<Derived> d;
    EXPECT_TRUE(objects.FindAs(1, d));
    EXPECT_NE(d, nullptr);
    // d still holds the object from key 1 here, so the null check below proves that a type
    // mismatch clears it.
    EXPECT_FALSE(objects.FindAs(2, d));
    EXPECT_EQ(d, nullptr);
}
