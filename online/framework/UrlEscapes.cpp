/*
 * Decodes percent escapes in one pass over the text and copies everything else unchanged; a "+"
 * stays a "+", and decoded bytes are not decoded again, so "%2541" gives "%41".
 */
#include "online/framework/UrlEscapes.h"

#include <charconv>

namespace Larkspan {

std::string UrlUnescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int value = 0;
            auto [ptr, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            // Both characters must have been read: "%4G" stops after the 4, so its "%" is copied
            // as plain text.
            if (ec == std::errc() && ptr == text.data() + i + 3) {
                out += static_cast<char>(value);
                // Skips the two digits; the loop's own step passes the "%".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace Larkspan
