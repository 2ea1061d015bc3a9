/*
 * Offers stateless helpers for treating integers as sets of bits. The flag methods take an
 * enumerator, convert it to a signed integer of the target's width through two private helpers,
 * and then apply one bitwise operation. Signed overloads and the lowest-bit templates move to the
 * unsigned type of the same width before doing arithmetic. Updating methods change their first
 * argument in place, while the others return a result.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

namespace Larkspan::Mantle {

// Flag tests and updates on integers holding enumeration flags, trailing-zero counts,
// lowest-set-bit operations, logical not and lower-case hex text of bytes. Signed values are
// handled by their two's complement pattern, through unsigned arithmetic.
struct Bitwise {
    // Every bit of the flag must be set: 5 has flag 4 but not flag 6, since only one of its two
    // bits is there. A flag of 0 is therefore always present.
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static bool HasFlag(int32_t self, TFlag flag) {
        const auto f = flag32(flag);
        return (self & f) == f;
    }
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static bool HasFlag(int64_t self, TFlag flag) {
        const auto f = flag64(flag);
        return (self & f) == f;
    }
    // Returns the shared bits themselves, not a yes or no: 13 masked with 6 gives 4.
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static int32_t Mask(int32_t self, TFlag mask) { return self & flag32(mask); }
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static int64_t Mask(int64_t self, TFlag mask) { return self & flag64(mask); }
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static void SetFlag(int32_t& self, TFlag flag) { self |= flag32(flag); }
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static void SetFlag(int64_t& self, TFlag flag) { self |= flag64(flag); }
    // Sets or clears according to the last argument; the value's other bits are left alone.
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static void SetFlag(int32_t& self, TFlag flag, bool set) {
        if (set) self |= flag32(flag);
        else self &= ~flag32(flag);
    }
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static void SetFlag(int64_t& self, TFlag flag, bool set) {
        if (set) self |= flag64(flag);
        else self &= ~flag64(flag);
    }
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static void ClearFlag(int32_t& self, TFlag flag) { self &= ~flag32(flag); }
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static void ClearFlag(int64_t& self, TFlag flag) { self &= ~flag64(flag); }
    // For a flag of several bits each one flips separately: 5 toggled with 6 becomes 3. Toggling
    // twice restores the value.
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static void ToggleFlag(int32_t& self, TFlag flag) { self ^= flag32(flag); }
    template <class TFlag>
        requires std::is_enum_v<TFlag>
    static void ToggleFlag(int64_t& self, TFlag flag) { self ^= flag64(flag); }

    // Trailing zero bits in the value's own width; 0 gives the width.
    static int32_t CTZ(uint8_t bits);
    // The cast keeps the width, so -128 is read as 0x80 and gives 7.
    static int32_t CTZ(int8_t bits) { return CTZ(static_cast<uint8_t>(bits)); }
    static int32_t CTZ(uint16_t bits);
    static int32_t CTZ(int16_t bits) { return CTZ(static_cast<uint16_t>(bits)); }
    static int32_t CTZ(uint32_t bits);
    static int32_t CTZ(int32_t bits) { return CTZ(static_cast<uint32_t>(bits)); }
    static int32_t CTZ(uint64_t bits);
    static int32_t CTZ(int64_t bits) { return CTZ(static_cast<uint64_t>(bits)); }

    // The lowest set bit alone; the value with it cleared.
    template <class T>
        requires std::is_integral_v<T>
    static T LSB(T bits) {
        using U = std::make_unsigned_t<T>;
        const U u = static_cast<U>(bits);
        // Small types are promoted to int in the subtraction, so the casts bring the result back
        // to the type's width. 12 gives 4, and 0 gives 0.
        return static_cast<T>(static_cast<U>(u & static_cast<U>(U{0} - u)));
    }
    template <class T>
        requires std::is_integral_v<T>
    static T LSBye(T bits) {
        using U = std::make_unsigned_t<T>;
        const U u = static_cast<U>(bits);
        // Subtracting 1 flips the lowest set bit and the zeros below it, and the AND removes them:
        // 12 & 11 is 8. For 0 the subtraction wraps to all ones and the result stays 0.
        return static_cast<T>(static_cast<U>(u & static_cast<U>(u - U{1})));
    }

    // A logical not: 1 for 0, else 0.
    static int32_t NOT(uint32_t value) { return value == 0 ? 1 : 0; }
    static int32_t NOT(int32_t value) { return value == 0 ? 1 : 0; }
    static int32_t NOT(uint64_t value) { return value == 0 ? 1 : 0; }
    static int32_t NOT(int64_t value) { return value == 0 ? 1 : 0; }

    // Two lower-case hex digits per byte, high nibble first.
    static std::string ToHexString(std::span<const uint8_t> bytes);
    // Expects 0 to 15: 9 gives '9' and 10 gives 'a'.
    static char GetNybbleHex(int32_t b) { return static_cast<char>(b < 10 ? '0' + b : 'a' + (b - 10)); }

private:
    template <class TFlag>
    static int32_t flag32(TFlag f) {
        // Only the low 32 bits survive. An unsigned enumerator 0x80000000 becomes the negative
        // number with the same bit pattern.
        return static_cast<int32_t>(static_cast<int64_t>(static_cast<std::underlying_type_t<TFlag>>(f)));
    }
    template <class TFlag>
    static int64_t flag64(TFlag f) {
        // The underlying type decides how a narrower flag widens: a signed -1 sets all 64 bits,
        // while an unsigned 32-bit 0xFFFFFFFF sets just the low 32.
        return static_cast<int64_t>(static_cast<std::underlying_type_t<TFlag>>(f));
    }
};

}  // namespace Larkspan::Mantle
