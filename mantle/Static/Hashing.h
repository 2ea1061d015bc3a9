#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Larkspan::Mantle {

// The pieces the library's value types make their hash codes from. All arithmetic is on
// unsigned 32-bit words with wrap-around; signed arguments are taken by their bits.
struct Hashing {
    static constexpr int32_t DefaultHashPrime = 101;

    // A read-only view of the table of hash-table primes.
    static std::span<const int32_t> HashPrimes();

    // The object's own hash (a GetHashCode() member, else std::hash); 0 for a missing one.
    template <class T>
    static int32_t SafeGetHashCode(const T& obj) {
        if constexpr (std::is_pointer_v<T> || IsSmartPointer<T>::value) {
            return obj ? SafeGetHashCode(*obj) : 0;
        } else if constexpr (IsOptional<T>::value) {
            return obj ? SafeGetHashCode(*obj) : 0;
        } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return 0;
        } else if constexpr (requires { { obj.GetHashCode() } -> std::convertible_to<int32_t>; }) {
            return static_cast<int32_t>(obj.GetHashCode());
        } else {
            const auto h = static_cast<uint64_t>(std::hash<T>{}(obj));
            return static_cast<int32_t>(static_cast<uint32_t>(h) ^ static_cast<uint32_t>(h >> 32));
        }
    }

    static int32_t HashInt64(int64_t x) {
        const auto u = static_cast<uint64_t>(x);
        return static_cast<int32_t>(MixHashes(static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32)));
    }

    static uint32_t MixHashes(uint32_t h0, uint32_t h1) { return Step(h0) ^ h1; }
    static uint32_t MixHashes(uint32_t h0, uint32_t h1, uint32_t h2) { return Step(Step(h0) ^ h1) ^ h2; }
    static uint32_t MixHashes(uint32_t h0, uint32_t h1, uint32_t h2, uint32_t h3) {
        return Step(Step(Step(h0) ^ h1) ^ h2) ^ h3;
    }
    static uint32_t MixHashes(int32_t h0, int32_t h1) { return MixHashes(U(h0), U(h1)); }
    static uint32_t MixHashes(int32_t h0, int32_t h1, int32_t h2) { return MixHashes(U(h0), U(h1), U(h2)); }
    static uint32_t MixHashes(int32_t h0, int32_t h1, int32_t h2, int32_t h3) {
        return MixHashes(U(h0), U(h1), U(h2), U(h3));
    }

    template <class A, class B>
    static int32_t MakeHash(const A& a, const B& b) {
        return static_cast<int32_t>(MixHashes(SafeGetHashCode(a), SafeGetHashCode(b)));
    }
    template <class A, class B, class C>
    static int32_t MakeHash(const A& a, const B& b, const C& c) {
        return static_cast<int32_t>(MixHashes(SafeGetHashCode(a), SafeGetHashCode(b), SafeGetHashCode(c)));
    }
    template <class A, class B, class C, class D>
    static int32_t MakeHash(const A& a, const B& b, const C& c, const D& d) {
        return static_cast<int32_t>(
            MixHashes(SafeGetHashCode(a), SafeGetHashCode(b), SafeGetHashCode(c), SafeGetHashCode(d)));
    }

    // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes; no text hashes no bytes.
    static std::string MD5(const std::optional<std::string>& text);

private:
    template <class T>
    struct IsSmartPointer : std::false_type {};
    template <class T>
    struct IsSmartPointer<std::shared_ptr<T>> : std::true_type {};
    template <class T, class D>
    struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type {};
    template <class T>
    struct IsOptional : std::false_type {};
    template <class T>
    struct IsOptional<std::optional<T>> : std::true_type {};

    static uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
    static uint32_t Step(uint32_t h) { return h + ((h << 5) | (h >> 27)); }
};

}  // namespace Larkspan::Mantle
