#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A stretch of text with one look: `size` 0 keeps the text's own size; no `color` keeps the
// text's own colour.
struct TextSpan {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    bool underline = false;
    float size = 0;
    std::optional<Color> color;
    bool operator==(const TextSpan&) const = default;
};

// The markup of rich text: <b>, <i>, <s>, <u>, <color=...> (an HTML colour text, quoted or not)
// and <size=N> with their closing tags, nested. Anything else that looks like a tag (an unknown
// name, a closing tag with nothing open, a size that is not a positive number, a colour that
// does not parse) is text and shows as written. Tags left open run to the end.
std::vector<TextSpan> parseRichText(std::string_view markup);
// The text without its markup: what the player reads.
std::string stripRichText(std::string_view markup);

}  // namespace engine
