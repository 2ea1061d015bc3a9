#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/scene/Scene.h"
#include "engine/time/DateTime.h"
#include "engine/value/EnumNames.h"
#include "mantle/Abstract/IComparator.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

namespace detail {

// The text hash: any fixed, well-spread hash of the text serves; this one reads eight bytes a
// step so short keys cost a few multiplies.
[[gnu::always_inline]] inline uint32_t HashText(std::string_view s) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = 0x243F6A8885A308D3ull ^ (s.size() * kMul);
    const char* p = s.data();
    std::size_t n = s.size();
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        // The last one to seven bytes as a zero-extended little-endian word, gathered from
        // overlapping fixed-size reads: a copy of variable length would be a byte loop and a
        // stalled reload.
        uint64_t w;
        if (s.size() >= 8) {
            std::memcpy(&w, p + n - 8, 8);
            w >>= (8 - n) * 8;
        } else if (n >= 4) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            w = lo | (static_cast<uint64_t>(hi) << ((n - 4) * 8));
        } else {
            w = static_cast<uint64_t>(static_cast<uint8_t>(p[0])) |
                static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << (n / 2 * 8) |
                static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << ((n - 1) * 8);
        }
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

// Whether n bytes (one to two words long) agree, by the first and the last word.
template <class Word>
bool SameEnds(const char* p, const char* q, std::size_t n) {
    Word p0, p1, q0, q1;
    std::memcpy(&p0, p, sizeof(Word));
    std::memcpy(&q0, q, sizeof(Word));
    std::memcpy(&p1, p + n - sizeof(Word), sizeof(Word));
    std::memcpy(&q1, q + n - sizeof(Word), sizeof(Word));
    return ((p0 ^ q0) | (p1 ^ q1)) == 0;
}

// Equality of two texts, with the short ones (the usual keys) compared by a few fixed-size
// reads in place of a call.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8 && n <= 16) return SameEnds<uint64_t>(a.data(), b.data(), n);
    if (n >= 4 && n < 8) return SameEnds<uint32_t>(a.data(), b.data(), n);
    return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
}

// The readable name of a comparator's own class, by the type toolbox.
std::string ComparatorClassName(const std::type_info& type);

// Ordinal order of two texts by their UTF-16 code units (the game's platform order), read
// straight from the UTF-8 bytes: the difference of the first differing code units.
int32_t CompareOrdinalUtf16(std::string_view a, std::string_view b);

template <class T>
struct IsOptionalString : std::false_type {};
template <>
struct IsOptionalString<std::optional<std::string>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {
    using Element = U;
};

template <class T>
struct IsHandle : std::false_type {};
template <class U>
struct IsHandle<engine::Handle<U>> : std::true_type {};

template <class T>
constexpr bool IsText = std::is_same_v<T, std::string> || IsOptionalString<T>::value;

template <class T>
constexpr bool IsReference = std::is_pointer_v<T> || IsSharedPtr<T>::value;

template <class T>
constexpr int IntegralCode() {
    if constexpr (std::is_same_v<T, bool>) return 3;
    else if constexpr (std::is_same_v<T, char16_t>) return 4;
    else if constexpr (sizeof(T) == 1) return std::is_signed_v<T> ? 5 : 6;
    else if constexpr (sizeof(T) == 2) return std::is_signed_v<T> ? 7 : 8;
    else if constexpr (sizeof(T) == 4) return std::is_signed_v<T> ? 9 : 10;
    else return std::is_signed_v<T> ? 11 : 12;
}

template <class T>
constexpr TypeCode CodeOf() {
    int code = 1;  // any object or structure
    if constexpr (IsText<T>) code = 18;
    else if constexpr (std::is_enum_v<T>) code = IntegralCode<std::underlying_type_t<T>>();
    else if constexpr (std::is_integral_v<T>) code = IntegralCode<T>();
    else if constexpr (std::is_same_v<T, float>) code = 13;
    else if constexpr (std::is_same_v<T, double>) code = 14;
    else if constexpr (std::is_same_v<T, engine::DateTime>) code = 16;
    return static_cast<TypeCode>(code);
}

