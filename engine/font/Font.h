#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A glyph drawn at one pixel size: 8-bit coverage, rows top first. `left` and `top` place the
// bitmap from the pen position on the baseline (top is upwards).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    float advance = 0;
    std::vector<uint8_t> coverage;
};

// A TrueType or OpenType font read through FreeType. Measuring works in the font's design units
// scaled to the asked size, so widths and wrapping do not depend on hinting; the same font
// rasterises glyphs for a backend that draws the text, so what is drawn is what was measured.
// A font that cannot be read is invalid and measures with fixed fallback metrics (half the size
// per character, lines of 1.2 sizes), so layout still works; the load logs why.
class Font {
public:
    enum class Style { Regular, Bold };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static std::shared_ptr<Font> load(const std::string& path);
    // DejaVu Sans, the system's Debian font (regular or bold), loaded once per process.
    static std::shared_ptr<Font> defaultFont(Style style = Style::Regular);

    bool isValid() const { return m_Face != nullptr; }
    const std::string& path() const { return m_Path; }
    // The family name the file gives, empty for an invalid font.
    const std::string& familyName() const { return m_Family; }

    // Pixels at `size` (the em size in pixels).
    float advance(char32_t c, float size) const;
    float kerning(char32_t left, char32_t right, float size) const;
    float ascender(float size) const;
    float descender(float size) const;  // negative below the baseline
    float lineHeight(float size) const;
    // Width of one line of text (UTF-8), kerning included.
    float measure(std::string_view utf8, float size) const;
    bool hasGlyph(char32_t c) const;

    // The glyph at a whole pixel size; empty for a character the font lacks or an invalid font.
    GlyphBitmap rasterize(char32_t c, int pixelSize) const;

private:
    Font() = default;
    struct Face;
    // Design units of a character's advance, cached per character.
    int advanceUnits(char32_t c) const;

    std::string m_Path;
    std::string m_Family;
    Face* m_Face = nullptr;
};

}  // namespace engine
