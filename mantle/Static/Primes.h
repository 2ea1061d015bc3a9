#pragma once

#include <cstdint>
#include <span>

namespace Larkspan::Mantle {

// Prime sizes for the open-addressing hash map: the ladder of hashable sizes (about 15 % a
// rung) and the searches above it.
struct Primes {
    static constexpr int32_t MinValue = 3;
    static constexpr int32_t MaxValue = 2146435069;  // 0x7FEFFFFD, the largest slot count
    static constexpr int32_t MaxSizePrime = 12389291;
    static constexpr int64_t MaxLongValue = 4611686018427387847LL;          // largest prime < 2^62
    static constexpr int64_t MaxUnsignedLongValue = 9223372036854775783LL;  // largest prime < 2^63

    // The 92 rungs, ascending; built once on first use.
    static std::span<const int32_t> HashableSizes();

    static bool IsPrime(int32_t value);
    static bool IsPrimeNoLookup(int32_t value);
    static bool IsPrimeNoLookup(int32_t value, int32_t sqrt);
    static bool IsPrimeLookup(int32_t value);
    static bool IsPrime(int64_t value);
    static bool IsLongPrimeNoLookup(int64_t value);
    static bool IsLongPrimeNoLookup(int64_t value, int64_t sqrt);

    static int32_t NearestTo(int32_t value);
    // NearestTo of an engine random integer in [min, max).
    static int32_t GetRandom(int32_t min, int32_t max);

    static int32_t NextHashableSize(int32_t current, int32_t hashprime, int32_t incr);
    static int32_t Next(int32_t current, int32_t hashprime);
    static int32_t NextNoLookup(int32_t current, int32_t hashprime);
    static int64_t Next(int64_t current);
    static int64_t NextLongNoLookup(int64_t current);
};

}  // namespace Larkspan::Mantle
