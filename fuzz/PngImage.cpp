// Images are downloaded (sprites of the content server, cross-promotion pictures): any bytes must
// give a texture of the file's size or a refusal with its reason, never a crash or an allocation
// beyond the decoder's bound, and a texture must encode and read back the same.
#include "engine/capture/Png.h"

#include "engine/log/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = engine::Png::decode(std::string_view(reinterpret_cast<const char*>(data), size));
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
