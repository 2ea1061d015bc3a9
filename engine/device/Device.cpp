/*
 * Reports screen size, safe area and memory use, and counts vibration requests. The values come
 * from one process-wide state that the setters fill, but a live window's size takes precedence
 * over the stored one, and memory is measured when no figure has been set.
 */
#include "engine/device/Device.h"

#include <unistd.h>

#include <fstream>
#include <utility>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"

namespace engine {
namespace {

struct DeviceState {
    ScreenInfo screen;
    int64_t reservedMemory = -1;
    int vibrations = 0;
};

// Created on first use. The callback registered beside it puts every field back to its default on
// a test reset.
DeviceState& state() {
    static DeviceState s;
    static ResetOnTestReset reset{"engine.Device", [] { s = DeviceState{}; }};
    return s;
}

// Resident pages of this process, the nearest the operating system has to the memory it holds.
int64_t measuredMemoryBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t totalPages = 0;
    int64_t residentPages = 0;
    // The second number is the resident page count: 1000 pages of 4096 bytes give 4096000. An
    // unreadable file gives 0.
    if (!(statm >> totalPages >> residentPages)) return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? residentPages * pageSize : 0;
}

}  // namespace

namespace {
// The window's size over the scripted one, when there is a window.
void takeWindowSize(int& width, int& height) {
    if (Application* app = Application::current()) {
        const WindowSize window = app->platform().windowSize();
        // Both sides must be positive, otherwise the stored pair stays whole rather than mixing
        // two sources.
        if (window.width > 0 && window.height > 0) {
            width = window.width;
            height = window.height;
        }
    }
}
}  // namespace

ScreenInfo Device::screen() {
    ScreenInfo out = state().screen;
    takeWindowSize(out.width, out.height);
    return out;
}

ScreenRect Device::screenBounds() {
    int width = state().screen.width;
    int height = state().screen.height;
    takeWindowSize(width, height);
    return {0, 0, static_cast<float>(width), static_cast<float>(height)};
}

void Device::setScreen(ScreenInfo screen) { state().screen = std::move(screen); }

// Without a set safe area the whole screen counts as safe, and going through screen() makes that
// follow the window's size.
ScreenRect Device::safeArea() {
    const ScreenInfo s = screen();
    return s.safeArea ? *s.safeArea
                      : ScreenRect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

int64_t Device::reservedMemoryBytes() {
    return state().reservedMemory >= 0 ? state().reservedMemory : measuredMemoryBytes();
}

// Any negative value is stored as -1, which returns to measuring; 0 is a real figure and is
// reported as such.
void Device::setReservedMemoryBytes(int64_t bytes) { state().reservedMemory = bytes < 0 ? -1 : bytes; }

void Device::vibrate() { ++state().vibrations; }

int Device::vibrationCount() { return state().vibrations; }

}  // namespace engine
