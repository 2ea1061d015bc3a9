/*
 * Converts between UTF-8 bytes and UTF-16 code units, and answers length, index and substring
 * questions in those units without storing a converted copy. Nearly all of it rests on decodeUtf8,
 * which moves a byte offset forward by at least one byte per call, so the scanning loops end even
 * on malformed input. Index lookups scan from the start of the text, so their cost grows with the
 * index. appendUtf8 is the writing counterpart, and the escaping functions reuse the same decoder.
 */
#include "engine/text/Utf16.h"

namespace engine {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Needs pos below text.size(), since the first byte is read unchecked. On malformed input it moves
// on by one byte only, so a valid character right after a broken sequence is still found.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    unsigned char c = s[pos];
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int need = 0;
    char32_t cp = 0;
    // Smallest code point that needs this sequence length. It rejects overlong forms: C0 80
    // decodes to 0, below 0x80, and gives U+FFFD.
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        need = 1;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        need = 2;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        need = 3;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return Replacement;
    }
    for (int i = 1; i <= need; ++i) {
        // The length test comes first, so a sequence cut off by the end of the text never reads
        // past it.
        if (pos + i >= n || !isContinuation(s[pos + i])) {
            ++pos;
            return Replacement;
        }
        cp = (cp << 6) | (s[pos + i] & 0x3F);
    }
    // Four-byte forms can reach beyond Unicode: F4 90 80 80 gives 0x110000 and is refused.
    if (cp < min || cp > 0x10FFFF) {
        ++pos;
        return Replacement;
    }
    pos += need + 1;
    return cp;  // surrogates (ED A0..BF xx) come back as themselves: the generalized form
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Recurses once at most, because U+FFFD takes the three-byte branch.
        appendUtf8(out, Replacement);
    }
}

// Joins surrogates by looking at the last three bytes of the output, so units can arrive one by
// one with no extra state kept between calls.
void appendCodeUnit(std::string& out, char16_t unit) {
    if (unit >= 0xDC00 && unit <= 0xDFFF && out.size() >= 3) {
        const auto* tail = reinterpret_cast<const unsigned char*>(out.data() + out.size() - 3);
        if (tail[0] == 0xED && tail[1] >= 0xA0 && tail[1] <= 0xAF && isContinuation(tail[2])) {
            // Rebuilds the high surrogate from its bytes. ED A0 BD gives 0xD83D; with the low unit
            // 0xDE00 the sum is 0x10000 + 0xF400 + 0x200 = U+1F600.
            char32_t high = 0xD000 | ((tail[1] & 0x3F) << 6) | (tail[2] & 0x3F);
            // The three surrogate bytes must go before the joined character is written in their
            // place.
            out.resize(out.size() - 3);
            appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
    }
    appendUtf8(out, unit);
}

int utf16Length(std::string_view text) {
    int count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            ++count;
            continue;
        }
        char32_t cp = decodeUtf8(text, pos);
        count += cp >= 0x10000 ? 2 : 1;
    }
    return count;
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: a character yields no more units than it has bytes, four bytes giving
    // two units.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = decodeUtf8(text, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going through appendCodeUnit turns surrogate pairs into four-byte characters and keeps lone
    // surrogates.
    for (char16_t unit : text) appendCodeUnit(out, unit);
    return out;
}

// Both halves of a pair are computed from the code point when asked for. Calling this in a loop
// over all indexes rescans the text each time.
char16_t utf16At(std::string_view text, int index) {
    if (index < 0) return 0;
    int at = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = decodeUtf8(text, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            if (at == index) return static_cast<char16_t>(0xD800 + (cp >> 10));
            if (at + 1 == index) return static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            at += 2;
        } else {
            if (at == index) return static_cast<char16_t>(cp);
            ++at;
        }
    }
    return 0;
}

std::size_t utf16ToByteOffset(std::string_view text, int index) {
    if (index <= 0) return 0;
    int at = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t cp = decodeUtf8(text, pos);
        int units = cp >= 0x10000 ? 2 : 1;
        // The index falls inside a pair. With "a", U+1F600, "b" and index 2, the count is 1 and 1
        // + 2 exceeds 2, so the pair's start, byte 1, is returned.
        if (at + units > index) return start;
        at += units;
        if (at == index) return pos;
    }
    return text.size();
}

int byteToUtf16Offset(std::string_view text, std::size_t byteOffset) {
    if (byteOffset > text.size()) byteOffset = text.size();
    // An offset inside a character cuts it, and its leading bytes then count as one U+FFFD each.
    return utf16Length(text.substr(0, byteOffset));
}

std::string utf16Substring(std::string_view text, int start, int count) {
    if (start < 0) start = 0;
    std::size_t from = utf16ToByteOffset(text, start);
    if (count < 0) return std::string(text.substr(from));
    std::size_t to = utf16ToByteOffset(text, start + count);
    // Keeps the length below from wrapping around when the end lies before the start.
    if (to < from) to = from;
    return std::string(text.substr(from, to - from));
}

// Searches bytes, which works because a well-formed UTF-8 needle can match only at character
// boundaries. The hit is then converted back by counting units before it.
int utf16IndexOf(std::string_view text, std::string_view needle, int start) {
    std::size_t from = utf16ToByteOffset(text, start < 0 ? 0 : start);
    std::size_t at = text.find(needle, from);
    if (at == std::string_view::npos) return -1;
    return byteToUtf16Offset(text, at);
}

namespace {
const char* Hex = "0123456789abcdef";
void appendU(std::string& out, unsigned unit) {
    out += "\\u";
    out.push_back(Hex[(unit >> 12) & 15]);
    out.push_back(Hex[(unit >> 8) & 15]);
    out.push_back(Hex[(unit >> 4) & 15]);
    out.push_back(Hex[unit & 15]);
}
}  // namespace

void appendEscaped(std::string& out, std::string_view text, EscapeMode mode) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            if (mode == EscapeMode::ControlOnly) {
                out.push_back(static_cast<char>(c));
                ++pos;
                continue;
            }
            char32_t cp = decodeUtf8(text, pos);
            if (cp >= 0x10000) {
                cp -= 0x10000;
                appendU(out, 0xD800 + (cp >> 10));
                appendU(out, 0xDC00 + (cp & 0x3FF));
            } else {
                appendU(out, cp);
            }
            continue;
        }
        ++pos;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || (c == 0x7F && mode == EscapeMode::AsciiOnly))
                    appendU(out, c);
                else
                    out.push_back(static_cast<char>(c));
        }
    }
}

std::string escapeText(std::string_view text, EscapeMode mode) {
    std::string out;
    out.reserve(text.size() + 2);
    appendEscaped(out, text, mode);
    return out;
}

}  // namespace engine
