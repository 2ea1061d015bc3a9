/*
 * Checks the rules by which Comparator judges values of many types: type code, being None,
 * equality, hash and order. The tests mostly go through the shared `Default` instance of a type
 * and pin exact hashes where other code may depend on them. Equality ties the rules together,
 * since None means equal to the type's default value and equal values must hash alike. The last
 * tests go below the comparator, to the text hash and text equality helpers in `detail`.
 */
#include "mantle/Runtime/Comparator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/value/EnumNames.h"

using namespace Larkspan::Mantle;

namespace {

// The values run against the alphabet: Zebra is lowest by number and last by name, so an order
// taken from the numbers would fail the tests below.
enum class Animal : int32_t { Zebra = 0, Apple = 1, Mango = 2 };
LS_ENUM_NAMES(Animal, {Animal::Zebra, "Zebra"}, {Animal::Apple, "Apple"}, {Animal::Mango, "Mango"})

enum class Bare : int32_t { A = 0, B = 9, C = 10 };

// Has equality and a hash but no order of its own, which is the case where comparison has nothing
// to go by.
struct Pair {
    int32_t a = 0;
    float b = 0;
    friend bool operator==(const Pair&, const Pair&) = default;
    int32_t GetHashCode() const { return a * 31 + static_cast<int32_t>(b); }
};

// Reduces a comparison to -1, 0 or 1, because the text order promises a sign and not a size.
template <class T>
int sign(T v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

using OptText = std::optional<std::string>;

}  // namespace

// An enumeration reports the code of its underlying integer, 9 here, and an optional text reports
// 18 even when it holds nothing. A structure with no code of its own falls to 1.
TEST(Comparator, TypeCodes) {
    auto code = [](const auto& cmp, const auto& v) { return static_cast<int>(cmp.GetTypeCode(v)); };
    EXPECT_EQ(code(Comparator<bool>::Default, true), 3);
    EXPECT_EQ(code(Comparator<char16_t>::Default, u'a'), 4);
    EXPECT_EQ(code(Comparator<int8_t>::Default, 1), 5);
    EXPECT_EQ(code(Comparator<uint8_t>::Default, 1), 6);
    EXPECT_EQ(code(Comparator<int16_t>::Default, 1), 7);
    EXPECT_EQ(code(Comparator<uint16_t>::Default, 1), 8);
    EXPECT_EQ(code(Comparator<int32_t>::Default, 1), 9);
    EXPECT_EQ(code(Comparator<uint32_t>::Default, 1), 10);
    EXPECT_EQ(code(Comparator<int64_t>::Default, 1), 11);
    EXPECT_EQ(code(Comparator<uint64_t>::Default, 1), 12);
    EXPECT_EQ(code(Comparator<float>::Default, 1), 13);
    EXPECT_EQ(code(Comparator<double>::Default, 1), 14);
    EXPECT_EQ(code(Comparator<engine::DateTime>::Default, engine::DateTime()), 16);
    EXPECT_EQ(code(Comparator<std::string>::Default, ""), 18);
    EXPECT_EQ(code(Comparator<OptText>::Default, std::nullopt), 18);
    EXPECT_EQ(code(Comparator<Animal>::Default, Animal::Apple), 9);
    EXPECT_EQ(code(Comparator<Pair>::Default, Pair{}), 1);
}

// Absent text and empty text are different values: the absent one is None, hashes to 0 and sorts
// before any text, while the empty one is an ordinary text.
TEST(Comparator, TextRules) {
    const auto& c = Comparator<OptText>::Default;
    EXPECT_FALSE(c.IsNone(std::string()));
    EXPECT_TRUE(c.IsNone(std::nullopt));
    EXPECT_EQ(c.GetHashCode(std::nullopt), 0);
    EXPECT_NE(c.GetHashCode(std::string()), 0) << "the default comparator hashes the empty text like any";
    EXPECT_EQ(c.Compare(std::nullopt, std::string("a")), -1);
    EXPECT_EQ(c.Compare(std::string("a"), std::nullopt), 1);
    EXPECT_EQ(c.Compare(std::nullopt, std::nullopt), 0);
    EXPECT_TRUE(c.Equals(std::string("Ab"), std::string("Ab")));
    EXPECT_FALSE(c.Equals(std::string("Ab"), std::string("ab")));
    EXPECT_FALSE(Comparator<std::string>::Default.IsNone(""));
}

TEST(Comparator, TextOrderIsByUtf16CodeUnits) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Plain unit values decide, with no regard to language: "Z" (0x5A) comes before "a" (0x61),
    // and an accented e (0xE9) comes after "e" (0x65). Where one text begins the other, the
    // shorter comes first.
    const Case cases[] = {
        {"Z", "a", -1},
        {"a", "ab", -1},
        {"abc", "abd", -1},
        {"same", "same", 0},
        // U+FF5E (one unit 0xFF5E) comes after U+1F600 (units 0xD83D 0xDE00) in code-unit
        // order, although its code point is smaller.
        {"\xEF\xBD\x9E", "\xF0\x9F\x98\x80", 1},
        {"\xC3\xA9", "e", 1},
        {"\xE2\x82\xAC", "\xC3\xA9", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(Comparator<std::string>::Default.Compare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        // The swapped pair must give the opposite sign, otherwise sorting with this order would be
        // unreliable.
        EXPECT_EQ(sign(Comparator<std::string>::Default.Compare(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(Comparator, EnumerationsOrderByName) {
    const auto& c = Comparator<Animal>::Default;
    EXPECT_LT(c.Compare(Animal::Apple, Animal::Zebra), 0);
    EXPECT_LT(c.Compare(Animal::Mango, Animal::Zebra), 0);
    // None and the hash go by the number even though the order goes by the name: Zebra is None
    // because its value is 0, and Mango hashes to its value 2.
    EXPECT_TRUE(c.IsNone(Animal::Zebra));
    EXPECT_FALSE(c.IsNone(Animal::Apple));
    EXPECT_EQ(c.GetHashCode(Animal::Mango), 2);
    // Without declared names the decimal texts order: "10" before "9".
    EXPECT_LT(Comparator<Bare>::Default.Compare(Bare::C, Bare::B), 0);
}

TEST(Comparator, NumberRules) {
    const auto& l = Comparator<int64_t>::Default;
    EXPECT_TRUE(l.IsNone(0));
    // The two halves of the 64-bit value are combined by exclusive or: 5 ^ 3 is 6, and for -1 both
    // halves are all ones and cancel to 0.
    EXPECT_EQ(l.GetHashCode(0x0000000500000003LL), 6);
    EXPECT_EQ(l.GetHashCode(-1), 0);
    EXPECT_LT(l.Compare(-5, 3), 0);
    const auto& f = Comparator<float>::Default;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(f.IsNone(0.0f));
    EXPECT_TRUE(f.IsNone(-0.0f));
    // Negative zero has its sign bit set, so its raw bits would hash differently from 0.0f. The
    // two are equal, and a map would lose keys if their hashes differed.
    EXPECT_EQ(f.GetHashCode(-0.0f), 0);
    EXPECT_EQ(f.GetHashCode(0.0f), 0);
    // NaN has many bit patterns, all folded to one hash, because this comparator treats NaN as
    // equal to itself, unlike the == operator. It also needs a fixed place in the order, which is
    // below the negative numbers.
    EXPECT_EQ(f.GetHashCode(nan), 0x7F800000);
    EXPECT_EQ(f.GetHashCode(-nan), 0x7F800000);
    EXPECT_TRUE(f.Equals(nan, nan));
    EXPECT_LT(f.Compare(nan, -1.0e38f), 0);
    EXPECT_EQ(f.Compare(nan, nan), 0);
    // Other floats hash to their raw bits, and 0x3F800000 is the bit pattern of 1.0f.
    EXPECT_EQ(f.GetHashCode(1.0f), 0x3F800000);
    EXPECT_TRUE(Comparator<double>::Default.Equals(std::nan(""), std::nan("")));
}

TEST(Comparator, StructuresAndReferences) {
    const auto& s = Comparator<Pair>::Default;
    EXPECT_TRUE(s.IsNone(Pair{}));
    EXPECT_FALSE(s.IsNone(Pair{1, 0}));
    EXPECT_TRUE(s.Equals(Pair{1, 2}, Pair{1, 2}));
    // Uses the structure's own hash: 1 * 31 + 2 = 33.
    EXPECT_EQ(s.GetHashCode(Pair{1, 2}), 33);
    EXPECT_EQ(s.Compare(Pair{1, 2}, Pair{5, 6}), 0) << "structures without their own order are tied";

    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    const auto& r = Comparator<std::shared_ptr<int>>::Default;
    EXPECT_TRUE(r.IsNone(nullptr));
    EXPECT_EQ(r.GetHashCode(nullptr), 0);
    EXPECT_TRUE(r.Equals(a, a));
    // Pointers are equal by identity: the new object also holds 1 but is a different object from
    // `a`.
    EXPECT_FALSE(r.Equals(a, std::make_shared<int>(1)));
    EXPECT_EQ(r.Compare(nullptr, a), -1);
    EXPECT_EQ(r.Compare(a, nullptr), 1);
    EXPECT_LT(r.Compare(a, b), 0);
}

// Two comparators of the same class are still different, as equality here means the same instance.
// The casts select the overload that takes a comparator and give the null argument a type.
TEST(Comparator, IdentityIsTheComparatorEquality) {
    Comparator<int32_t> one, two;
    EXPECT_TRUE(one.Equals(static_cast<const IComparator<int32_t>*>(&one)));
    EXPECT_FALSE(one.Equals(static_cast<const IComparator<int32_t>*>(&two)));
    EXPECT_FALSE(Comparator<int32_t>::Default.Equals(static_cast<const IComparator<int32_t>*>(&one)));
    EXPECT_FALSE(one.Equals(static_cast<const IComparator<int32_t>*>(nullptr)));
}

TEST(Comparator, SubclassEqualityDecidesNone) {
    // IsNone goes through the virtual equality, so a subclass that calls every even number
    // equal to 0 makes them all None.
    class EvenIsNone : public Comparator<int32_t> {
    public:
        // Compares parity, so 4 matches the default 0 and is None while 3 is not. Overriding one
        // overload hides the base's others, and the using declaration below brings them back.
        bool Equals(const int32_t& a, const int32_t& b) const override { return (a % 2 == 0) == (b % 2 == 0); }
        using Comparator<int32_t>::Equals;
    };
    EvenIsNone c;
    EXPECT_TRUE(c.IsNone(4));
    EXPECT_FALSE(c.IsNone(3));
}

TEST(Comparator, NamesItsOwnClass) {
    EXPECT_EQ(Comparator<int32_t>::Default.ToString(), "Comparator<int>");
}

// Stored hashes decide where every text key sits, and so the order maps enumerate in: the
// text hash keeps these values whatever way it is computed.
TEST(Comparator, TextHashValuesStayFixed) {
    // The lengths step across 8 and 16 bytes, where a hash that reads several bytes at a time has
    // to change how it treats the tail. The last text adds bytes outside ASCII, whose sign could
    // leak into a careless computation.
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0x1618224Eu},         {"a", 0xA21B2EEFu},         {"ab", 0xAF915062u},
        {"abc", 0x542CA899u},      {"abcd", 0x0838EAA0u},      {"abcdefg", 0x7B3A3446u},
        {"abcdefgh", 0x24E5EC81u}, {"abcdefghi", 0xCB2B0FEAu}, {"k_1234567899999", 0x74391E52u},
        {"abcdefghijklmnop", 0xB41271AAu}, {"abcdefghijklmnopq", 0x08FA94A9u},
        {"Grüße, 日本語", 0xDF16DB7Au},
    };
    for (const auto& [text, hash] : cases) EXPECT_EQ(detail::HashText(text), hash) << text;
}

// Short texts are compared by overlapping reads: a difference at any byte, or in length, is
// seen whatever the length.
TEST(Comparator, TextEqualityAtEveryLengthAndPosition) {
    for (std::size_t n = 0; n <= 40; ++n) {
        // The letters vary by position, so a read at the wrong offset is less likely to match by
        // chance than in a run of equal bytes.
        std::string a(n, 'x');
        for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<char>('a' + i % 26);
        // The explicit copy has its own buffer, so equality cannot come from comparing addresses.
        EXPECT_TRUE(detail::SameText(a, std::string(a))) << n;
        EXPECT_FALSE(detail::SameText(a, a + "z")) << n;
        for (std::size_t i = 0; i < n; ++i) {
            std::string b = a;
            // '#' never occurs among the letters, so each replacement is a real difference. Over
            // all lengths this tries 820 single-byte changes.
            b[i] = '#';
            EXPECT_FALSE(detail::SameText(a, b)) << n << " at " << i;
        }
    }
}
