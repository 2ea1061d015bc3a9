#pragma once

#include <string_view>

#include "engine/value/Outcome.h"

namespace engine {

// What the headless player needs of a video file: its declared length, from the movie header of
// an MP4 (ISO base media) file. Files come from a content server, so anything malformed,
// truncated or declaring no usable length is refused with the reason.
class VideoFile {
public:
    // Seconds.
    static Outcome<double> declaredLength(std::string_view bytes);
};

}  // namespace engine
