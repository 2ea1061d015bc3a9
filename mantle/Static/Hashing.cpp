/*
 * Supplies the table of hash-table primes and turns an MD5 digest into hex text.
 */
#include "mantle/Static/Hashing.h"

#include "engine/crypto/Crypto.h"
#include "mantle/Static/Bitwise.h"

namespace Larkspan::Mantle {

namespace {
// Ascending, and from 193 on each is about twice the one before. The last still fits in int32_t;
// doubling it again would not.
constexpr std::array<int32_t, 27> HASHPRIMES = {
    53,      97,      101,      193,      389,      769,       1543,      3079,      6151,
    12289,   24593,   49157,    98317,    196613,   393241,    786433,    1572869,   3145739,
    6291469, 12582917, 25165843, 50331653, 100663319, 201326611, 402653189, 805306457, 1610612741};
}  // namespace

std::span<const int32_t> Hashing::HashPrimes() { return HASHPRIMES; }

std::string Hashing::MD5(const std::optional<std::string>& text) {
    // A missing text gives the same digest as an empty one.
    const std::array<uint8_t, 16> digest = engine::md5(text ? std::string_view(*text) : std::string_view());
    return Bitwise::ToHexString(digest);
}

}  // namespace Larkspan::Mantle
