/*
 * Opens scalable fonts through FreeType and turns their design-unit metrics into pixel widths,
 * line metrics and glyph bitmaps. Loading hands back a font object even on failure, with a null
 * face pointer; the public methods test that pointer and then give either scaled metrics or
 * fallback results. Measuring and rasterizing share one FreeType face and its single glyph slot,
 * so each result is copied out before another glyph is loaded.
 */
#include "engine/font/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unordered_map>

#include "engine/log/Log.h"
#include "engine/text/Utf16.h"

namespace engine {

namespace {

// One FreeType library for the process; fonts are read on the main thread only.
FT_Library library() {
    // A failed start is remembered as null, so later loads do not retry. The library stays open
    // until the process ends, which lets the static default fonts close their faces at exit.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::error("FreeType could not start; text measures with fallback metrics");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

}  // namespace

struct Font::Face {
    FT_Face face = nullptr;
    float unitsPerEm = 1000;
    mutable std::unordered_map<char32_t, int> advances;
};

Font::~Font() {
    if (m_Face) {
        FT_Done_Face(m_Face->face);
        delete m_Face;
    }
}

std::shared_ptr<Font> Font::load(const std::string& path) {
    std::shared_ptr<Font> font(new Font());
    font->m_Path = path;
    FT_Library lib = library();
    FT_Face face = nullptr;
    // Face index 0 picks the first font when the file is a collection.
    if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0 || !face) {
        Log::warning("Font " + path + " could not be read; text measures with fallback metrics");
        return font;
    }
    // Past this check unitsPerEm is known to be non-zero, which every division by it relies on.
    // The face must be closed here because the Font has not taken ownership yet.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        Log::warning("Font " + path + " is not a scalable font; text measures with fallback metrics");
        FT_Done_Face(face);
        return font;
    }
    font->m_Face = new Face{face, static_cast<float>(face->units_per_EM), {}};
    font->m_Family = face->family_name ? face->family_name : "";
    return font;
}

// The first call loads both styles, whichever one is asked for. A failed load is kept as well.
std::shared_ptr<Font> Font::defaultFont(Style style) {
    static std::shared_ptr<Font> regular = load(std::string(kDejaVuFolder) + "DejaVuSans.ttf");
    static std::shared_ptr<Font> bold = load(std::string(kDejaVuFolder) + "DejaVuSans-Bold.ttf");
    return style == Style::Bold ? bold : regular;
}

// Needs a non-null m_Face, which advance() checks first. A character the font lacks maps to glyph
// index 0 and gets that glyph's advance; a failed glyph load is cached as 0.
int Font::advanceUnits(char32_t c) const {
    auto it = m_Face->advances.find(c);
    if (it != m_Face->advances.end()) return it->second;
    int units = 0;
    FT_UInt index = FT_Get_Char_Index(m_Face->face, c);
    if (FT_Load_Glyph(m_Face->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
        units = static_cast<int>(m_Face->face->glyph->metrics.horiAdvance);
    m_Face->advances.emplace(c, units);
    return units;
}

// The negated test also turns away NaN. With 2048 units per em, an advance of 1024 units at size
// 20 gives 1024 * 20 / 2048 = 10 pixels.
float Font::advance(char32_t c, float size) const {
    if (!(size > 0)) return 0;
    if (!m_Face) return size * 0.5f;
    return advanceUnits(c) * size / m_Face->unitsPerEm;
}

float Font::kerning(char32_t left, char32_t right, float size) const {
    // Most likely to be zero: k also stays zero when the lookup below fails.
    if (!m_Face || !(size > 0) || !FT_HAS_KERNING(m_Face->face)) return 0;
    FT_Vector k{0, 0};
    FT_Get_Kerning(m_Face->face, FT_Get_Char_Index(m_Face->face, left), FT_Get_Char_Index(m_Face->face, right),
                   FT_KERNING_UNSCALED, &k);
    return k.x * size / m_Face->unitsPerEm;
}

float Font::ascender(float size) const { return m_Face ? m_Face->face->ascender * size / m_Face->unitsPerEm : size * 0.9f; }
float Font::descender(float size) const { return m_Face ? m_Face->face->descender * size / m_Face->unitsPerEm : size * -0.3f; }
float Font::lineHeight(float size) const { return m_Face ? m_Face->face->height * size / m_Face->unitsPerEm : size * 1.2f; }

// Relies on decodeUtf8 moving pos forward. Kerning is added before each character but the first,
// so with the fallback metrics "abc" at size 20 is 3 * 10 = 30 wide.
float Font::measure(std::string_view utf8, float size) const {
    float width = 0;
    char32_t previous = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = decodeUtf8(utf8, pos);
        if (previous) width += kerning(previous, c, size);
        width += advance(c, size);
        previous = c;
    }
    return width;
}

bool Font::hasGlyph(char32_t c) const { return m_Face && FT_Get_Char_Index(m_Face->face, c) != 0; }

GlyphBitmap Font::rasterize(char32_t c, int pixelSize) const {
    GlyphBitmap out;
    if (!m_Face || pixelSize <= 0 || pixelSize > 4096) return out;
    FT_Face face = m_Face->face;
    // Width 0 tells FreeType to use the height for both directions. Unscaled advances are
    // unaffected by this size.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return out;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return out;
    const FT_Bitmap& bm = face->glyph->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    // FreeType gives the advance in 64ths of a pixel, so 640 means 10 pixels.
    out.advance = face->glyph->advance.x / 64.0f;
    out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
    // Source rows are pitch bytes apart, which can be more than the width, while coverage is
    // packed without gaps: in a glyph 5 wide, x = 2, y = 1 lands at index 7.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[static_cast<std::size_t>(y) * out.width + x] = bm.buffer[y * bm.pitch + x];
    return out;
}

}  // namespace engine
