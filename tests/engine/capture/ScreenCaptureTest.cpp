/*
 * Checks that a requested screenshot ends up as a PNG in the data folder. captureToFile only
 * accepts or refuses a name; the file appears during the next app.step, after the updates have
 * run. The tests therefore ask, step, and then decode the file to compare its size and pixels. The
 * picture comes from an installed FrameSource, or is black at the device's screen size when none
 * is set.
 */
#include "engine/capture/ScreenCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/render/Png.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// Passes a read error on as its own failure, so a missing file and a broken PNG give different
// messages.
Outcome<std::shared_ptr<Texture>> readPng(const std::string& path) {
    auto bytes = Files::readBytes(path);
    if (!bytes) return Outcome<std::shared_ptr<Texture>>::failure(bytes.message);
    return Png::decode(std::string(bytes.value.begin(), bytes.value.end()));
}

TEST(ScreenCapture, HeadlessCaptureIsABlackFrameOfTheScreenSizeWrittenByTheNextFrame) {
    testing::TestApp app;
    Device::setScreen({.width = 90, .height = 160, .dpi = 420, .refreshRate = 60});
    const std::string path = Files::join(app.dataFolder(), "screenshot.png");
    ASSERT_TRUE(ScreenCapture::captureToFile("screenshot.png"));
    EXPECT_FALSE(Files::exists(path)) << "the frame is read once it has been drawn";
    app.step();
    auto image = readPng(path);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ((*image)->width(), 90);
    EXPECT_EQ((*image)->height(), 160);
    EXPECT_EQ((*image)->getPixel32(45, 80), Color32(0, 0, 0, 255));
}

TEST(ScreenCapture, AnInstalledFrameSourceIsWhatGetsWrittenAndAnOldFileIsReplaced) {
    struct Checker final : FrameSource {
        std::shared_ptr<Texture> readFrame() override {
            auto frame = Texture::create(4, 2);
            // Row 0 is the bottom, so y = 1 is the top of a frame two rows high. A single marked
            // corner shows up a flip in either direction.
            frame->setPixel32(0, 1, Color32(0x12, 0x34, 0x56, 0x80));  // top left
            return frame;
        }
    };
    testing::TestApp app;
    const std::string path = Files::join(app.dataFolder(), "shots/share.png");
    ASSERT_TRUE(Files::createDirectories(Files::parentOf(path)));
    // This text is no PNG, so the decode below succeeds only if the old file was really replaced.
    ASSERT_TRUE(Files::writeText(path, "an earlier share"));
    ScreenCapture::setFrameSource(std::make_shared<Checker>());
    ASSERT_TRUE(ScreenCapture::captureToFile("shots/share.png"));
    app.step();
    auto image = readPng(path);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ((*image)->width(), 4);
    EXPECT_EQ((*image)->height(), 2);
    EXPECT_EQ((*image)->getPixel32(0, 1), Color32(0x12, 0x34, 0x56, 0x80));
    EXPECT_EQ((*image)->getPixel32(3, 0), Color32(255, 255, 255, 255));
}

struct Sharer : Component {
    void onUpdate() override {
        // Remembers the answer, so an accepted request is made once, while a refused one would be
        // tried again in the next update.
        if (!asked) asked = ScreenCapture::captureToFile("during.png");
    }
    bool asked = false;
};

TEST(ScreenCapture, AFrameAskedForDuringTheUpdatesIsWrittenInThatFrame) {
    testing::TestApp app;
    app.boot();
    SceneObject::create("Share")->addComponent<Sharer>();
    app.step();
    EXPECT_TRUE(Files::exists(Files::join(app.dataFolder(), "during.png")));
}

TEST(ScreenCapture, NamesThatLeaveTheDataFolderAreRefused) {
    testing::TestApp app;
    LogCapture log;
    for (const char* name : {"../outside.png", "/tmp/outside.png", ""}) {
        EXPECT_FALSE(ScreenCapture::captureToFile(name)) << name;
    }
    // The refusal comes at the call; this step shows that nothing was queued to be written later.
    app.step();
    EXPECT_EQ(log.count("Screen capture refused the file name"), 3);
    EXPECT_FALSE(Files::exists(Files::join(Files::parentOf(app.dataFolder()), "outside.png")));
}

}  // namespace
}  // namespace engine
