#include "engine/render/Png.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

std::shared_ptr<Texture> gradient(uint8_t alpha) {
    auto texture = Texture::create(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            texture->setPixel32(x, y, Color32(static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 80), 7, alpha));
    return texture;
}

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Png, EncodedPixelsDecodeUnchangedTheRightWayUp) {
    for (uint8_t alpha : {uint8_t{255}, uint8_t{128}}) {
        auto original = gradient(alpha);
        auto png = Png::encode(*original);
        ASSERT_TRUE(png) << png.error();
        EXPECT_EQ(text(*png).substr(1, 3), "PNG");
        // The colour type byte of the header: 2 is RGB, 6 RGBA.
        EXPECT_EQ(static_cast<int>((*png)[25]), alpha == 255 ? 2 : 6);
        auto back = Png::decode(text(*png));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ((*back)->width(), 5);
        EXPECT_EQ((*back)->height(), 3);
        EXPECT_EQ((*back)->pixels32(), original->pixels32());
        EXPECT_EQ((*back)->getPixel32(4, 0), Color32(200, 0, 7, alpha)) << "(0, 0) is the lower left";
    }
}

TEST(Png, MalformedTruncatedOrEmptyInputIsRefusedWithAReason) {
    const std::string good = text(*Png::encode(*gradient(255)));
    const std::string cases[] = {"", "not a png", good.substr(0, good.size() / 2), good.substr(0, 8)};
    for (const std::string& bytes : cases) {
        auto texture = Png::decode(bytes);
        EXPECT_FALSE(texture) << bytes.size() << " bytes";
        EXPECT_FALSE(texture.error().empty());
    }
}

// A few bytes may claim any size: a side past kMaxSide, or sides within it whose area is past
// kMaxPixels (16384 x 16384 would decode into gigabytes), is refused from the header alone.
TEST(Png, AHugeDeclaredSizeIsRefusedBeforeAnythingIsAllocated) {
    const std::string one = text(*Png::encode(*Texture::create(1, 1)));
    // The sides sit in the header chunk right after the signature and the chunk's length and
    // name; libpng checks the chunk's CRC, so the header is rebuilt with a valid one.
    ASSERT_EQ(one.substr(12, 4), "IHDR");
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto declaring = [&](uint32_t width, uint32_t height) {
        std::string png = one;
        std::string header = png.substr(12, 17);
        header.replace(4, 4, be32(width));
        header.replace(8, 4, be32(height));
        uint32_t crc = 0xffffffffu;
        for (unsigned char c : header) {
            crc ^= c;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        png.replace(12, 17, header);
        png.replace(29, 4, be32(~crc));
        return png;
    };
    const std::vector<std::pair<uint32_t, uint32_t>> refused = {
        {100000, 1}, {1, 100000}, {16384, 16384}, {4097, 4096}, {16384, 1025}};
    for (const auto& [width, height] : refused) {
        auto texture = Png::decode(declaring(width, height));
        ASSERT_FALSE(texture) << width << "x" << height;
        EXPECT_NE(texture.error().find(std::to_string(width) + "x" + std::to_string(height) + " pixels refused"),
                  std::string::npos)
            << texture.error();
    }
    // At the bounds the header is taken; this file's one pixel of data then fails as broken.
    for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>>{{16384, 1}, {4096, 4096}}) {
        auto texture = Png::decode(declaring(width, height));
        ASSERT_FALSE(texture);
        EXPECT_EQ(texture.error().find("pixels refused"), std::string::npos) << texture.error();
    }
}

}  // namespace
}  // namespace engine
