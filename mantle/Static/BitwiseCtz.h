#pragma once

#include <array>
#include <cstdint>

namespace Larkspan::Mantle::detail {

// De Bruijn keys and their lookup tables for the trailing-zero count: the table of width n
// holds i at index ((2^i x key) mod 2^n) >> (n - log2 n).
inline constexpr uint8_t c_DeBruijnKey8 = 0x17;
inline constexpr uint16_t c_DeBruijnKey16 = 0x09AF;
inline constexpr uint32_t c_DeBruijnKey32 = 0x04653ADFu;
inline constexpr uint64_t c_DeBruijnKey64 = 0x0218A392CD3D5DBFull;

template <class U, int N, int Shift>
constexpr std::array<uint8_t, N> MakeCTZLookup(U key) {
    std::array<uint8_t, N> t{};
    for (int i = 0; i < N; ++i) {
        const U product = static_cast<U>(static_cast<U>(U{1} << i) * key);
        t[static_cast<size_t>(product >> Shift)] = static_cast<uint8_t>(i);
    }
    return t;
}

inline constexpr auto s_CTZLookup8 = MakeCTZLookup<uint8_t, 8, 5>(c_DeBruijnKey8);
inline constexpr auto s_CTZLookup16 = MakeCTZLookup<uint16_t, 16, 12>(c_DeBruijnKey16);
inline constexpr auto s_CTZLookup32 = MakeCTZLookup<uint32_t, 32, 27>(c_DeBruijnKey32);
inline constexpr auto s_CTZLookup64 = MakeCTZLookup<uint64_t, 64, 58>(c_DeBruijnKey64);

}  // namespace Larkspan::Mantle::detail
