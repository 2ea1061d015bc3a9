#pragma once

#include <cstdint>

namespace Larkspan::Mantle {

// Float to int as the map's sizing has always done it: truncate toward zero, saturate above
// the range, infinities to the minimum, NaN to 0. Written with explicit checks so no
// conversion is ever undefined.
int32_t TruncToInt32(float value);
int32_t TruncToInt32(double value);

// The sizing parameters of one HashMap: a small value, copied into every map.
struct HashMapParams {
    static constexpr int32_t USERCAPACITY_DEFAULT = 10;
    static constexpr int32_t HASHPRIME_DEFAULT = 101;
    static constexpr int32_t INTERNALSIZE_MIN = 3;
    static constexpr int32_t INTERNALSIZE_MAX = 12389291;
    static constexpr float LOADFACTOR_DEFAULT = 0.72f;
    static constexpr float LOADFACTOR_MIN = 0.072f;
    static constexpr float LOADFACTOR_MAX = 1.0f;
    static constexpr float GROWFACTOR_MIN = 1.05f;
    static constexpr float GROWFACTOR_DEFAULT = 2.0f;
    static constexpr bool UNMAP_NULLS_DEFAULT = false;

    int32_t MinSize = 0;
    int32_t StoredSize = 0;
    float LoadFactor = 0.0f;
    int32_t HashPrime = 0;
    float GrowFactor = 0.0f;

    // All zero: not valid (Check fails); a map given it takes Default.
    constexpr HashMapParams() = default;
    HashMapParams(int32_t initialCapacity, float loadFactor, bool isFixed, int32_t hashPrime);
    HashMapParams(int32_t hashPrime, bool isFixed, float loadFactor);
    // A bare capacity stands for parameters wherever they are expected.
    HashMapParams(int32_t initialCapacity);  // NOLINT(google-explicit-constructor)

    // Raw fields, for constants that must exist before any dynamic initialisation.
    struct Raw {};
    constexpr HashMapParams(Raw, int32_t minSize, int32_t storedSize, float loadFactor, int32_t hashPrime,
                            float growFactor)
        : MinSize(minSize), StoredSize(storedSize), LoadFactor(loadFactor), HashPrime(hashPrime),
          GrowFactor(growFactor) {}

    // Capacity 10, load factor 0.72, growable, hash prime 101; spelt out so that maps made
    // during static initialisation anywhere already see it.
    static const HashMapParams Default;
    static HashMapParams FixedCapacity(int32_t userCapacity, float loadFactor = LOADFACTOR_DEFAULT);

    bool IsFixedSize() const { return GrowFactor < GROWFACTOR_MIN; }
    bool Check() const { return MinSize >= 1 && HashPrime >= 4 && GrowFactor >= 1.0f; }

    int32_t CalcLoadLimit(int32_t internalSize) const;
    int32_t CalcLoadLimit() const { return CalcLoadLimit(StoredSize); }
    int32_t CalcInternalSize(int32_t loadLimit) const;
    int32_t StoreLoadLimit(int32_t loadLimit);
    int32_t StoreInternalSize(int32_t internalSize);
    int32_t ResetStoredSize();
    int32_t CalcJump(int32_t hash31, int32_t size) const;
    int32_t CalcNextSize(int32_t prevSize, int32_t maxSize) const;

    friend bool operator==(const HashMapParams&, const HashMapParams&) = default;
};

inline constexpr HashMapParams HashMapParams::Default{HashMapParams::Raw{}, 17, 17, 0.72f, 101, 2.0f};

}  // namespace Larkspan::Mantle
