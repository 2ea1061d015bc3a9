// Images are downloaded (sprites of the content server, cross-promotion pictures): any bytes must
// give a texture of the file's size or a refusal with its reason, never a crash or an allocation
// beyond the decoder's bound, and a texture must encode and read back the same.
#include "engine/render/Png.h"

#include "engine/log/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// libpng refuses a chunk whose check sum is wrong, so nearly every mutation would stop at the
// first chunk: the sums of the whole chunks are made right before decoding.
std::string WithChunkSums(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return bytes;
    std::size_t at = 8;
    while (at + 12 <= size) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
        const std::size_t length = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
        if (length > size - at - 12) break;
        const std::uint32_t crc = Crc(p + 4, length + 4);
        for (int k = 0; k < 4; ++k) bytes[at + 8 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
        at += length + 12;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = WithChunkSums(data, size);
    auto decoded = engine::Png::decode(bytes);
    if (!decoded) {
        check(!decoded.error().empty());
        return 0;
    }
    const engine::Texture& texture = **decoded;
    check(texture.width() >= 1 && texture.height() >= 1);
    check(texture.width() <= engine::Png::kMaxSide && texture.height() <= engine::Png::kMaxSide);
    check(static_cast<std::int64_t>(texture.width()) * texture.height() <= engine::Png::kMaxPixels);
    check(texture.pixels32().size() == static_cast<std::size_t>(texture.width()) * texture.height());
    auto encoded = engine::Png::encode(texture);
    check(encoded.ok());
    auto again = engine::Png::decode(
        std::string_view(reinterpret_cast<const char*>(encoded->data()), encoded->size()));
    check(again.ok());
    check((*again)->width() == texture.width() && (*again)->height() == texture.height());
    check((*again)->pixels32() == texture.pixels32());
    return 0;
}
