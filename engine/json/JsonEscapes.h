#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace engine {

// The escapes both JSON dialects share, the engine's (engine/json) and the core library's
// (mantle/Static/MiniJson): which bytes have a two-character escape, the six-character \u form
// with lower-case digits, and what a reader makes of either. Which bytes a writer escapes at all
// stays each dialect's own.

namespace detail {

struct JsonEscapeTables {
    std::array<char, 256> shortLetter{};  // 'n' for '\n', '"' for '"'...; 0: none
    std::array<char, 256> unescaped{};    // '\n' for 'n', '/' for '/'...; 0: no such escape
    std::array<signed char, 256> hex{};   // digit value; -1: no hexadecimal digit
};

constexpr JsonEscapeTables makeJsonEscapeTables() {
    JsonEscapeTables t;
    constexpr std::pair<char, char> pairs[] = {{'"', '"'},  {'\\', '\\'}, {'\b', 'b'}, {'\t', 't'},
                                               {'\n', 'n'}, {'\f', 'f'},  {'\r', 'r'}};
    for (auto [byte, letter] : pairs) {
        t.shortLetter[static_cast<unsigned char>(byte)] = letter;
        t.unescaped[static_cast<unsigned char>(letter)] = byte;
    }
    // Readers take "\/" too; writers never put it.
    t.unescaped['/'] = '/';
    for (int c = 0; c < 256; ++c)
        t.hex[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                   : -1);
    return t;
}

inline constexpr JsonEscapeTables kJsonEscapes = makeJsonEscapeTables();
inline constexpr char kJsonHexDigits[] = "0123456789abcdef";

}  // namespace detail

// The two-character escape of a byte ("\\n", "\\\""), or an empty view when it has none.
inline std::string_view jsonShortEscape(unsigned char byte) {
    static constexpr auto escapes = [] {
        std::array<std::array<char, 2>, 256> e{};
        for (int c = 0; c < 256; ++c) e[c] = {'\\', detail::kJsonEscapes.shortLetter[c]};
        return e;
    }();
    return detail::kJsonEscapes.shortLetter[byte] ? std::string_view(escapes[byte].data(), 2) : std::string_view();
}

// Writes the six characters "\uXXXX" of a UTF-16 code unit, lower-case hexadecimal digits.
inline void writeJsonUnitEscape(char* out, std::uint32_t unit) {
    out[0] = '\\';
    out[1] = 'u';
    out[2] = detail::kJsonHexDigits[(unit >> 12) & 15];
    out[3] = detail::kJsonHexDigits[(unit >> 8) & 15];
    out[4] = detail::kJsonHexDigits[(unit >> 4) & 15];
    out[5] = detail::kJsonHexDigits[unit & 15];
}

// The byte a two-character escape stands for ('n' gives '\n', '/' gives '/'); 0 when the letter
// makes no such escape ('u' included: it takes four digits).
inline char jsonUnescape(int letter) {
    return letter >= 0 && letter < 256 ? detail::kJsonEscapes.unescaped[static_cast<std::size_t>(letter)] : 0;
}

// A hexadecimal digit's value (either case); -1 for anything else, the end of input included.
inline int jsonHexValue(int c) {
    return c >= 0 && c < 256 ? detail::kJsonEscapes.hex[static_cast<std::size_t>(c)] : -1;
}

}  // namespace engine