inline int32_t Hash64(uint64_t bits) { return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32)); }

// An enumeration's value name as declared with the engine's enumeration names; the decimal
// number for a value without one (and for enumerations that declare no names).
template <class E>
std::string EnumValueName(E value) {
    if constexpr (engine::NamedEnum<E>) {
        return engine::enumText(value);
    } else {
        return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)));
    }
}

template <class T>
concept HasStdHash = requires(const T& v) {
    { std::hash<T>{}(v) } -> std::convertible_to<std::size_t>;
};
template <class T>
concept HasOwnHash = requires(const T& v) {
    { v.GetHashCode() } -> std::convertible_to<int32_t>;
};

// The default rules per kind of T; the static forms let the map skip the virtual call when it
// uses the shared default comparator.
template <class T>
struct DefaultRules {
    static bool Missing(const T& obj) {
        if constexpr (IsOptionalString<T>::value) return !obj.has_value();
        else if constexpr (IsHandle<T>::value) return obj.empty();
        else if constexpr (IsReference<T>) return obj == nullptr;
        else return false;
    }

    // Equal and Hash are kept inline in the map's search: for text keys the calls cost a lookup
    // about a tenth of its time.
    [[gnu::always_inline]] static bool Equal(const T& a, const T& b) {
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
            return a == b || (std::isnan(a) && std::isnan(b));
        } else if constexpr (IsReference<T> || IsHandle<T>::value) {
            return a == b;
        } else if constexpr (std::is_same_v<T, std::string>) {
            return SameText(a, b);
        } else {
            static_assert(std::equality_comparable<T>, "a key or value type needs operator==");
            return a == b;
        }
    }

    static bool None(const T& obj) {
        if constexpr (std::is_same_v<T, std::string>) return false;  // a text is never None
        else if (Missing(obj)) return true;
        else if constexpr (IsText<T> || IsReference<T>) return false;
        else if constexpr (IsHandle<T>::value) return !obj.alive();
        else return Equal(obj, T{});
    }

    [[gnu::always_inline]] static int32_t Hash(const T& obj) {
        if constexpr (std::is_same_v<T, std::string>) {
            return static_cast<int32_t>(HashText(obj));
        } else if constexpr (IsOptionalString<T>::value) {
            return obj ? static_cast<int32_t>(HashText(*obj)) : 0;
        } else if constexpr (std::is_enum_v<T>) {
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<std::underlying_type_t<T>>(obj)));
        } else if constexpr (std::is_same_v<T, bool>) {
            return obj ? 1 : 0;
        } else if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
            return Hash64(static_cast<uint64_t>(obj));
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<int32_t>(static_cast<uint32_t>(obj));
        } else if constexpr (std::is_same_v<T, float>) {
            if (obj == 0.0f) return 0;
            if (std::isnan(obj)) return 0x7F800000;
            return std::bit_cast<int32_t>(obj);
        } else if constexpr (std::is_same_v<T, double>) {
            if (obj == 0.0) return 0;
            if (std::isnan(obj)) return Hash64(0x7FF8000000000000ull);
            return Hash64(std::bit_cast<uint64_t>(obj));
        } else if constexpr (std::is_same_v<T, engine::DateTime>) {
            return Hash64(static_cast<uint64_t>(obj.ticks()));
        } else if constexpr (std::is_same_v<T, engine::Scene>) {
            return obj.handle;  // a scene's identity is its handle
        } else if constexpr (IsHandle<T>::value) {
            // An engine object's own hash is its instance id, kept by the handle after destruction.
            return obj.instanceId();
        } else if constexpr (IsReference<T>) {
            if (obj == nullptr) return 0;
            return Hash64(reinterpret_cast<uintptr_t>(&*obj));
        } else if constexpr (HasOwnHash<T>) {
            return static_cast<int32_t>(obj.GetHashCode());
        } else if constexpr (HasStdHash<T>) {
            return Hash64(static_cast<uint64_t>(std::hash<T>{}(obj)));
        } else {
            static_assert(HasStdHash<T>, "a key type needs std::hash or a GetHashCode() member");
            return 0;
        }
    }

    static int32_t Order(const T& a, const T& b) {
        if constexpr (IsText<T>) {
            if constexpr (IsOptionalString<T>::value) {
                if (!a) return b ? -1 : 0;
                if (!b) return 1;
                return CompareOrdinalUtf16(*a, *b);
            } else {
                return CompareOrdinalUtf16(a, b);
            }
        } else if constexpr (std::is_enum_v<T>) {
            // Enumerations order by the ordinal order of their value names, not their numbers.
            if (a == b) return 0;
            const std::string na = EnumValueName(a), nb = EnumValueName(b);
            return CompareOrdinalUtf16(na, nb);
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
            const bool an = std::isnan(a), bn = std::isnan(b);
            if (an || bn) return an && bn ? 0 : (an ? -1 : 1);
            return a < b ? -1 : (b < a ? 1 : 0);
        } else if constexpr (std::is_arithmetic_v<T>) {
            return a < b ? -1 : (b < a ? 1 : 0);
        } else if constexpr (IsHandle<T>::value) {
            // Engine objects declare no order: their text forms (names) decide.
            if (a == b) return 0;
            if (!a.alive()) return -1;
            if (!b.alive()) return 1;
            return CompareOrdinalUtf16(a->name(), b->name());
        } else if constexpr (IsReference<T>) {
            if (a == b) return 0;
            if (a == nullptr) return -1;
            if (b == nullptr) return 1;
            using E = std::remove_cvref_t<decltype(*a)>;
            if constexpr (std::three_way_comparable<E>) {
                auto c = *a <=> *b;
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            } else {
                return 0;
            }
        } else if constexpr (std::three_way_comparable<T>) {
            auto c = a <=> b;
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            return 0;  // a structure without its own order: every two are tied
        }
    }
};

