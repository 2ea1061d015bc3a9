/*
 * Checks text measuring and glyph bitmaps with the built-in font, and the fallback for a file that
 * cannot be loaded. The tests mostly compare measurements with one another, so few exact font
 * metrics are fixed here. A failed load still returns a font object, which reports itself invalid
 * but can be measured.
 */
#include "engine/font/Font.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log/Log.h"

namespace engine {
namespace {

TEST(Font, TheDefaultFontMeasuresWithItsRealMetrics) {
    auto font = Font::defaultFont();
    ASSERT_TRUE(font->isValid());
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    // Proportional: an "i" is narrower than an "m", and widths scale with the size.
    EXPECT_LT(font->advance(U'i', 20), font->advance(U'm', 20));
    EXPECT_NEAR(font->measure("Level 12", 40), 2 * font->measure("Level 12", 20), 1e-3);
    // The width of a string is the sum of its advances plus the kerning between neighbours, so two
    // letters have one kerning pair.
    EXPECT_NEAR(font->measure("mm", 20), 2 * font->advance(U'm', 20) + font->kerning(U'm', U'm', 20), 1e-4);
    EXPECT_GT(font->lineHeight(20), 20);
    EXPECT_GT(font->ascender(20), 0);
    EXPECT_LT(font->descender(20), 0);
    // The bold face is wider for the same text.
    EXPECT_GT(Font::defaultFont(Font::Style::Bold)->measure("Score", 30), font->measure("Score", 30));
    EXPECT_TRUE(font->hasGlyph(U'é'));
}

TEST(Font, GlyphsRasteriseAtAPixelSize) {
    auto font = Font::defaultFont();
    GlyphBitmap a = font->rasterize(U'A', 32);
    EXPECT_GT(a.width, 10);
    EXPECT_GT(a.height, 15);
    EXPECT_EQ(a.coverage.size(), static_cast<size_t>(a.width * a.height));
    EXPECT_EQ(*std::max_element(a.coverage.begin(), a.coverage.end()), 255);
    EXPECT_NEAR(a.advance, font->advance(U'A', 32), 1.0);
    EXPECT_TRUE(font->rasterize(U'A', 0).coverage.empty());
    EXPECT_EQ(font->rasterize(U' ', 32).width, 0);
}

TEST(Font, AFileThatIsNoFontIsInvalidAndMeasuresWithFallbackMetrics) {
    // The capture must exist before the load, because the message is logged during it.
    LogCapture log;
    auto font = Font::load("/nonexistent/font.ttf");
    EXPECT_FALSE(font->isValid());
    EXPECT_TRUE(log.contains("could not be read"));
    // The fallback advance is half the size, so four characters at size 20 give 4 * 10 = 40. The
    // line height is 1.2 times the size.
    EXPECT_FLOAT_EQ(font->measure("abcd", 20), 40);
    EXPECT_FLOAT_EQ(font->lineHeight(20), 24);
    EXPECT_TRUE(font->rasterize(U'a', 20).coverage.empty());
}

}  // namespace
}  // namespace engine
