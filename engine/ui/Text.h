#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/font/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RichText.h"

namespace engine {

// Rises whenever which texts and canvas groups are enabled on active objects may have changed:
// one enabled, disabled or freed. A reader that keeps its list of them from one frame to the next
// gathers it again when it moves.
uint64_t textShowChanges();
namespace detail {
void noteTextShowChange();
}

// A label. Its string may carry rich-text markup (on by default); the player reads
// visibleText(). It is measured with a real font (DejaVu Sans unless another is set; bold runs
// use the bold face of the default font), wrapped at spaces to its rectangle's width unless it
// overflows horizontally, and aligned inside its rectangle.
class Text : public Graphic, public LayoutSource {
public:
    enum class HorizontalOverflow { Wrap, Overflow };
    enum class VerticalOverflow { Truncate, Overflow };
    enum class FontStyle { Normal, Bold };

    struct Line {
        std::string text;  // visible text of the line, markup removed
        float width = 0;
        float height = 0;
        // Where the line starts, from the rectangle's left edge and downwards from its top edge
        // to the line's top.
        float x = 0;
        float top = 0;
    };

    Text() = default;
    Text(const Text& other) = default;
    // Freed without a last onDisable when the whole world is cleared.
    ~Text() override { detail::noteTextShowChange(); }

    const std::string& text() const { return m_Text; }
    void setText(std::string text);
    const std::shared_ptr<Font>& font() const;
    void setFont(std::shared_ptr<Font> font);
    int fontSize() const { return m_FontSize; }
    // A size of 0 or less keeps the old one (and logs).
    void setFontSize(int size);
    FontStyle fontStyle() const { return m_Style; }
    void setFontStyle(FontStyle style) { set(m_Style, style); }
    TextAnchor alignment() const { return m_Alignment; }
    void setAlignment(TextAnchor alignment) { m_Alignment = alignment; }
    bool supportRichText() const { return m_RichText; }
    void setSupportRichText(bool rich) { set(m_RichText, rich); }
    HorizontalOverflow horizontalOverflow() const { return m_HorizontalOverflow; }
    void setHorizontalOverflow(HorizontalOverflow o) { set(m_HorizontalOverflow, o); }
    VerticalOverflow verticalOverflow() const { return m_VerticalOverflow; }
    void setVerticalOverflow(VerticalOverflow o) { m_VerticalOverflow = o; }
    float lineSpacing() const { return m_LineSpacing; }
    void setLineSpacing(float spacing) { set(m_LineSpacing, spacing); }

    // What the player reads: the string without its markup.
    std::string visibleText() const;
    std::vector<TextSpan> spans() const;
    // The laid-out lines inside the current rectangle (lines that do not fit are dropped when
    // the vertical overflow truncates).
    std::vector<Line> lines() const;
    // Lines laid out for a width (no limit for a width of 0 or less).
    std::vector<Line> linesFor(float width) const;

    // One line per hard line break, unwrapped; the height of the lines at the current width.
    float preferredWidth() const override;
    float preferredHeight() const override;

    // The face a span is measured (and drawn) with: the bold face for bold runs of the default
    // font, the text's own font otherwise.
    std::shared_ptr<Font> fontFor(const TextSpan& span) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::string m_Text;
    std::shared_ptr<Font> m_Font;
    int m_FontSize = 14;
    FontStyle m_Style = FontStyle::Normal;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    bool m_RichText = true;
    HorizontalOverflow m_HorizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow m_VerticalOverflow = VerticalOverflow::Truncate;
    float m_LineSpacing = 1;

    // A setting its size depends on: the layout hears of a change.
    template <class T>
    void set(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        layoutChanged();
    }
};

}  // namespace engine
