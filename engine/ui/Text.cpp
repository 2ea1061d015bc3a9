/*
 * Lays out a label's string into measured lines. spans splits the string into styled runs,
 * linesFor flattens these into glyphs and breaks them into lines, and lines drops what does not
 * fit and positions the rest in the rectangle. The preferred sizes come from linesFor as well. No
 * layout is cached: each call measures the text again.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/text/Utf16.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

uint64_t g_TextShowChanges = 0;

// One character with what measures it.
struct Glyph {
    char32_t c;
    const Font* font;
    float size;
};

}  // namespace

uint64_t textShowChanges() { return g_TextShowChanges; }

void detail::noteTextShowChange() { ++g_TextShowChanges; }

void Text::onEnable() {
    Graphic::onEnable();
    detail::noteTextShowChange();
}

void Text::onDisable() {
    Graphic::onDisable();
    detail::noteTextShowChange();
}

const std::shared_ptr<Font>& Text::font() const {
    // Filled in on first use, hence the const_cast in a const getter.
    if (!m_Font) const_cast<Text*>(this)->m_Font = Font::defaultFont();
    return m_Font;
}

void Text::setText(std::string text) { set(m_Text, std::move(text)); }
void Text::setFont(std::shared_ptr<Font> font) { set(m_Font, std::move(font)); }

void Text::setFontSize(int size) {
    if (size <= 0) {
        Log::warning("Font size must be positive; keeping " + std::to_string(m_FontSize), this);
        return;
    }
    set(m_FontSize, size);
}

std::vector<TextSpan> Text::spans() const {
    if (m_RichText) return parseRichText(m_Text);
    TextSpan s;
    s.text = m_Text;
    return {s};
}

std::string Text::visibleText() const { return m_RichText ? stripRichText(m_Text) : m_Text; }

std::shared_ptr<Font> Text::fontFor(const TextSpan& span) const {
    bool bold = span.bold || m_Style == FontStyle::Bold;
    // The bold face exists for the default font only; another font draws bold runs as they are.
    if (bold && (!m_Font || m_Font == Font::defaultFont())) return Font::defaultFont(Font::Style::Bold);
    return font();
}

std::vector<Text::Line> Text::linesFor(float width) const {
    std::vector<Glyph> glyphs;
    // Keeps the fonts alive while the glyphs point at them with raw pointers.
    std::vector<std::shared_ptr<Font>> keep;
    for (const TextSpan& span : spans()) {
        keep.push_back(fontFor(span));
        float size = span.size > 0 ? span.size : static_cast<float>(m_FontSize);
        for (std::size_t pos = 0; pos < span.text.size();) glyphs.push_back({decodeUtf8(span.text, pos), keep.back().get(), size});
    }
    const bool wrap = m_HorizontalOverflow == HorizontalOverflow::Wrap && width > 0;
    const float baseHeight = font()->lineHeight(static_cast<float>(m_FontSize));

    std::vector<Line> lines;
    std::size_t start = 0;
    auto widthOf = [&](std::size_t from, std::size_t to) {
        float w = 0;
        for (std::size_t i = from; i < to; ++i) {
            // Kerning applies only between neighbours of one font; the first character of a range
            // gets none, as its predecessor is not on this line.
            if (i > from && glyphs[i].font == glyphs[i - 1].font) w += glyphs[i].font->kerning(glyphs[i - 1].c, glyphs[i].c, glyphs[i].size);
            w += glyphs[i].font->advance(glyphs[i].c, glyphs[i].size);
        }
        return w;
    };
    auto emit = [&](std::size_t from, std::size_t to) {
        // Spaces at a wrapped line's end take no room.
        std::size_t end = to;
        while (end > from && glyphs[end - 1].c == U' ') --end;
        Line line;
        // Starting from the label's own font height gives an empty line a height too.
        float height = baseHeight;
        for (std::size_t i = from; i < end; ++i) {
            appendUtf8(line.text, glyphs[i].c);
            height = std::max(height, glyphs[i].font->lineHeight(glyphs[i].size));
        }
        line.width = widthOf(from, end);
        line.height = height * m_LineSpacing;
        lines.push_back(std::move(line));
    };
    // The extra pass at the end emits the last line, so an empty string still yields one line.
    for (std::size_t i = 0; i <= glyphs.size(); ++i) {
        if (i == glyphs.size() || glyphs[i].c == U'\n') {
            emit(start, i);
            start = i + 1;
            continue;
        }
        if (!wrap || glyphs[i].c == U' ' || widthOf(start, i + 1) <= width) continue;
        // The line is full: break after the last space, or inside a word longer than the line.
        std::size_t breakAt = i;
        // With room for four equal characters, "aa bb" overflows at i = 4; the space at 2 gives
        // breakAt = 3, emit trims the line to "aa" and the next starts at "bb".
        for (std::size_t j = i; j > start; --j)
            if (glyphs[j - 1].c == U' ') {
                breakAt = j;
                break;
            }
        // Happens when a single character is wider than the line: it is taken anyway, or start
        // would not advance and the loop would not end.
        if (breakAt == start) breakAt = std::max(i, start + 1);
        emit(start, breakAt);
        start = breakAt;
        while (start < glyphs.size() && glyphs[start].c == U' ') ++start;
        i = start - 1;
    }
    return lines;
}

std::vector<Text::Line> Text::lines() const {
    Rect r = localRect(rectTransform());
    std::vector<Line> out = linesFor(r.width);
    float total = 0;
    std::size_t keep = 0;
    for (const Line& l : out) {
        // The first line is kept even if too tall; the small tolerance absorbs rounding in the
        // sums.
        if (m_VerticalOverflow == VerticalOverflow::Truncate && keep > 0 && total + l.height > r.height + 1e-3f) break;
        total += l.height;
        ++keep;
    }
    out.resize(keep);
    int a = static_cast<int>(m_Alignment);
    // The anchor is read as a 3 by 3 grid, row by row: value 5 is column 2, row 1, so hAlign 1 and
    // vAlign 0.5.
    float hAlign = (a % 3) * 0.5f, vAlign = (a / 3) * 0.5f;
    float top = (r.height - total) * vAlign;
    for (Line& l : out) {
        l.x = (r.width - l.width) * hAlign;
        l.top = top;
        top += l.height;
    }
    return out;
}

float Text::preferredWidth() const {
    float w = 0;
    for (const Line& l : linesFor(0)) w = std::max(w, l.width);
    return w;
}

float Text::preferredHeight() const {
    float h = 0;
    // Includes lines that lines() would truncate, so the result can exceed the rectangle's height.
    // It depends on the current width, which must be settled first.
    for (const Line& l : linesFor(localRect(rectTransform()).width)) h += l.height;
    return h;
}

}  // namespace engine
