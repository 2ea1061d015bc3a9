/*
 * Checks the way from a marked-up string to placed lines of text. Markup is first split into
 * styled spans, and the visible text is what remains once the recognised tags are gone. A label
 * then breaks that text into lines by the font's measured widths, and aligns or cuts them to its
 * rectangle. Widths are compared with the font's own measurements and not with fixed numbers, so
 * the tests do not hang on one typeface.
 */
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RichText.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

TEST(RichText, TagsStyleTheirRunsAndAnythingElseIsText) {
    struct Case {
        std::string markup;
        std::string visible;
    };
    // A tag is dropped only if it is known, well formed and, for a closing one, has an opener in
    // force. So the "</size>" after "<size=-3>" stays as text too, because its opener was refused.
    // An opener without an end is still a tag and styles the rest.
    const Case cases[] = {
        {"<s> 500 </s>", " 500 "},
        {"<b>Level</b> 5", "Level 5"},
        {"<color=#FF0000>red</color> and <color=blue>blue</color>", "red and blue"},
        {"<size=40>big</size>", "big"},
        {"a <blink>b</blink>", "a <blink>b</blink>"},
        {"x </b> y", "x </b> y"},
        {"<size=-3>no</size>", "<size=-3>no</size>"},
        {"<color>no</color>", "<color>no</color>"},
        {"<color=#12>no</color>", "<color=#12>no</color>"},
        {"1 < 2 > 0", "1 < 2 > 0"},
        {"<b>open to the end", "open to the end"},
        {"<", "<"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(stripRichText(c.markup), c.visible) << c.markup;

    // Styles add up while tags are nested, and a new span starts where the style changes. The tags
    // that close and open between "both" and "gone" leave no empty span. The colour may stand in
    // quotes.
    auto spans = parseRichText("plain <b>bold <i>both</i></b><color=\"#00FF00\"><s>gone</s></color>");
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].text, "plain ");
    EXPECT_FALSE(spans[0].bold);
    EXPECT_EQ(spans[1].text, "bold ");
    EXPECT_TRUE(spans[1].bold);
    EXPECT_FALSE(spans[1].italic);
    EXPECT_TRUE(spans[2].bold && spans[2].italic);
    EXPECT_EQ(spans[3].text, "gone");
    EXPECT_TRUE(spans[3].strikethrough);
    EXPECT_EQ(spans[3].color, (Color{0, 1, 0, 1}));
    // A missing colour is not the same as white or black: it says that no tag chose one.
    EXPECT_FALSE(spans[0].color.has_value());
}

class TextTest : public ::testing::Test, public UiFixture {
protected:
    Text* label(std::string s, Vector2 size) {
        auto* t = panel("label", {540, 960}, size)->addComponent<Text>();
        t->setText(std::move(s));
        t->setFontSize(40);
        return t;
    }
};

TEST_F(TextTest, WrapsAtSpacesToItsWidthWithRealWidths) {
    Text* t = label("Tap to play the next level", {300, 400});
    auto font = Font::defaultFont();
    auto lines = t->lines();
    // Also guards the look at the second line further down.
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (auto& l : lines) {
        EXPECT_LE(l.width, 300.0f) << l.text;
        EXPECT_NEAR(l.width, font->measure(l.text, 40), 1e-3) << l.text;
        // The space at a break belongs to neither line. Both ends are read directly, so an empty
        // line would not be allowed here.
        EXPECT_EQ(l.text.front() == ' ' || l.text.back() == ' ', false) << l.text;
        // Puts one space back at each break. If the result is the original sentence, no word was
        // lost, doubled or split.
        joined += (joined.empty() ? "" : " ") + l.text;
    }
    EXPECT_EQ(joined, "Tap to play the next level");
    // Each line would have taken the next word too, had it fitted.
    EXPECT_GT(font->measure(lines[0].text + " " + lines[1].text.substr(0, lines[1].text.find(' ')), 40), 300);

    // Unwrapped it is one line as wide as the font says; hard breaks always break.
    t->setHorizontalOverflow(Text::HorizontalOverflow::Overflow);
    EXPECT_EQ(t->lines().size(), 1u);
    EXPECT_NEAR(t->preferredWidth(), font->measure("Tap to play the next level", 40), 1e-3);
    t->setText("a\nb");
    // The label is still in overflow mode, so this break comes from the newline and not from the
    // width.
    EXPECT_EQ(t->lines().size(), 2u);
    // A word longer than the line breaks inside.
    t->setHorizontalOverflow(Text::HorizontalOverflow::Wrap);
    t->setText("Incomprehensibilities");
    // With no space to break at, the word has to be split inside to keep within the 300.
    for (auto& l : t->lines()) EXPECT_LE(l.width, 300.0f);
}

TEST_F(TextTest, MarkupIsMeasuredAsVisibleTextAndBoldRunsAreWider) {
    Text* plain = label("Best 120", {1000, 100});
    Text* marked = label("<color=#FFCC00>Best</color> 120", {1000, 100});
    EXPECT_EQ(marked->visibleText(), "Best 120");
    // Tags take up no width, and a colour does not change the glyphs' widths.
    EXPECT_NEAR(marked->preferredWidth(), plain->preferredWidth(), 1e-3);
    Text* bold = label("<b>Best</b> 120", {1000, 100});
    EXPECT_GT(bold->preferredWidth(), plain->preferredWidth());
    // With markup switched off the same string is shown as it stands, tags included.
    marked->setSupportRichText(false);
    EXPECT_EQ(marked->visibleText(), "<color=#FFCC00>Best</color> 120");
}

TEST_F(TextTest, LinesAlignInTheRectangleAndTruncateBelowIt) {
    Text* t = label("one two three four five six seven", {200, 120});
    float lineHeight = Font::defaultFont()->lineHeight(40);
    auto lines = t->lines();
    // Only whole lines are kept, so the division is cut down: if a line were 46 high, 120 / 46 =
    // 2.6 would leave two lines.
    ASSERT_EQ(lines.size(), static_cast<size_t>(120 / lineHeight));
    EXPECT_FLOAT_EQ(lines[0].x, 0);
    EXPECT_FLOAT_EQ(lines[0].top, 0);
    t->setVerticalOverflow(Text::VerticalOverflow::Overflow);
    EXPECT_GT(t->lines().size(), lines.size());
    // The wanted height counts the lines the text needs and not those that fit in the 120.
    EXPECT_NEAR(t->preferredHeight(), t->lines().size() * lineHeight, 1e-2);

    t->setText("hi");
    t->setAlignment(TextAnchor::MiddleCenter);
    auto centred = t->lines();
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_NEAR(centred[0].x, (200 - centred[0].width) / 2, 1e-3);
    // The top is counted downward from the rectangle's upper edge, so the lowest place for a
    // single line is 120 less its height.
    EXPECT_NEAR(centred[0].top, (120 - lineHeight) / 2, 1e-3);
    t->setAlignment(TextAnchor::LowerRight);
    // Alignment moves a line without changing its width, so the width measured while centred still
    // holds.
    EXPECT_NEAR(t->lines()[0].x, 200 - centred[0].width, 1e-3);
    EXPECT_NEAR(t->lines()[0].top, 120 - lineHeight, 1e-3);
}

}  // namespace
}  // namespace engine
