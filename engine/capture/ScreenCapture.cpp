#include "engine/capture/ScreenCapture.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/capture/Png.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/device/Device.h"
#include "engine/io/DataFolder.h"
#include "engine/io/FilePaths.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/loop/MainThreadQueue.h"

namespace engine {
namespace {

class BlankFrameSource final : public FrameSource {
public:
    std::shared_ptr<Texture> readFrame() override {
        const ScreenInfo screen = Device::screen();
        auto frame = Texture::create(screen.width, screen.height, "Screen");
        frame->setPixels32(std::vector<Color32>(frame->pixels32().size(), Color32(0, 0, 0, 255)));
        return frame;
    }
};

std::shared_ptr<FrameSource>& installedSource() {
    static std::shared_ptr<FrameSource> source;
    static ResetOnTestReset reset{"engine.ScreenCapture", [] { source.reset(); }};
    return source;
}

void writeCapture(const std::string& path) {
    auto png = Png::encode(*ScreenCapture::readScreen());
    if (!png) {
        Log::error("Screen capture to " + path + " failed: " + png.error());
        return;
    }
    FileStatus written = Files::createDirectories(Files::parentOf(path));
    if (written) written = Files::writeBytes(path, *png);
    if (!written) Log::error("Screen capture to " + path + " failed: " + written.message);
}

}  // namespace

std::shared_ptr<Texture> ScreenCapture::readScreen() {
    if (auto& source = installedSource()) {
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
    // The queue runs at the start of the next frame, after this one has been presented.
    MainThreadQueue::post([path = Files::join(DataFolder::persistent(), fileName)] { writeCapture(path); });
    return true;
}

void ScreenCapture::setFrameSource(std::shared_ptr<FrameSource> source) { installedSource() = std::move(source); }

}  // namespace engine
