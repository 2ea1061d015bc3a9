/*
 * Turns a wanted number of entries into a table size and back. Sizes come from dividing by
 * LoadFactor and letting Primes pick a fitting size; limits come from multiplying by it.
 * StoredSize is the size remembered for the map, and the methods that store it keep it from
 * falling below MinSize.
 */
#include "mantle/Runtime/HashMapParams.h"

#include <algorithm>
#include <cmath>

#include "mantle/Static/Primes.h"

namespace Larkspan::Mantle {

int32_t TruncToInt32(double value) {
    if (std::isnan(value)) return 0;
    // Comes before the range tests, which would send positive infinity to INT32_MAX.
    if (std::isinf(value)) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t TruncToInt32(float value) { return TruncToInt32(static_cast<double>(value)); }

namespace {

float clampLoadFactor(float lf) {
    // std::clamp would pass NaN through, as its comparisons are all false.
    if (std::isnan(lf)) return HashMapParams::LOADFACTOR_MIN;
    return std::clamp(lf, HashMapParams::LOADFACTOR_MIN, HashMapParams::LOADFACTOR_MAX);
}

}  // namespace

HashMapParams::HashMapParams(int32_t initialCapacity, float loadFactor, bool isFixed, int32_t hashPrime)
    : LoadFactor(clampLoadFactor(loadFactor)),
      HashPrime(Primes::NearestTo(static_cast<int32_t>(static_cast<uint32_t>(hashPrime) & 0x7FFFFFFFu))),
      GrowFactor(isFixed ? 1.0f : GROWFACTOR_DEFAULT) {
    // Set in the body because MinSize and StoredSize are declared ahead of the LoadFactor and
    // HashPrime they need. Capacity 10 at 0.72 gives 13.9, so 13 is handed on.
    MinSize = StoredSize = Primes::NextHashableSize(
        TruncToInt32(static_cast<float>(initialCapacity) / LoadFactor), HashPrime, 0);
}

HashMapParams::HashMapParams(int32_t hashPrime, bool isFixed, float loadFactor)
    : HashMapParams(USERCAPACITY_DEFAULT, loadFactor, isFixed, hashPrime) {}

HashMapParams::HashMapParams(int32_t initialCapacity)
    : HashMapParams(initialCapacity, LOADFACTOR_DEFAULT, false, HASHPRIME_DEFAULT) {}

HashMapParams HashMapParams::FixedCapacity(int32_t userCapacity, float loadFactor) {
    return HashMapParams(userCapacity, loadFactor, true, HASHPRIME_DEFAULT);
}

int32_t HashMapParams::CalcLoadLimit(int32_t internalSize) const {
    // The product is rounded to float before the half is added, as it always was.
    const float product = LoadFactor * static_cast<float>(internalSize);
    return TruncToInt32(product + 0.5f);
}

int32_t HashMapParams::CalcInternalSize(int32_t loadLimit) const {
    const int32_t size =
        Primes::NextHashableSize(TruncToInt32(static_cast<float>(loadLimit) / LoadFactor), HashPrime, 0);
    return std::max(MinSize, size);
}

int32_t HashMapParams::StoreLoadLimit(int32_t loadLimit) {
    StoredSize = CalcInternalSize(loadLimit);
    return StoredSize;
}

int32_t HashMapParams::StoreInternalSize(int32_t internalSize) {
    StoredSize = std::max(MinSize, internalSize);
    return StoredSize;
}

int32_t HashMapParams::ResetStoredSize() {
    StoredSize = MinSize;
    return StoredSize;
}

// The step lies in 1 to size - 1, never 0, so size must exceed 1. Hash 5 with prime 101 and size
// 17: 505 % 16 = 9, giving 10.
int32_t HashMapParams::CalcJump(int32_t hash31, int32_t size) const {
    // 32-bit wrap-around product with bit 31 cleared, done unsigned so it is defined.
    const uint32_t h = (static_cast<uint32_t>(hash31) * static_cast<uint32_t>(HashPrime)) & 0x7FFFFFFFu;
    return static_cast<int32_t>(1u + h % static_cast<uint32_t>(size - 1));
}

int32_t HashMapParams::CalcNextSize(int32_t prevSize, int32_t maxSize) const {
    if (IsFixedSize()) return prevSize;
    // Dividing maxSize avoids overflow in the product. At factor 2 and maxSize 12389291, any size
    // above 6194645 goes straight to maxSize.
    if (TruncToInt32(static_cast<float>(maxSize) / GrowFactor) < prevSize) return maxSize;
    return Primes::NextHashableSize(TruncToInt32(GrowFactor * static_cast<float>(prevSize)), HashPrime, 1);
}

}  // namespace Larkspan::Mantle
