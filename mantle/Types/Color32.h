#pragma once

#include <cstdint>

namespace Larkspan::Mantle {

// A 32-bit colour: red, green, blue and alpha bytes (channels 0 to 3), as the engine's.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    uint8_t& operator[](int channel) { return channel == 0 ? r : channel == 1 ? g : channel == 2 ? b : a; }
    uint8_t operator[](int channel) const { return channel == 0 ? r : channel == 1 ? g : channel == 2 ? b : a; }
    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

}  // namespace Larkspan::Mantle
