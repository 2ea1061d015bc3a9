#pragma once

#include "online/profile/ForbiddenWordsManager.h"

#include <string>

namespace Larkspan::ProfileNameText {

// Leading and trailing U+0020 only; other white space stays part of the name.
inline std::string TrimSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first `units` UTF-16 units of a UTF-8 text (the game counts names so); a character that
// would straddle the cut is left out whole.
inline std::string CutToUtf16Units(const std::string& text, int units) {
    int used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const int cost = length == 4 ? 2 : 1;
        if (used + cost > units) break;
        used += cost;
        at += length;
    }
    return text.substr(0, std::min(at, text.size()));
}

inline int Utf16Length(const std::string& text) {
    int units = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The word filter masks something in it.
inline bool ContainsBadWord(const std::string& input) {
    if (input.empty()) return false;
    return ForbiddenWordsManager::Instance().FilterWord(input, false, false) != input;
}

}  // namespace Larkspan::ProfileNameText
