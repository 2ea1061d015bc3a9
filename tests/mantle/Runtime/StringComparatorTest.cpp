/*
 * Tests the string comparators and the seeded hasher beneath them. Null and empty text both hash
 * to 0 yet stay different in Equals, IsNone and Compare; other text hashes as with the default
 * comparator. The seed is derived from the state of the game's random sequence, so the order of
 * draws and constructions matters in the seed test.
 */
#include "mantle/Runtime/StringComparator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/random/Random.h"
#include "mantle/Runtime/HashMap.h"

using namespace Larkspan::Mantle;

TEST(StringComparator, EmptyTextHashesToZeroOnlyHere) {
    StringComparator sc;
    EXPECT_EQ(sc.GetHashCode(std::string()), 0);
    EXPECT_EQ(sc.GetHashCode(std::nullopt), 0);
    EXPECT_NE(Comparator<std::optional<std::string>>::Default.GetHashCode(std::string()), 0);
    EXPECT_EQ(sc.GetHashCode(std::string("abc")),
              Comparator<std::optional<std::string>>::Default.GetHashCode(std::string("abc")));
    EXPECT_TRUE(sc.IsNone(std::nullopt));
    EXPECT_FALSE(sc.IsNone(std::string()));
    // Null sorts before the empty text although both share the hash 0.
    EXPECT_LT(sc.Compare(std::nullopt, std::string("")), 0);
    PlainStringComparator plain;
    EXPECT_EQ(plain.GetHashCode(""), 0);
    EXPECT_EQ(sc.ToString(), "StringComparator");
}

TEST(StringComparator, MapsKeyedByTheEmptyTextStillWork) {
    // Static, because the map is given only a pointer to it and the comparator must outlive the
    // map.
    static const StringComparator sc;
    HashMap<std::optional<std::string>, int32_t> m;
    m.KeyComparator(&sc);
    EXPECT_TRUE(m.Map(std::string(), 1));
    EXPECT_TRUE(m.Map(std::string("a"), 2));
    EXPECT_EQ(m[std::string()], 1);
    // Removing the entry whose hash is 0 must leave the other key reachable.
    EXPECT_TRUE(m.Unmap(std::string()));
    EXPECT_FALSE(m.ContainsKey(std::string()));
    EXPECT_EQ(m[std::string("a")], 2);
}

TEST(StringComparator, TakesItsSeedFromTheGameSequenceWithoutDrawingFromIt) {
    engine::Random::seed(7);
    const uint32_t first = engine::Random::nextUInt();
    const uint32_t second = engine::Random::nextUInt();
    // Back to the same state, so the two values noted above show whether building a comparator
    // used up a draw.
    engine::Random::seed(7);
    StringComparator a;
    PlainStringComparator b;
    EXPECT_EQ(a.Hasher().Lo, b.Hasher().Lo);  // one state, one seed
    EXPECT_EQ(engine::Random::nextUInt(), first);
    StringComparator c;
    EXPECT_NE(c.Hasher().Lo, a.Hasher().Lo);  // the state moved on, so does the seed
    EXPECT_EQ(engine::Random::nextUInt(), second);
}

TEST(EntropicHasher, SeedsAndSteps) {
    EntropicHasher zero(0);
    EXPECT_EQ(zero.Lo, 0u);
    EXPECT_EQ(zero.Hi, 0xDEADFACEu);
    EntropicHasher h(0);
    h.RotLoHi();
    // One step worked out by hand from Lo = 0: Hi is added to Lo, the sum is mixed with Hi rotated
    // left by 9, and the new halves use rotations by 27 and 19. Unsigned arithmetic wraps at 32
    // bits.
    const uint32_t lo1 = 0xDEADFACEu + 0u;
    const uint32_t hi1 = lo1 ^ ((0xDEADFACEu << 9) | (0xDEADFACEu >> 23));
    EXPECT_EQ(h.Lo, hi1 + ((lo1 << 27) | (lo1 >> 5)));
    EXPECT_EQ(h.Hi, (hi1 << 19) | (hi1 >> 13));
    EXPECT_TRUE(h.Equals(std::nullopt, std::nullopt));
    EXPECT_FALSE(h.Equals(std::string(), std::nullopt));
    EXPECT_EQ(h.GetHashCode(std::string()), 0);
}
