#pragma once

#include <cstdint>

namespace Larkspan::Mantle {

// Division by a slot count fixed for the life of an array, done as two multiplies
// (Lemire's fastmod); exact for every 32-bit dividend and divisor.
struct FastMod32 {
    uint64_t m_Magic = 0;
    uint32_t m_Divisor = 1;

    FastMod32() = default;
    explicit FastMod32(uint32_t divisor) : m_Magic(UINT64_MAX / divisor + 1), m_Divisor(divisor) {}

    uint32_t operator()(uint32_t a) const {
        const uint64_t low = m_Magic * a;
        return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * m_Divisor) >> 64);
    }
};

// The words of a slot's DirtyHash: bits 0 to 30 the key's hash31, bit 31 the collision bit,
// set once any placement has passed over the slot (kept in the slot's tag, see SlotTags).
struct SlotBits {
    static constexpr uint32_t COLLIDED = 0x80000000u;
    static constexpr uint32_t HASHBITS = 0x7FFFFFFFu;
    // A stored hash31 is never 0, so the hash bits alone tell a slot with an entry from a
    // free one (C++ texts have no null to mark a free slot with). A key whose hash31 is 0 is
    // stored, searched and re-placed under this value instead, everywhere alike.
    static constexpr uint32_t ZERO_HASH = 0x7FFFFFFFu;
};

// A slot's byte in the map's tag array: its collision bit (the slot's only record of it), and
// for a slot with an entry seven bits of a mix of its hash31, never all zero, so a byte without
// them is a free slot. Walks over the slots read these bytes and look at a slot itself only
// where the bits match; the slot's hash word and key then decide.
struct SlotTags {
    static constexpr uint8_t COLLIDED = 0x80;
    static constexpr uint8_t HASHBITS = 0x7F;
    static uint8_t HashBits(uint32_t hash31) {
        const auto bits = static_cast<uint8_t>((hash31 * 0x9E3779B1u) >> 25);
        return bits != 0 ? bits : 1;
    }
};

// One slot of a HashMap as the diagnostics hand it out: its whole DirtyHash (the hash31, 0 when
// free, with the collision bit from the tag), key and value. The map keeps the three apart.
template <class K, class V>
struct HashMapBucket {
    static constexpr uint32_t COLLIDED = SlotBits::COLLIDED;
    static constexpr uint32_t HASHBITS = SlotBits::HASHBITS;

    uint32_t DirtyHash = 0;
    K Key{};
    V Value{};

    uint32_t Hash31() const { return DirtyHash & HASHBITS; }
    bool Collided() const { return (DirtyHash & COLLIDED) != 0; }
    bool MightBeEmpty() const { return (DirtyHash & HASHBITS) == 0; }
    bool Occupied() const { return (DirtyHash & HASHBITS) != 0; }
    bool IsNeverUsed() const { return DirtyHash == 0; }
    bool IsRemoved() const { return DirtyHash == COLLIDED; }
};

}  // namespace Larkspan::Mantle
