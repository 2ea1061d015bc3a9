/*
 * Percent-encodes and decodes text byte by byte, with an optional form mode that swaps blanks and
 * plus signs. The encoders share encodeTo, which appends to a caller's string, so a whole form
 * body grows in one buffer.
 */
#include "engine/text/Url.h"

namespace engine {

namespace {
const char* HexUpper = "0123456789ABCDEF";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

void encodeTo(std::string& out, std::string_view text, bool form) {
    for (char ch : text) {
        // The unsigned cast keeps bytes above 0x7F from going negative, which would break the
        // table index below. U+00E9, stored as C3 A9, becomes %C3%A9.
        auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out.push_back(ch);
        } else if (form && c == ' ') {
            // A literal plus is not unreserved and becomes %2B, so a form decoder can tell it from
            // a blank.
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HexUpper[c >> 4]);
            out.push_back(HexUpper[c & 15]);
        }
    }
}

std::string encode(std::string_view text, bool form) {
    std::string out;
    out.reserve(text.size() * 3 / 2 + 4);
    encodeTo(out, text, form);
    return out;
}

// Returns -1 for a character that is no hex digit, which urlDecode uses to leave the percent sign
// alone.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string urlEncode(std::string_view text) { return encode(text, false); }
std::string formUrlEncode(std::string_view text) { return encode(text, true); }
std::string formUrlEncodeFields(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::size_t size = 0;
    // The extra 2 covers the "=" and "&" of a field.
    for (const auto& [name, value] : fields) size += name.size() + value.size() + 2;
    // One text, sized for some escapes up front.
    std::string out;
    out.reserve(size + size / 2);
    for (const auto& [name, value] : fields) {
        // The first field leaves at least "=" behind even with empty name and value, so a
        // non-empty output means a separator is due.
        if (!out.empty()) out.push_back('&');
        encodeTo(out, name, true);
        out.push_back('=');
        encodeTo(out, value, true);
    }
    return out;
}

// Decodes in one pass and does not rescan its output: %2541 yields %41, not A. Decoded bytes are
// not checked for being valid UTF-8.
std::string urlDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must lie inside the text. For %41 the value is 4 * 16 + 1 = 65, the letter
        // A.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

}  // namespace engine
