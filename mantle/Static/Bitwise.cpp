/*
 * Counts trailing zeros by isolating the lowest set bit and mapping it through a multiply, a shift
 * and a lookup table for each width, and writes bytes as hex text.
 */
#include "mantle/Static/Bitwise.h"

#include "mantle/Static/BitwiseCtz.h"

namespace Larkspan::Mantle {

int32_t Bitwise::CTZ(uint8_t bits) {
    // Zero has no set bit to isolate, so it is answered before the lookup.
    if (bits == 0) return 8;
    const auto lsb = static_cast<uint8_t>(bits & static_cast<uint8_t>(0u - bits));
    // Narrowing the product to 8 bits leaves the index in its top three bits, 0 to 7.
    return detail::s_CTZLookup8[static_cast<uint8_t>(lsb * detail::c_DeBruijnKey8) >> 5];
}

int32_t Bitwise::CTZ(uint16_t bits) {
    if (bits == 0) return 16;
    const auto lsb = static_cast<uint16_t>(bits & static_cast<uint16_t>(0u - bits));
    return detail::s_CTZLookup16[static_cast<uint16_t>(static_cast<uint32_t>(lsb) * detail::c_DeBruijnKey16) >> 12];
}

int32_t Bitwise::CTZ(uint32_t bits) {
    if (bits == 0) return 32;
    const uint32_t lsb = bits & (0u - bits);
    return detail::s_CTZLookup32[(lsb * detail::c_DeBruijnKey32) >> 27];
}

int32_t Bitwise::CTZ(uint64_t bits) {
    if (bits == 0) return 64;
    const uint64_t lsb = bits & (0ull - bits);
    return detail::s_CTZLookup64[(lsb * detail::c_DeBruijnKey64) >> 58];
}

std::string Bitwise::ToHexString(std::span<const uint8_t> bytes) {
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // The byte 0x2F appends "2f".
        s.push_back(GetNybbleHex(b >> 4));
        s.push_back(GetNybbleHex(b & 0xF));
    }
    return s;
}

}  // namespace Larkspan::Mantle
