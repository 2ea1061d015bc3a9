/*
 * Converts between HTML colour texts and colours. Parsing takes one of two paths by the first
 * character: without "#" the text is looked up in a fixed name table, and with it the hex digits
 * are read channel by channel. The float version parses to bytes first and converts the result, so
 * both accept the same texts. Writing gives two hex digits per channel.
 */
#include "engine/core/HtmlColor.h"

#include <array>
#include <cstdint>

namespace engine {

namespace {

// Names in the table must be lower case, because the comparison folds only the text being parsed.
struct NamedColor {
    std::string_view name;
    Color32 color;
};

// The common web colour names.
constexpr std::array<NamedColor, 23> kNames{{
    {"red", {255, 0, 0, 255}},        {"cyan", {0, 255, 255, 255}},      {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},   {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},   {"lime", {0, 255, 0, 255}},        {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}},  {"silver", {192, 192, 192, 255}},  {"grey", {128, 128, 128, 255}},
    {"gray", {128, 128, 128, 255}},   {"black", {0, 0, 0, 255}},         {"orange", {255, 165, 0, 255}},
    {"brown", {165, 42, 42, 255}},    {"maroon", {128, 0, 0, 255}},      {"green", {0, 128, 0, 255}},
    {"olive", {128, 128, 0, 255}},    {"navy", {0, 0, 128, 255}},        {"teal", {0, 128, 128, 255}},
    {"aqua", {0, 255, 255, 255}},     {"magenta", {255, 0, 255, 255}},
}};

// Gives -1 for a character that is no hex digit, which the parser checks before it combines
// digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds ASCII capitals in the first argument only, so the second must already be lower case.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<Color32> parseHtmlColor32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] != '#') {
        for (const auto& named : kNames)
            if (sameLetters(text, named.name)) return named.color;
        return std::nullopt;
    }
    std::string_view digits = text.substr(1);
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    const bool single = n <= 4;
    const size_t channels = single ? n : n / 2;
    // Alpha starts opaque and stays so when the text has only three channels.
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t c = 0; c < channels; ++c) {
        int hi, lo;
        if (single) {
            // A single digit serves as both halves: "8" gives 8 * 16 + 8 = 136, the same as "88".
            hi = lo = hexDigit(digits[c]);
        } else {
            hi = hexDigit(digits[2 * c]);
            lo = hexDigit(digits[2 * c + 1]);
        }
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[c] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Color32{bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::optional<Color> parseHtmlColor(std::string_view text) {
    if (auto c = parseHtmlColor32(text)) return c->toColor();
    return std::nullopt;
}

std::string htmlColorString(Color32 color, bool withAlpha) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(8);
    auto put = [&](uint8_t v) {
        // High half first: 165 is 10 * 16 + 5, written "A5".
        out.push_back(kHex[v >> 4]);
        out.push_back(kHex[v & 15]);
    };
    put(color.r);
    put(color.g);
    put(color.b);
    if (withAlpha) put(color.a);
    return out;
}

}  // namespace engine
