/*
 * Finds a video's length in seconds without decoding it, by walking the file's size-prefixed boxes
 * to the movie header inside "moov" and dividing duration by time scale. It works on views into
 * the caller's bytes, and malformed input comes back as a failure with a reason.
 */
#include "engine/media/VideoFile.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {
namespace {

// Does no bounds check, so callers make sure that at + width fits. The cast to uint8_t stops bytes
// of 0x80 and above from sign-extending into the result.
uint64_t readBig(std::string_view bytes, size_t at, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

struct Box {
    std::string_view type;
    std::string_view body;
};

// The box of that type among the boxes laid end to end in `bytes`; nothing when absent or when a
// box header lies about its size.
std::optional<Box> findBox(std::string_view bytes, std::string_view type, std::string& error) {
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        uint64_t size = readBig(bytes, at, 4);
        size_t header = 8;
        // A size of 1 means the real size is a 64-bit number after the type, making the header 16
        // bytes.
        if (size == 1) {
            if (at + 16 > bytes.size()) break;
            size = readBig(bytes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - at;  // runs to the end of the file
        }
        // Sizes include the header, so a smaller one is invalid and could stall the walk.
        // Comparing with the bytes left, rather than adding to the offset, keeps a huge 64-bit
        // size from overflowing.
        if (size < header || size > bytes.size() - at) {
            error = "a box runs past the end of the file";
            return std::nullopt;
        }
        const Box box{bytes.substr(at + 4, 4), bytes.substr(at + header, static_cast<size_t>(size) - header)};
        if (box.type == type) return box;
        at += static_cast<size_t>(size);
    }
    if (error.empty()) error = "no \"" + std::string(type) + "\" box";
    return std::nullopt;
}

}  // namespace

Outcome<double> VideoFile::declaredLength(std::string_view bytes) {
    std::string error;
    auto movie = findBox(bytes, "moov", error);
    if (!movie) return Outcome<double>::failure("not a video file: " + error);
    auto header = findBox(movie->body, "mvhd", error);
    if (!header) return Outcome<double>::failure("not a video file: " + error);
    const std::string_view h = header->body;
    if (h.empty()) return Outcome<double>::failure("empty movie header");
    // Version 1 widens the two dates and the duration to 8 bytes each, so 32 bytes are needed
    // instead of 20.
    const bool wide = static_cast<uint8_t>(h[0]) == 1;
    // version and flags, two dates, the time scale, the duration
    const size_t need = wide ? 4 + 16 + 4 + 8 : 4 + 8 + 4 + 4;
    if (h.size() < need) return Outcome<double>::failure("truncated movie header");
    const uint64_t timeScale = readBig(h, wide ? 20 : 12, 4);
    const uint64_t duration = readBig(h, wide ? 24 : 16, wide ? 8 : 4);
    // A duration with all bits set means the length is unknown.
    const uint64_t unknown = wide ? UINT64_MAX : UINT32_MAX;
    if (timeScale == 0 || duration == 0 || duration == unknown)
        return Outcome<double>::failure("the movie header declares no length");
    // A time scale of 1000 and a duration of 90500 give 90.5 seconds.
    const double seconds = static_cast<double>(duration) / static_cast<double>(timeScale);
    if (!std::isfinite(seconds)) return Outcome<double>::failure("the movie header declares no length");
    return seconds;
}

}  // namespace engine
