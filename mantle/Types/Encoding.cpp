/*
 * Converts between the program's UTF-8 text and the bytes of four encodings. One class serves them
 * all: each accessor hands out a shared constant object, and the methods branch on its kind. The
 * two UTF-16 kinds go through 16-bit units and differ only in byte order. DecodeWithBom sits on
 * top, choosing an encoding from the leading bytes and leaving the rest to GetString.
 */
#include "mantle/Types/Encoding.h"

#include "engine/text/Utf16.h"

namespace Larkspan::Mantle {

const Encoding* Encoding::UTF8() {
    // Built on the first call and kept until the program ends, so callers may hold the pointer and
    // must not delete it. The same object comes back each time, so encodings can be compared by
    // address.
    static const Encoding s_E(Kind::UTF8);
    return &s_E;
}
const Encoding* Encoding::Unicode() {
    static const Encoding s_E(Kind::Unicode);
    return &s_E;
}
const Encoding* Encoding::BigEndianUnicode() {
    static const Encoding s_E(Kind::BigEndianUnicode);
    return &s_E;
}
const Encoding* Encoding::ASCII() {
    static const Encoding s_E(Kind::ASCII);
    return &s_E;
}

std::string_view Encoding::Name() const {
    switch (m_Kind) {
        case Kind::UTF8: return "utf-8";
        case Kind::Unicode: return "utf-16";
        case Kind::BigEndianUnicode: return "utf-16BE";
        case Kind::ASCII: return "us-ascii";
    }
    return "utf-8";
}

std::vector<uint8_t> Encoding::GetBytes(std::string_view text) const {
    std::vector<uint8_t> out;
    switch (m_Kind) {
        case Kind::UTF8: out.assign(text.begin(), text.end()); break;
        case Kind::Unicode:
        case Kind::BigEndianUnicode: {
            std::u16string units = engine::toUtf16(text);
            out.reserve(units.size() * 2);
            for (char16_t u : units) {
                // The unit is split by value, so the machine's own byte order plays no part:
                // U+20AC gives AC 20 for Unicode and 20 AC for BigEndianUnicode.
                auto lo = static_cast<uint8_t>(u & 0xFF), hi = static_cast<uint8_t>(u >> 8);
                if (m_Kind == Kind::Unicode) {
                    out.push_back(lo);
                    out.push_back(hi);
                } else {
                    out.push_back(hi);
                    out.push_back(lo);
                }
            }
            break;
        }
        case Kind::ASCII:
            // The replacement counts UTF-16 units, not characters: U+00E9 gives one "?", but a
            // character beyond U+FFFF is a surrogate pair and gives two.
            for (char16_t u : engine::toUtf16(text)) out.push_back(u < 0x80 ? static_cast<uint8_t>(u) : '?');
            break;
    }
    return out;
}

std::string Encoding::GetString(const uint8_t* data, std::size_t size) const {
    switch (m_Kind) {
        case Kind::UTF8: return std::string(reinterpret_cast<const char*>(data), size);
        case Kind::Unicode:
        case Kind::BigEndianUnicode: {
            std::u16string units;
            units.reserve(size / 2);
            // Testing i + 1 keeps the read of the second byte in range; with an odd size the last
            // byte is dropped, so 5 bytes give 2 units.
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                units.push_back(m_Kind == Kind::Unicode ? static_cast<char16_t>(data[i] | (data[i + 1] << 8))
                                                        : static_cast<char16_t>((data[i] << 8) | data[i + 1]));
            }
            return engine::fromUtf16(units);
        }
        case Kind::ASCII: {
            std::string s;
            s.reserve(size);
            for (std::size_t i = 0; i < size; ++i) s += data[i] < 0x80 ? static_cast<char>(data[i]) : '?';
            return s;
        }
    }
    return {};
}

std::vector<uint8_t> Encoding::GetPreamble() const {
    switch (m_Kind) {
        case Kind::UTF8: return {0xEF, 0xBB, 0xBF};
        case Kind::Unicode: return {0xFF, 0xFE};
        case Kind::BigEndianUnicode: return {0xFE, 0xFF};
        case Kind::ASCII: return {};
    }
    return {};
}

std::string Encoding::DecodeWithBom(const std::vector<uint8_t>& b, const Encoding* fallback) {
    // The size tests come first because the input may be shorter than a mark. GetString would keep
    // the mark, so the pointer and the size both move past it: FF FE 41 00 reads as "A" whatever
    // the fallback is.
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return UTF8()->GetString(b.data() + 3, b.size() - 3);
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return Unicode()->GetString(b.data() + 2, b.size() - 2);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return BigEndianUnicode()->GetString(b.data() + 2, b.size() - 2);
    // A null fallback means UTF-8.
    return (fallback ? fallback : UTF8())->GetString(b);
}

}  // namespace Larkspan::Mantle
