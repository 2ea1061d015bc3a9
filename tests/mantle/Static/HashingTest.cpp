/*
 * Checks the exact bits produced by the hash mixer, how object hashes are combined when some are
 * missing, and the MD5 and prime helpers. Expected values are literal or built from MixHashes,
 * which is itself tested first with known numbers.
 */
#include "mantle/Static/Hashing.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using Larkspan::Mantle::Hashing;

namespace {
// Returns the hash it was given, so the expected mixes can be worked out by hand.
struct Hashed {
    int32_t h;
    int32_t GetHashCode() const { return h; }
};
}  // namespace

TEST(Hashing, MixesRotateAddXor) {
    struct Case {
        std::vector<uint32_t> in;
        uint32_t out;
    };
    // Each step rotates the running hash left by 5, adds the hash itself and xors the next value.
    // For 1, 2, 3: 32 + 1 = 33, xor 2 is 35; then 1120 + 35 = 1155, xor 3 is 1152. The last two
    // cases cover the rotation and the sum wrapping at 32 bits.
    const Case cases[] = {{{1, 0}, 33},           {{1, 2}, 35},           {{1, 2, 3}, 1152},
                          {{1, 2, 3, 4}, 38020},  {{0x80000000u, 0}, 0x80000010u}, {{0xFFFFFFFFu, 0}, 0xFFFFFFFEu}};
    for (const Case& c : cases) {
        uint32_t got = 0;
        if (c.in.size() == 2) got = Hashing::MixHashes(c.in[0], c.in[1]);
        if (c.in.size() == 3) got = Hashing::MixHashes(c.in[0], c.in[1], c.in[2]);
        if (c.in.size() == 4) got = Hashing::MixHashes(c.in[0], c.in[1], c.in[2], c.in[3]);
        EXPECT_EQ(got, c.out);
    }
    EXPECT_EQ(Hashing::MixHashes(int32_t{-1}, int32_t{0}), 0xFFFFFFFEu) << "signed forms give the same bits";
    // The low word goes first: 3 gives 96 + 3 = 99, and xor 5 is 102.
    EXPECT_EQ(Hashing::HashInt64(0x0000000500000003LL), 102);
}

TEST(Hashing, MakeHashToleratesMissingObjects) {
    const Hashed seven{7};
    const Hashed* none = nullptr;
    EXPECT_EQ(Hashing::MakeHash(&seven, none), static_cast<int32_t>(Hashing::MixHashes(7u, 0u)));
    EXPECT_EQ(Hashing::MakeHash(none, none), 0);
    // Empty pointers and optionals count as 0 but keep their place in the mix.
    EXPECT_EQ(Hashing::MakeHash(std::shared_ptr<Hashed>(), std::optional<Hashed>(Hashed{2}), seven),
              static_cast<int32_t>(Hashing::MixHashes(0u, 2u, 7u)));
    EXPECT_EQ(Hashing::SafeGetHashCode(nullptr), 0);
}

TEST(Hashing, DigestAndPrimes) {
    EXPECT_EQ(Hashing::MD5(std::string()), "d41d8cd98f00b204e9800998ecf8427e");
    // A missing text hashes like an empty one.
    EXPECT_EQ(Hashing::MD5(std::nullopt), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Hashing::MD5(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hashing::HashPrimes().size(), 27u);
    EXPECT_EQ(Hashing::HashPrimes()[2], Hashing::DefaultHashPrime);
    EXPECT_EQ(Hashing::HashPrimes().back(), 1610612741);
}
