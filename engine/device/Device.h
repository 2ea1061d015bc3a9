#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

// A rectangle of the screen in pixels from its lower-left corner.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The screen as the device reports it: pixels, dots per inch, the refresh rate of the current
// resolution, the area clear of notches and rounded corners (the whole screen when not set) and
// the cut-outs themselves.
struct ScreenInfo {
    int width = 1080;
    int height = 1920;
    float dpi = 420;
    int refreshRate = 60;
    std::optional<ScreenRect> safeArea{};
    std::vector<ScreenRect> cutouts{};
};

// The live facts of the device the app runs on, and its haptics. The fixed facts (model, name,
// operating system, processor, graphics device, system memory) are the app's identity
// (Application::identity()). Headless everything here is scripted: a test sets the screen and
// the memory in use and reads back the vibrations; a test reset restores the defaults.
class Device {
public:
    // The window's size when the platform has a window, the scripted screen otherwise; dpi and
    // refresh rate are always the scripted ones.
    static ScreenInfo screen();
    // Only the size of screen(), as the whole screen from (0, 0), without copying the rest: for
    // layout, which asks it of every rectangle it places.
    static ScreenRect screenBounds();
    static void setScreen(ScreenInfo screen);
    // The screen's safe area, the whole screen unless the device reports a smaller one.
    static ScreenRect safeArea();

    // Memory the process holds, in bytes: the scripted figure when one is set, else what the
    // operating system reports for the process (0 when it reports nothing).
    static int64_t reservedMemoryBytes();
    // A negative figure goes back to the measured one.
    static void setReservedMemoryBytes(int64_t bytes);

    // The device's own short vibration; headless it is only counted.
    static void vibrate();
    static int vibrationCount();
};

}  // namespace engine
