#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Percent-encoding of a URL component: the unreserved characters A-Z a-z 0-9 - _ . ~ stay,
// every other byte of the UTF-8 text becomes %XX with upper-case hex.
std::string urlEncode(std::string_view text);
// The same for a form field (application/x-www-form-urlencoded): a blank becomes "+".
std::string formUrlEncode(std::string_view text);
// A form body: "name=value" per field, form-encoded, joined by "&", in the order given.
std::string formUrlEncodeFields(const std::vector<std::pair<std::string, std::string>>& fields);
// Decodes %XX sequences (either letter case), and "+" as a blank when `plusIsSpace`.
// A "%" not followed by two hex digits is kept as it stands.
std::string urlDecode(std::string_view text, bool plusIsSpace = false);

}  // namespace engine
