#pragma once

#include <string>
#include <string_view>

namespace Larkspan {

// The text with its percent escapes decoded ("%3A" is ':'); a '%' not followed by two hex
// digits stays as it is.
std::string UrlUnescaped(std::string_view text);

}  // namespace Larkspan
