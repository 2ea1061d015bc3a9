#pragma once

#include <cstdint>
#include <string>

namespace engine::testing {

inline std::string be(uint64_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return out;
}

inline std::string box(const std::string& type, const std::string& body) {
    return be(8 + body.size(), 4) + type + body;
}

// The smallest MP4 file the headless player reads: a file-type box and a movie box whose
// header declares `duration` units of `timeScale` per second.
inline std::string mp4(uint32_t timeScale, uint32_t duration) {
    const std::string header = be(0, 4) + be(0, 4) + be(0, 4) + be(timeScale, 4) + be(duration, 4) + std::string(80, '\0');
    return box("ftyp", "isom" + be(0, 4)) + box("moov", box("mvhd", header));
}

}  // namespace engine::testing
