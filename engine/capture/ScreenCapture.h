#pragma once

#include <memory>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

// What the capture reads: the frame the platform drew last. Headless there is no frame buffer,
// so the default source gives a black frame of the screen's size (Device::screen()); a window
// backend installs one that reads its own.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual std::shared_ptr<Texture> readFrame() = 0;
};

class ScreenCapture {
public:
    // The frame as the player sees it, a new texture of the screen's pixels.
    static std::shared_ptr<Texture> readScreen();
    // Writes the frame being drawn to a PNG file of that name in the persistent data folder,
    // replacing any file there. The frame is read once it has been drawn (at the frame's Draw
    // point, after the drawing systems), so the file appears whole, or not at all, by the end of
    // this frame or, when asked for after the drawing, of the next. A name that would leave the data folder is
    // refused with an error line; so is a frame that cannot be read or written.
    static bool captureToFile(std::string_view fileName);

    // Null restores the headless source.
    static void setFrameSource(std::shared_ptr<FrameSource> source);
};

}  // namespace engine
