/*
 * Converts basic values between types and offers small integer operations such as clamping,
 * wrapping and index tests. Integers::Cast hands its value to ConvertInvariant, which picks a
 * branch at compile time from the source and target types and reports bad input by throwing.
 * Integer targets pass a range check before the final cast, so an out-of-range value throws
 * instead of being cut off. The remaining helpers hold no state.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/text/Number.h"
#include "engine/text/Unicode.h"
#include "engine/text/Utf16.h"

namespace Larkspan::Mantle {

namespace detail {

// Limits the source types that Cast accepts. A string literal is an array and does not qualify, so
// it has to be wrapped in a std::string or std::string_view first.
template <class T>
concept Convertible = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                      std::is_same_v<T, std::string_view> || std::is_same_v<T, char16_t>;

// The invariant text of a basic value: decimal integers, round-trip floats, "True"/"False".
template <class T>
std::string InvariantText(const T& v) {
    // The order of the branches matters: bool and char16_t are integral types too and would be
    // printed as numbers if the integer branches came first. An enum gives the number of its
    // underlying type, not a name.
    if constexpr (std::is_same_v<T, bool>) return engine::formatBool(v);
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) return std::string(v);
    else if constexpr (std::is_same_v<T, char16_t>) return engine::fromUtf16(std::u16string_view(&v, 1));
    else if constexpr (std::is_floating_point_v<T>) return engine::formatRoundTrip(v);
    else if constexpr (std::is_enum_v<T>) return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<T>>(v)));
    else if constexpr (std::is_signed_v<T>) return std::to_string(static_cast<long long>(v));
    else return std::to_string(static_cast<unsigned long long>(v));
}

// Being marked as not returning, it can end a branch of a function that must yield a value.
[[noreturn]] inline void ConversionFailure(const std::string& what) { throw std::invalid_argument(what); }

// A double known to be integral, range-checked into T.
template <class T>
T CheckedIntegral(double rounded) {
    // Written as a negated range test so that NaN, which fails both comparisons, throws as well.
    if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<T>::max()))) {
        throw std::overflow_error("Value was either too large or too small for the target type.");
    }
    return static_cast<T>(rounded);
}

// The platform's conversion of one basic value to another under the invariant culture:
// fractions round half to even into integers, out-of-range values and unreadable texts fail.
template <class T, class U>
T ConvertInvariant(const U& v) {
    // The same type on both sides is returned untouched, with no parsing, rounding or check.
    if constexpr (std::is_same_v<T, U>) {
        return v;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return InvariantText(v);
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        const std::string_view text(v);
        if constexpr (std::is_same_v<T, bool>) {
            // Surrounding white space and letter case are ignored, so " true " is accepted.
            // Numbers are not: "1" throws std::invalid_argument.
            const std::string_view t = engine::trimWhiteSpace(text);
            if (engine::equalsIgnoreCase(t, "True")) return true;
            if (engine::equalsIgnoreCase(t, "False")) return false;
            ConversionFailure("String was not recognized as a valid Boolean.");
        } else if constexpr (std::is_floating_point_v<T>) {
            const auto parsed = engine::parseDouble(text);
            if (parsed.status == engine::ParseStatus::Overflow) throw std::overflow_error("Value was either too large or too small.");
            if (!parsed.ok()) ConversionFailure("Input string was not in a correct format.");
            return static_cast<T>(parsed.value);
        } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
            const auto parsed = engine::parseUInt64(text);
            if (parsed.status == engine::ParseStatus::Overflow) throw std::overflow_error("Value was either too large or too small.");
            if (!parsed.ok()) ConversionFailure("Input string was not in a correct format.");
            // The text is parsed at 64 bits and then checked against the narrower target: "300"
            // for a uint8_t parses well but throws std::overflow_error here.
            if (parsed.value > std::numeric_limits<T>::max()) throw std::overflow_error("Value was either too large or too small.");
            return static_cast<T>(parsed.value);
        } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            const auto parsed = engine::parseInt64(text);
            if (parsed.status == engine::ParseStatus::Overflow) throw std::overflow_error("Value was either too large or too small.");
            if (!parsed.ok()) ConversionFailure("Input string was not in a correct format.");
            using I = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
            // The limits come from the underlying type I, because std::numeric_limits has no
            // useful values for an enum. "200" for an enum over int8_t therefore throws. The check
            // covers only the type's range, not whether the enum names that value.
            return static_cast<T>(CheckedIntegral<I>(static_cast<double>(parsed.value)));
        } else {
            // Reached when the target type is neither text, bool, number nor enum. Such a call
            // still compiles and fails only when it runs.
            ConversionFailure("Invalid cast.");
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        // NaN differs from 0 and so converts to true.
        if constexpr (std::is_floating_point_v<U>) return v != 0;
        else if constexpr (std::is_enum_v<U>) return static_cast<std::underlying_type_t<U>>(v) != 0;
        else return v != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        // Large integers may lose low digits here without an error: 16777217 becomes 16777216 as a
        // float.
        if constexpr (std::is_enum_v<U>) return static_cast<T>(static_cast<std::underlying_type_t<U>>(v));
        else return static_cast<T>(v);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        using I = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
        if constexpr (std::is_floating_point_v<U>) {
            if (std::isnan(v)) throw std::overflow_error("Value was either too large or too small.");
            // Rounding comes before the range check. For a uint8_t, 255.4 becomes 255 and passes,
            // while 255.5 goes to the even 256 and throws. Halves go to the even neighbour, so 2.5
            // gives 2 and 3.5 gives 4.
            return static_cast<T>(CheckedIntegral<I>(engine::roundHalfEven(static_cast<double>(v))));
        } else if constexpr (std::is_same_v<U, bool>) {
            // Handled apart from the other integers because std::in_range does not accept bool.
            return static_cast<T>(static_cast<I>(v ? 1 : 0));
        } else {
            using S = typename std::conditional_t<std::is_enum_v<U>, std::underlying_type<U>, std::type_identity<U>>::type;
            const auto s = static_cast<S>(v);
            // Compares by value across signed and unsigned types, so -1 for a uint32_t throws
            // instead of turning into 4294967295.
            if (!std::in_range<I>(s)) throw std::overflow_error("Value was either too large or too small.");
            return static_cast<T>(static_cast<I>(s));
        }
    } else {
        ConversionFailure("Invalid cast.");
    }
}

}  // namespace detail

// Small integer helpers. Wrap-around arithmetic is done unsigned, so nothing overflows.
struct Integers {
    static constexpr int32_t MaxArraySize = 2146435069;
    // The largest side whose square fits in MaxArraySize: 46329 * 46329 is 2146376241, while 46330
    // * 46330 is already above it.
    static constexpr int32_t MaxArray2DSize = 46329;
    // Half of MaxArraySize, rounded down; CalcExtent never returns more than this.
    static constexpr int32_t MaxArray2DExtent = 1073217534;

    static std::string ToHexString(int32_t value, std::string_view prefix = "");
    static std::string ToHexString(int64_t value, std::string_view prefix = "");
    // Digits of the largest index below n.
    static int32_t CalcDigits(int32_t n);
    static std::string MakeIndexPreformattedString(int32_t size);
    static int32_t RandomIndex(int32_t size);
    static int32_t CalcExtent(int32_t size);
    static int32_t CalcExtent(uint32_t size);

    // Returns the difference itself, not just -1, 0 or 1: comparing 7 with 3 gives 4. Callers
    // should look only at the sign.
    static int32_t Compare(int32_t lhs, int32_t rhs) {
        return static_cast<int32_t>(static_cast<uint32_t>(lhs) - static_cast<uint32_t>(rhs));
    }
    // Swaps the arguments instead of negating the result, as the minimum can't be negated in
    // int32_t.
    static int32_t ReverseCompare(int32_t lhs, int32_t rhs) { return Compare(rhs, lhs); }
    // Negating as unsigned avoids signed overflow. The minimum has no positive counterpart and
    // comes back unchanged, so the result can still be negative for that one input.
    static int32_t Abs(int32_t value) {
        return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
    }
    static int64_t Abs(int64_t value) {
        return value < 0 ? static_cast<int64_t>(0ull - static_cast<uint64_t>(value)) : value;
    }
    static int32_t Sign(int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }
    // Zero counts as positive, unlike in Sign.
    static int32_t SignNoZero(int32_t value) { return value < 0 ? -1 : 1; }
    static int32_t AtLeast(int32_t value, int32_t min) { return value < min ? min : value; }
    static int64_t AtLeast(int64_t value, int64_t min) { return value < min ? min : value; }
    // The flag is not read; the result is the same as without it.
    static int32_t AtLeast(int32_t value, int32_t min, bool /*warn*/) { return AtLeast(value, min); }
    static int32_t AtMost(int32_t value, int32_t max) { return value > max ? max : value; }
    static int64_t AtMost(int64_t value, int64_t max) { return value > max ? max : value; }
    static int32_t AtMost(int32_t value, int32_t max, bool /*warn*/) { return AtMost(value, max); }
    // The bounds are not swapped: with min > max every value at or above min gives max.
    static int32_t Clamp(int32_t value, int32_t min, int32_t max) { return value < min ? min : (value < max ? value : max); }
    static int64_t Clamp(int64_t value, int64_t min, int64_t max) { return value < min ? min : (value < max ? value : max); }
    // Only the upper end is clamped.
    static int32_t ClampIndex(int32_t idx, int32_t sz) { return (idx >= sz || sz == 0) ? sz - 1 : idx; }
    // Brings a negative index round from the end: for -1 and size 5 the remainder is -1, adding 5
    // gives 4, and the second remainder keeps 4. That second step is needed for non-negative
    // indices, where adding the size goes past the end. The 64-bit type leaves room for the sum. A
    // size of 0 would divide by zero, so callers must rule it out.
    static int32_t WrapIndex(int32_t i, int32_t sz) {
        const int64_t s = sz;
        return static_cast<int32_t>(((static_cast<int64_t>(i) % s) + s) % s);
    }
    static bool IsRelatively(int32_t self, int32_t other, float errorPct = 0.05f);
    static bool IsRelatively(int64_t self, int64_t other, float errorPct = 0.05f);
    // The upper bound is excluded, so adjoining ranges share no value, and equal or reversed
    // bounds contain nothing.
    static bool IsBetween(int64_t self, int64_t minInclusive, int64_t maxExclusive) {
        return minInclusive <= self && self < maxExclusive;
    }
    static bool IsBetween(int32_t self, int32_t minInclusive, int32_t maxExclusive) {
        return minInclusive <= self && self < maxExclusive;
    }
    static bool IsBetween(int16_t self, int16_t minInclusive, int16_t maxExclusive) {
        return minInclusive <= self && self < maxExclusive;
    }
    static bool IsIndexTo(int32_t self, int32_t sz) { return 0 <= self && self < sz; }
    // Against a text: its length in UTF-16 code units; an absent text holds no index.
    static bool IsIndexTo(int32_t self, const std::optional<std::string>& text) {
        return self >= 0 && text.has_value() && self < engine::utf16Length(*text);
    }
    template <class Collection>
        requires requires(const Collection& c) { c.size(); }
    // A null collection holds no index. The sign is tested first, so the cast to unsigned only
    // sees values from 0 up.
    static bool IsIndexTo(int32_t self, const Collection* collection) {
        return self >= 0 && collection != nullptr && static_cast<uint64_t>(self) < collection->size();
    }
    // The lowest bit tells parity for negative values too: -3 ends in a 1 bit and is odd, with no
    // negative remainder to handle.
    static bool IsEven(int64_t value) { return (static_cast<uint64_t>(value) & 1u) == 0; }
    static bool IsEven(uint64_t value) { return (value & 1u) == 0; }
    static bool IsEven(int32_t value) { return (static_cast<uint32_t>(value) & 1u) == 0; }
    static bool IsEven(uint32_t value) { return (value & 1u) == 0; }
    static bool IsPrime(int32_t value);
    static bool IsPrime(uint32_t value);
    static bool ToBool(int32_t value) { return value != 0; }
    static int32_t ToInt(bool value) { return value ? 1 : 0; }
    // Reduces a value to 0 or 1 rather than dropping high bits: 256 gives 1, and so does any other
    // non-zero value, negative ones included in the signed forms.
    static int32_t Truncate(uint64_t value) { return value != 0 ? 1 : 0; }
    static int32_t Truncate(uint32_t value) { return value != 0 ? 1 : 0; }
    static int32_t Truncate(int64_t value) { return value != 0 ? 1 : 0; }
    static int32_t Truncate(int32_t value) { return value != 0 ? 1 : 0; }
    // The value converted to the basic type T under the invariant culture; a failed
    // conversion throws (std::invalid_argument, std::overflow_error).
    template <class T, class U>
        requires detail::Convertible<U>
    static T Cast(const U& value) {
        // T is given by the caller and U is deduced. Only U is constrained, so an unsupported T
        // shows up as an exception rather than a compile error.
        return detail::ConvertInvariant<T>(value);
    }
};

}  // namespace Larkspan::Mantle
