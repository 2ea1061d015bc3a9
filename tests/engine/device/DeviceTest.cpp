/*
 * Checks the device facade in a test app, where screen, memory and vibration values can be
 * scripted. The scripted values are static and shared by the whole process, so each test creates a
 * TestApp first to start from a clean state. A window, once it has a size, takes over the width
 * and height but leaves the other scripted values alone.
 */
#include "engine/device/Device.h"

#include <gtest/gtest.h>

#include "engine/testing/TestApp.h"

namespace engine {
namespace {

TEST(Device, ScreenIsScriptedHeadlessAndFollowsTheWindowWhenThereIsOne) {
    testing::TestApp app;
    Device::setScreen({.width = 720, .height = 1600, .dpi = 320, .refreshRate = 90});
    ScreenInfo screen = Device::screen();
    EXPECT_EQ(screen.width, 720);
    EXPECT_EQ(screen.height, 1600);
    EXPECT_EQ(screen.dpi, 320);
    EXPECT_EQ(screen.refreshRate, 90);
    EXPECT_EQ(Device::screenBounds(), (ScreenRect{0, 0, 720, 1600}));

    app.platform().setWindowSize({1280, 720});
    screen = Device::screen();
    EXPECT_EQ(screen.width, 1280);
    EXPECT_EQ(screen.height, 720);
    EXPECT_EQ(screen.dpi, 320) << "a window has no dpi of its own";
    EXPECT_EQ(screen.refreshRate, 90);
    EXPECT_EQ(Device::screenBounds(), (ScreenRect{0, 0, 1280, 720})) << "the bounds follow the window too";
}

TEST(Device, TheSafeAreaIsTheWholeScreenUnlessTheDeviceReportsOne) {
    testing::TestApp app;
    Device::setScreen({.width = 1080, .height = 2400});
    EXPECT_EQ(Device::safeArea(), (ScreenRect{0, 0, 1080, 2400}));
    // The safe area is given as x, y, width and height: 80 rows are cut off at the top and 2400 -
    // 80 - 2240 = 80 at the bottom, where the cutout lies.
    Device::setScreen({.width = 1080, .height = 2400, .safeArea = ScreenRect{0, 80, 1080, 2240},
                       .cutouts = {ScreenRect{490, 2320, 100, 80}}});
    EXPECT_EQ(Device::safeArea(), (ScreenRect{0, 80, 1080, 2240}));
    ASSERT_EQ(Device::screen().cutouts.size(), 1u);
    EXPECT_EQ(Device::screen().cutouts[0], (ScreenRect{490, 2320, 100, 80}));
}

TEST(Device, MemoryInUseIsMeasuredUnlessScripted) {
    testing::TestApp app;
    EXPECT_GT(Device::reservedMemoryBytes(), 0) << "a running process holds memory";
    Device::setReservedMemoryBytes(3'145'727);
    EXPECT_EQ(Device::reservedMemoryBytes(), 3'145'727);
    // A negative value ends the scripting, so the next read is measured again.
    Device::setReservedMemoryBytes(-1);
    EXPECT_NE(Device::reservedMemoryBytes(), 3'145'727);
}

TEST(Device, VibrationsAreCountedAndATestResetForgetsTheScript) {
    {
        // The inner scope ends this app before the next one is created, so the second app must not
        // see the vibrations or screen set here.
        testing::TestApp app;
        Device::vibrate();
        Device::vibrate();
        EXPECT_EQ(Device::vibrationCount(), 2);
        Device::setScreen({.width = 1, .height = 2, .dpi = 3, .refreshRate = 4});
    }
    testing::TestApp app;
    EXPECT_EQ(Device::vibrationCount(), 0);
    EXPECT_EQ(Device::screen().width, ScreenInfo{}.width);
}

}  // namespace
}  // namespace engine
