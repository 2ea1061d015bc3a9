#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

// HTML colour texts: "#" with 3, 4, 6 or 8 hex digits (RGB, RGBA, RRGGBB, RRGGBBAA; a single
// digit stands for itself twice, so "#F80" is "#FF8800"; alpha is opaque when not given), or
// one of the colour names below, in any letter case. Anything else gives nullopt: no blanks, no
// "0x", no digits without the "#".
// Names: red, cyan, blue, darkblue, lightblue, purple, yellow, lime, fuchsia, white, silver,
// grey, gray, black, orange, brown, maroon, green, olive, navy, teal, aqua, magenta.
std::optional<Color32> parseHtmlColor32(std::string_view text);
std::optional<Color> parseHtmlColor(std::string_view text);

// Upper-case hex without "#": "FF8800" or, with alpha, "FF8800FF".
std::string htmlColorString(Color32 color, bool withAlpha = true);
inline std::string htmlColorString(Color color, bool withAlpha = true) {
    return htmlColorString(Color32::from(color), withAlpha);
}

}  // namespace engine