// Boxed objects ask their run-time type: a loose engine value answers by its kind, an engine
// object handle as the engine object it names (a destroyed one is None), a scene by its
// handle, the boxed primitives, texts, dates and enumerations by their type code; any other
// boxed value is equal only to itself.
template <>
struct DefaultRules<Object> {
    static TypeCode Code(const Object& obj);
    static bool Missing(const Object& obj);
    static bool Equal(const Object& a, const Object& b);
    static bool None(const Object& obj);
    static int32_t Hash(const Object& obj);
    static int32_t Order(const Object& a, const Object& b);
};

}  // namespace detail

// The default comparator of every type, with one shared instance per type. The standard
// forms forward through the virtual slots, so a subclass's override applies everywhere.
template <class T>
class Comparator : public IComparator<T> {
public:
    using Rules = detail::DefaultRules<T>;

    static const Comparator Default;

    constexpr Comparator() = default;

    TypeCode GetTypeCode([[maybe_unused]] const T& obj) const override {
        if constexpr (std::is_same_v<T, Object>) return Rules::Code(obj);
        else return detail::CodeOf<T>();
    }
    bool IsNone(const T& obj) const override {
        if constexpr (std::is_same_v<T, std::string>) return false;
        else if (Rules::Missing(obj)) return true;
        else if constexpr (detail::IsText<T> || detail::IsReference<T>) return false;
        else return this->Equals(obj, T{});  // a destroyed engine object equals none
    }
    bool Equals(const T& a, const T& b) const override { return Rules::Equal(a, b); }
    int32_t GetHashCode(const T& obj) const override { return Rules::Hash(obj); }
    int32_t Compare(const T& a, const T& b) const override { return Rules::Order(a, b); }
    using IComparator<T>::Equals;

    std::string ToString() const { return detail::ComparatorClassName(typeid(*this)); }
};

// Constant-initialised (the constructor is constexpr), so maps made during static
// initialisation anywhere already find it.
template <class T>
const Comparator<T> Comparator<T>::Default{};

}  // namespace Larkspan::Mantle
