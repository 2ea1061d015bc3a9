#include "engine/capture/ScreenCapture.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/device/Device.h"
#include "engine/io/DataFolder.h"
#include "engine/io/FilePaths.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/loop/FrameSystems.h"
#include "engine/render/Png.h"

namespace engine {
namespace {

class BlankFrameSource final : public FrameSource {
public:
    std::shared_ptr<Texture> readFrame() override {
        const ScreenInfo screen = Device::screen();
        auto frame = Texture::create(screen.width, screen.height, "Screen");
        // Alpha 255 makes the black opaque; the count comes from the texture itself, so it fits
        // its size.
        frame->setPixels32(std::vector<Color32>(frame->pixels32().size(), Color32(0, 0, 0, 255)));
        return frame;
    }
};

struct CaptureState {
    std::shared_ptr<FrameSource> source;
    std::vector<std::string> pending;
};

CaptureState& state() {
    static CaptureState s;
    static ResetOnTestReset reset{"engine.ScreenCapture", [] { s = CaptureState{}; }};
    return s;
}

void writeCapture(const std::string& path) {
    auto png = Png::encode(*ScreenCapture::readScreen());
    if (!png) {
        Log::error("Screen capture to " + path + " failed: " + png.error());
        return;
    }
    // The folder comes first, and if that fails the write is skipped, so the one error line gives
    // the first failure.
    FileStatus written = Files::createDirectories(Files::parentOf(path));
    if (written) written = Files::writeBytes(path, *png);
    if (!written) Log::error("Screen capture to " + path + " failed: " + written.message);
}

}  // namespace

std::shared_ptr<Texture> ScreenCapture::readScreen() {
    if (auto& source = state().source) {
        if (auto frame = source->readFrame()) return frame;
        Log::error("The frame source gave no frame; a blank one stands in");
    }
    return BlankFrameSource().readFrame();
}

bool ScreenCapture::captureToFile(std::string_view fileName) {
    if (!FilePaths::staysInside(fileName)) {
        Log::error("Screen capture refused the file name \"" + std::string(fileName) + "\": it leaves the data folder");
        return false;
    }
    // After the drawing systems of the frame: the frame read is the one the player sees.
    static FrameSystem capture{FramePoint::Draw, "engine.ScreenCapture",
                               [] {
                                   // The queue is emptied before writing starts, so a request made
                                   // meanwhile waits for the next run instead of changing the list
                                   // being walked.
                                   for (const std::string& path : std::exchange(state().pending, {}))
                                       writeCapture(path);
                               },
                               1000};
    // True means queued, not written: later failures show only in the log.
    state().pending.push_back(Files::join(DataFolder::persistent(), fileName));
    return true;
}

void ScreenCapture::setFrameSource(std::shared_ptr<FrameSource> source) { state().source = std::move(source); }

}  // namespace engine
