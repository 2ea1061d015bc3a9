#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/value/Outcome.h"

namespace engine {

// PNG files in memory (libpng). Decoding is for files from outside (downloaded sprites), so it
// refuses a malformed file and one wider or taller than kMaxSide or of more than kMaxPixels
// pixels, with the reason: a few hundred bytes can claim 16384 x 16384 pixels, gigabytes decoded.
class Png {
public:
    static constexpr int kMaxSide = 16384;
    static constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

    // RGB when every pixel is opaque, RGBA otherwise.
    static Outcome<std::vector<uint8_t>> encode(const Texture& texture);
    static Outcome<std::shared_ptr<Texture>> decode(std::string_view bytes);
};

}  // namespace engine
