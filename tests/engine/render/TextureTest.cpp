/*
 * Checks the CPU-side pixel behaviour of Texture: creation, wrapped addressing, filtered sampling
 * and bulk upload. Each test builds its own small texture, so no state passes between them, but
 * within a test later expectations rely on pixels written earlier.
 */
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

TEST(Texture, StartsWhiteAndKeepsItsSize) {
    auto t = Texture::create(3, 2, "t");
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->name(), "t");
    EXPECT_EQ(t->getPixel32(2, 1), (Color32{255, 255, 255, 255}));
    // Zero and negative sizes are both raised to 1.
    auto tiny = Texture::create(0, -4);
    EXPECT_EQ(tiny->width(), 1);
    EXPECT_EQ(tiny->height(), 1);
}

TEST(Texture, ClampedCoordinatesReachTheEdgeAndRepeatedOnesWrap) {
    auto t = Texture::create(2, 2);
    t->setWrapMode(TextureWrapMode::Clamp);
    t->setPixel(5, 0, Color::red());
    EXPECT_EQ(t->getPixel32(1, 0), (Color32{255, 0, 0, 255}));
    // Clamping works per axis: -3 becomes 0 and 9 becomes 1.
    EXPECT_EQ(t->getPixel32(-3, 9), t->getPixel32(0, 1));
    t->setWrapMode(TextureWrapMode::Repeat);
    t->setPixel(-1, -1, Color::blue());
    EXPECT_EQ(t->getPixel32(1, 1), (Color32{0, 0, 255, 255}));
    // With size 2, x 3 wraps to 1 and y 2 to 0.
    EXPECT_EQ(t->getPixel32(3, 2), t->getPixel32(1, 0));
}

TEST(Texture, GradientOfNinePixelsSamplesBilinearlyBetweenCentres) {
    // The background gradient: one column of nine pixels from black to white.
    auto t = Texture::create(1, 9);
    t->setWrapMode(TextureWrapMode::Clamp);
    for (int y = 0; y < 9; ++y) t->setPixel(0, y, Color::lerp(Color::black(), Color::white(), y / 8.0f));
    t->apply();
    // Nine writes and one apply must give 1, so single writes are not counted.
    EXPECT_EQ(t->version(), 1u);
    // 4/8 of 255 is 127.5, which has to round up to 128.
    EXPECT_EQ(t->getPixel32(0, 4), (Color32{128, 128, 128, 255})) << "the middle pixel is mid grey";
    EXPECT_NEAR(t->getPixelBilinear(0.5f, 0.5f).r, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(t->getPixelBilinear(0.5f, 0).r, 0, 1e-6f) << "clamped below the first centre";
    EXPECT_NEAR(t->getPixelBilinear(0.5f, 1).r, 1, 1e-6f);
    // Halfway between the centres of pixels 0 and 1.
    EXPECT_NEAR(t->getPixelBilinear(0.5f, 1.0f / 9.0f).g, (0 + 32 / 255.0f) / 2, 1e-6f);
    t->setFilterMode(FilterMode::Point);
    // The 0.01 nudge moves off the border between pixels 0 and 1: 9 * 0.121 is about 1.09, inside
    // pixel 1.
    EXPECT_EQ(t->sample(0.5f, 1.0f / 9.0f + 0.01f), t->getPixel(0, 1));
}

TEST(Texture, SetPixelsTakesOnlyAWholeImage) {
    auto t = Texture::create(2, 1);
    std::vector<Color32> px{{1, 2, 3, 4}, {5, 6, 7, 8}};
    t->setPixels32(px);
    EXPECT_EQ(t->getPixel32(1, 0), (Color32{5, 6, 7, 8}));
    std::vector<Color32> wrong{{9, 9, 9, 9}};
    // One pixel for a two-pixel texture is rejected whole, so even pixel 0 keeps its old value.
    t->setPixels32(wrong);
    EXPECT_EQ(t->getPixel32(0, 0), (Color32{1, 2, 3, 4}));
}

}  // namespace
}  // namespace engine
