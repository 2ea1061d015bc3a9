#include "mantle/Runtime/Comparator.h"

#include "engine/text/Utf16.h"
#include "mantle/Static/TypeMembers.h"

namespace Larkspan::Mantle::detail {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// The UTF-16 code units of one code point: the unit itself, or the surrogate pair.
void unitsOf(char32_t cp, char16_t& first, char16_t& second) {
    if (cp < 0x10000u) {
        first = static_cast<char16_t>(cp);
        second = 0;
    } else {
        const char32_t v = cp - 0x10000u;
        first = static_cast<char16_t>(0xD800u + (v >> 10));
        second = static_cast<char16_t>(0xDC00u + (v & 0x3FFu));
    }
}

}  // namespace

std::string ComparatorClassName(const std::type_info& type) { return TypeMembers::NiceName(type); }

int32_t CompareOrdinalUtf16(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) {
        // One is a prefix of the other in bytes, so also in code units.
        if (a.size() == b.size()) return 0;
        return a.size() < b.size() ? -1 : 1;
    }
    // Back up to the start of the character both texts share up to here; its remaining bytes
    // differ, and only its code units decide the order.
    while (i > 0 && (isContinuation(static_cast<unsigned char>(a[i])) ||
                     isContinuation(static_cast<unsigned char>(b[i])))) {
        --i;
    }
    std::size_t pa = i, pb = i;
    const char32_t ca = engine::decodeUtf8(a, pa);
    const char32_t cb = engine::decodeUtf8(b, pb);
    char16_t a1, a2, b1, b2;
    unitsOf(ca, a1, a2);
    unitsOf(cb, b1, b2);
    if (a1 != b1) return static_cast<int32_t>(a1) - static_cast<int32_t>(b1);
    if (a2 != b2) return static_cast<int32_t>(a2) - static_cast<int32_t>(b2);
    // Same code point from different bytes (a malformed byte on one side): go on after it.
    return CompareOrdinalUtf16(a.substr(pa), b.substr(pb));
}

}  // namespace Larkspan::Mantle::detail
