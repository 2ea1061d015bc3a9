/*
 * Checks the map's untyped interface, where keys and values arrive as boxed Objects and their
 * types are found out at run time. The tables run one call on a fresh map holding a = 1, then look
 * at the exception, the count and the stored values, so a failed call that still changed the map
 * is caught. Further tests cover pair operations, copying out and the collection flags.
 */
#include "mantle/Runtime/HashMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Larkspan::Mantle;

namespace {

using TextToInt = HashMap<std::string, int32_t>;

// The outcome expected of a call: no exception, InvalidCastException, or ArgumentNullException.
enum class Fails { No, Cast, Null };

// The untyped faces see a map holding a → 1.
TextToInt withA() {
    TextToInt m;
    m.Map("a", 1);
    return m;
}

int32_t valueOr(TextToInt& m, const std::string& key) {
    int32_t v = 0;
    // -1 stands for an absent key, so the cases must not store -1 as a value.
    return m.Find(key, v) ? v : -1;
}

// Boxes a std::string rather than the bare pointer, so that the boxed type is the map's key type.
Object text(const char* s) { return Object::Box(std::string(s)); }
Object number(int32_t n) { return Object::Box(n); }

}  // namespace

// UntypedSet reports a wrong type by throwing, while UntypedAdd and UntypedRemove silently ignore
// it. A missing key is no error for any of the three, but a missing value makes UntypedSet throw
// here, since an int32_t cannot hold none.
TEST(HashMapUntyped, AdaptersCastOrIgnoreKeysAndValuesByType) {
    struct Case {
        const char* name;
        std::function<void(TextToInt&)> op;
        Fails fails;
        int32_t count;
        int32_t a;  // the value of a afterwards; -1 when absent
        int32_t b;
    };
    const Case cases[] = {
        {"set right types inserts", [](TextToInt& m) { m.UntypedSet(text("b"), number(2)); }, Fails::No, 2, 1, 2},
        {"set right types replaces", [](TextToInt& m) { m.UntypedSet(text("a"), number(7)); }, Fails::No, 1, 7, -1},
        {"set wrong value type", [](TextToInt& m) { m.UntypedSet(text("a"), text("7")); }, Fails::Cast, 1, 1, -1},
        {"set wrong key type", [](TextToInt& m) { m.UntypedSet(number(3), number(2)); }, Fails::Cast, 1, 1, -1},
        {"set missing key stores nothing", [](TextToInt& m) { m.UntypedSet(Object{}, number(2)); }, Fails::No, 1, 1, -1},
        {"set missing value into ints", [](TextToInt& m) { m.UntypedSet(text("a"), Object{}); }, Fails::Null, 1, 1, -1},
        {"add right types", [](TextToInt& m) { m.UntypedAdd(text("b"), number(2)); }, Fails::No, 2, 1, 2},
        {"add keeps a present key", [](TextToInt& m) { m.UntypedAdd(text("a"), number(9)); }, Fails::No, 1, 1, -1},
        {"add wrong key type ignored", [](TextToInt& m) { m.UntypedAdd(number(3), number(2)); }, Fails::No, 1, 1, -1},
        {"add wrong value type ignored", [](TextToInt& m) { m.UntypedAdd(text("b"), text("2")); }, Fails::No, 1, 1, -1},
        {"add missing value ignored", [](TextToInt& m) { m.UntypedAdd(text("b"), Object{}); }, Fails::No, 1, 1, -1},
        {"add missing key ignored", [](TextToInt& m) { m.UntypedAdd(Object{}, number(2)); }, Fails::No, 1, 1, -1},
        {"remove right type", [](TextToInt& m) { m.UntypedRemove(text("a")); }, Fails::No, 0, -1, -1},
        {"remove wrong type ignored", [](TextToInt& m) { m.UntypedRemove(number(1)); }, Fails::No, 1, 1, -1},
        {"remove missing key ignored", [](TextToInt& m) { m.UntypedRemove(Object{}); }, Fails::No, 1, 1, -1},
        {"clear empties", [](TextToInt& m) { m.UntypedClear(); }, Fails::No, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextToInt m = withA();
        switch (c.fails) {
            case Fails::No: EXPECT_NO_THROW(c.op(m)); break;
            case Fails::Cast: EXPECT_THROW(c.op(m), InvalidCastException); break;
            case Fails::Null: EXPECT_THROW(c.op(m), ArgumentNullException); break;
        }
        // These checks run after the throwing cases too: a rejected call must leave a at 1 and add
        // nothing.
        EXPECT_EQ(m.Count(), c.count);
        EXPECT_EQ(valueOr(m, "a"), c.a);
        EXPECT_EQ(valueOr(m, "b"), c.b);
    }
}

// The two lookups differ on a key of the wrong type: UntypedContains answers false, UntypedGet
// throws. An absent or missing key gives a boxed 0 from UntypedGet, not an empty Object.
TEST(HashMapUntyped, GetAndContainsByKeyType) {
    struct Case {
        const char* name;
        Object key;
        bool castFails;
        int32_t got;  // what the get hands back, boxed
        bool contains;
    };
    const Case cases[] = {
        {"present key", text("a"), false, 1, true},
        {"absent key gives the default", text("z"), false, 0, false},
        {"missing key gives the default", Object{}, false, 0, false},
        {"key of another type", number(1), true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextToInt m = withA();
        EXPECT_EQ(m.UntypedContains(c.key), c.contains);
        if (c.castFails) {
            EXPECT_THROW(m.UntypedGet(c.key), InvalidCastException);
        } else {
            const Object got = m.UntypedGet(c.key);
            // An assertion that ends the test is needed here, because the next line dereferences
            // the pointer.
            ASSERT_NE(got.as<int32_t>(), nullptr);
            EXPECT_EQ(*got.as<int32_t>(), c.got);
        }
        // Neither lookup may insert the key it was asked for.
        EXPECT_EQ(m.Count(), 1);
    }
}

TEST(HashMapUntyped, MissingValueIsStoredWhenValuesCanHoldNone) {
    HashMap<std::string, Object> m;
    m.UntypedAdd(text("added"), Object{});
    EXPECT_EQ(m.Count(), 0);  // a missing value is not a value for Add

    // Object values can hold none, so UntypedSet stores the empty Object as a real entry, where
    // UntypedAdd above skipped it.
    m.UntypedSet(text("set"), Object{});
    ASSERT_EQ(m.Count(), 1);
    EXPECT_TRUE(m.ContainsKey("set"));
    // The result is an empty Object although the key is present, so ContainsKey is what tells such
    // an entry from an absent one.
    EXPECT_FALSE(static_cast<bool>(m.UntypedGet(text("set"))));

    // Any boxed value is a value of an object map, and comes back as it went in.
    m.UntypedSet(text("n"), number(5));
    const Object got = m.UntypedGet(text("n"));
    ASSERT_NE(got.as<int32_t>(), nullptr);
    EXPECT_EQ(*got.as<int32_t>(), 5);
}

// Without a value comparator a pair matches by key alone, so (a, 2) is contained and Remove
// deletes a = 1. With one, the values must match as well.
TEST(HashMapUntyped, PairContainsAndRemoveCompareValuesOnlyWithAValueComparator) {
    struct Case {
        const char* name;
        bool comparator;
        std::pair<std::string, int32_t> pair;
        bool contained;
    };
    const Case cases[] = {
        {"same value, no comparator", false, {"a", 1}, true},
        {"other value, no comparator", false, {"a", 2}, true},
        {"absent key, no comparator", false, {"z", 1}, false},
        {"same value, comparator", true, {"a", 1}, true},
        {"other value, comparator", true, {"a", 2}, false},
        {"absent key, comparator", true, {"z", 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextToInt m = withA();
        if (c.comparator) m.ValueComparator(&Comparator<int32_t>::Default);
        EXPECT_EQ(m.Contains(c.pair), c.contained);
        // Remove must agree with Contains on the same pair; it runs second because it changes the
        // map.
        EXPECT_EQ(m.Remove(c.pair), c.contained);
        // The map holds just a, so a successful Remove means a is gone, and a refused one, even
        // for z, leaves it.
        EXPECT_EQ(m.ContainsKey("a"), !c.contained);
        EXPECT_EQ(m.Count(), c.contained ? 0 : 1);
    }
}

TEST(HashMapUntyped, PairCopyToIsNotImplementedAndOtherArraysAreLeftAlone) {
    TextToInt m = withA();
    // The filler values make a partial write visible after the exception.
    std::vector<std::pair<std::string, int32_t>> pairs(3, {"untouched", -5});
    EXPECT_THROW(m.CopyTo(pairs, 0), NotImplementedException);
    EXPECT_THROW(m.UntypedCopyTo(pairs, 1), NotImplementedException);
    for (const auto& p : pairs) EXPECT_EQ(p, (std::pair<std::string, int32_t>{"untouched", -5}));

    std::vector<int32_t> ints(3, -5);
    // An array of another element type is passed over: no exception, and no element written.
    EXPECT_NO_THROW(m.UntypedCopyTo(ints, 0));
    EXPECT_EQ(ints, (std::vector<int32_t>{-5, -5, -5}));
    EXPECT_EQ(m.Count(), 1);
}

// A fixed size limits growth but does not make the map read-only, so the two flags must stay
// independent.
TEST(HashMapUntyped, CollectionFlags) {
    TextToInt growable;
    auto fixed = TextToInt::FixedCapacity(4);
    EXPECT_FALSE(growable.IsReadOnly());
    EXPECT_FALSE(growable.IsSynchronized());
    EXPECT_FALSE(growable.IsFixedSize());
    EXPECT_TRUE(fixed.IsFixedSize());
    EXPECT_FALSE(fixed.IsReadOnly());
    // The map serves as its own lock object, so the address must be that of the map itself.
    EXPECT_EQ(growable.SyncRoot(), &growable);

    // The untyped views are the map's own views.
    growable.Map("k", 3);
    EXPECT_EQ(growable.UntypedKeys().Count(), 1);
    EXPECT_EQ(growable.UntypedValues().Count(), 1);
}
