/*
 * Rasterises glyphs on demand into a single-channel texture and remembers where each one lies. A
 * lookup that misses the map gets the bitmap from the font, asks the row packer for a spot,
 * uploads it and stores its texture coordinates. When no spot is left, the map, the fonts and the
 * row position are reset together and the glyph is placed again.
 */
#include "engine/window/gl/GlGlyphAtlas.h"

#include <algorithm>

namespace engine {

namespace {
// Room between glyphs, so that bilinear sampling never reads a neighbour.
constexpr int kPadding = 1;
// The solid block in the corner: 2 x 2 texels, so that its centre samples full coverage.
constexpr int kSolid = 2;
}  // namespace

GlGlyphAtlas::GlGlyphAtlas() {
    glGenTextures(1, &m_Texture);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    std::vector<uint8_t> empty(static_cast<size_t>(kSize) * kSize, 0);
    // Rows are tightly packed single bytes; with the default alignment of 4, a 5-texel row would
    // be read as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, empty.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const uint8_t solid[kSolid * kSolid] = {255, 255, 255, 255};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSolid, kSolid, GL_RED, GL_UNSIGNED_BYTE, solid);
    startOver();
}

GlGlyphAtlas::~GlGlyphAtlas() { glDeleteTextures(1, &m_Texture); }

// Packing restarts at x = 3, right of the solid block and its padding. The row height starts at 3
// too, so that the second row can't cover the block.
void GlGlyphAtlas::startOver() {
    m_Glyphs.clear();
    m_Fonts.clear();
    m_RowX = kSolid + kPadding;
    m_RowY = 0;
    m_RowHeight = kSolid + kPadding;
}

// Rows fill left to right, each as tall as its tallest glyph. In a new atlas a 10 x 12 glyph lands
// at (3, 0) and the next starts at x = 14.
bool GlGlyphAtlas::place(int width, int height, int& x, int& y) {
    if (width + kPadding > kSize || height + kPadding > kSize) return false;
    if (m_RowX + width + kPadding > kSize) {
        m_RowX = 0;
        m_RowY += m_RowHeight;
        m_RowHeight = 0;
    }
    if (m_RowY + height + kPadding > kSize) return false;
    x = m_RowX;
    y = m_RowY;
    m_RowX += width + kPadding;
    m_RowHeight = std::max(m_RowHeight, height + kPadding);
    return true;
}

// The returned reference stays good while the map grows, but not past a start over. `startedOver`
// is only ever set to true, so the caller clears it.
const GlGlyphAtlas::Glyph& GlGlyphAtlas::glyph(const std::shared_ptr<Font>& font, char32_t c, int pixelSize,
                                               bool& startedOver) {
    const Key key{font.get(), c, pixelSize};
    if (auto it = m_Glyphs.find(key); it != m_Glyphs.end()) return it->second;

    const GlyphBitmap bitmap = font->rasterize(c, pixelSize);
    Glyph g;
    g.width = bitmap.width;
    g.height = bitmap.height;
    g.left = bitmap.left;
    g.top = bitmap.top;
    int x = 0, y = 0;
    if (bitmap.width > 0 && bitmap.height > 0) {
        if (!place(bitmap.width, bitmap.height, x, y)) {
            startOver();
            startedOver = true;
            if (!place(bitmap.width, bitmap.height, x, y)) g.width = g.height = 0;
        }
        if (g.width > 0) {
            glBindTexture(GL_TEXTURE_2D, m_Texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, bitmap.width, bitmap.height, GL_RED, GL_UNSIGNED_BYTE,
                            bitmap.coverage.data());
            const float s = 1.0f / kSize;
            g.u0 = static_cast<float>(x) * s;
            g.v0 = static_cast<float>(y) * s;
            g.u1 = static_cast<float>(x + bitmap.width) * s;
            g.v1 = static_cast<float>(y + bitmap.height) * s;
        }
    }
    // This comes after a possible start over, which drops the fonts: added earlier, this one would
    // be lost while its key stayed.
    if (std::find(m_Fonts.begin(), m_Fonts.end(), font) == m_Fonts.end()) m_Fonts.push_back(font);
    return m_Glyphs.emplace(key, g).first->second;
}

}  // namespace engine
