/*
 * Turns a texture into PNG bytes and PNG bytes back into a texture through libpng's simplified
 * API. Both directions pass through a tightly packed top-down byte buffer and flip the rows, since
 * the texture's first row is its bottom one. Decoding checks the size the header claims before it
 * allocates pixel memory. Failures come back as an Outcome carrying libpng's message or the
 * refused size.
 */
#include "engine/render/Png.h"

#include <png.h>

#include <string>

namespace engine {
namespace {

// Owns libpng's read state, so every early return in decode, such as the size refusal, releases
// it. A copy would free the same state twice, hence no copying.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

}  // namespace

Outcome<std::vector<uint8_t>> Png::encode(const Texture& texture) {
    const std::vector<Color32>& pixels = texture.pixels32();
    bool opaque = true;
    for (const Color32& c : pixels) opaque = opaque && c.a == 255;
    const size_t channels = opaque ? 3 : 4;
    const size_t width = static_cast<size_t>(texture.width());
    const size_t height = static_cast<size_t>(texture.height());
    // PNG rows run from the top, the texture's from the bottom.
    std::vector<uint8_t> rows(width * height * channels);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            // With height 4, output row 0 reads texture row 3 and output row 3 reads row 0.
            const Color32& c = pixels[(height - 1 - y) * width + x];
            uint8_t* out = rows.data() + (y * width + x) * channels;
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            if (!opaque) out[3] = c.a;
        }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(width);
    png.image.height = static_cast<png_uint_32>(height);
    png.image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports through size how many bytes the PNG needs; the second
    // call writes them.
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, rows.data(), 0, nullptr))
        return Outcome<std::vector<uint8_t>>::failure(std::string("PNG encode: ") + png.image.message);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, rows.data(), 0, nullptr))
        return Outcome<std::vector<uint8_t>>::failure(std::string("PNG encode: ") + png.image.message);
    out.resize(size);
    return out;
}

Outcome<std::shared_ptr<Texture>> Png::decode(std::string_view bytes) {
    using Result = Outcome<std::shared_ptr<Texture>>;
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        return Result::failure(std::string("not a PNG file: ") + png.image.message);
    // Both limits apply: 16384 x 1024 is exactly kMaxPixels and passes, 16384 x 1025 does not.
    if (png.image.width == 0 || png.image.height == 0 || png.image.width > kMaxSide || png.image.height > kMaxSide ||
        static_cast<std::int64_t>(png.image.width) * png.image.height > kMaxPixels)
        return Result::failure("PNG of " + std::to_string(png.image.width) + "x" + std::to_string(png.image.height) +
                               " pixels refused");
    // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng then converts any colour type
    // to the four bytes per pixel read below.
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rows(PNG_IMAGE_SIZE(png.image));
    if (!png_image_finish_read(&png.image, nullptr, rows.data(), 0, nullptr))
        return Result::failure(std::string("broken PNG file: ") + png.image.message);
    const size_t width = png.image.width;
    const size_t height = png.image.height;
    std::vector<Color32> pixels(width * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* in = rows.data() + (y * width + x) * 4;
            pixels[(height - 1 - y) * width + x] = Color32(in[0], in[1], in[2], in[3]);
        }
    auto texture = Texture::create(static_cast<int>(width), static_cast<int>(height));
    texture->setPixels32(pixels);
    return texture;
}

}  // namespace engine
