#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/font/Font.h"
#include "engine/window/gl/Gl.h"

namespace engine {

// Glyphs rasterised by the fonts the UI measures with, packed in rows into one coverage
// texture. A full atlas starts over (the caller draws what it holds first).
class GlGlyphAtlas {
public:
    static constexpr int kSize = 1024;

    struct Glyph {
        // Texture coordinates of the bitmap's top-left and bottom-right corners.
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        // Bitmap size and placement from the pen on the baseline, in pixels (top upwards).
        int width = 0, height = 0, left = 0, top = 0;
    };

    GlGlyphAtlas();
    ~GlGlyphAtlas();
    GlGlyphAtlas(const GlGlyphAtlas&) = delete;
    GlGlyphAtlas& operator=(const GlGlyphAtlas&) = delete;

    // The glyph at that pixel size, rasterised and uploaded on first use. `startedOver` turns
    // true when the atlas had to be emptied to make room (earlier glyphs are gone).
    const Glyph& glyph(const std::shared_ptr<Font>& font, char32_t c, int pixelSize, bool& startedOver);
    GLuint texture() const { return m_Texture; }
    // A texel of full coverage (underlines and strike-throughs draw from it, so that a text's
    // quads never leave the atlas).
    float solidU() const { return 1.0f / kSize; }
    float solidV() const { return 1.0f / kSize; }
    size_t glyphCount() const { return m_Glyphs.size(); }

private:
    struct Key {
        const Font* font;
        char32_t c;
        int size;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.font) ^ (static_cast<size_t>(k.c) * 31 + static_cast<size_t>(k.size)) * 2654435761u;
        }
    };
    bool place(int width, int height, int& x, int& y);
    void startOver();

    GLuint m_Texture = 0;
    std::unordered_map<Key, Glyph, KeyHash> m_Glyphs;
    // The fonts named by the keys stay alive, so that an address is never another font's.
    std::vector<std::shared_ptr<Font>> m_Fonts;
    int m_RowX = 0, m_RowY = 0, m_RowHeight = 0;
};

}  // namespace engine
