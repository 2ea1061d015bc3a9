#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/value/Outcome.h"

namespace engine {

// PNG files in memory (libpng). Decoding is for files from outside (downloaded sprites), so it
// refuses a malformed file and one wider or taller than kMaxSide, with the reason.
class Png {
public:
    static constexpr int kMaxSide = 16384;

    // RGB when every pixel is opaque, RGBA otherwise.
    static Outcome<std::vector<uint8_t>> encode(const Texture& texture);
    static Outcome<std::shared_ptr<Texture>> decode(std::string_view bytes);
};

}  // namespace engine
