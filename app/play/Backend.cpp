#include "app/play/Backend.h"

#include <cstdio>
#include <cstdlib>

#include "engine/platform/NullPlatform.h"

namespace play {

namespace {

bool displayPresent() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

Backend headless() {
    Backend b;
    b.platform = std::make_shared<engine::NullPlatform>();
    b.clock = std::make_shared<engine::VirtualClock>();
    return b;
}

}  // namespace

Backend chooseBackend(Mode mode) {
    if (mode == Mode::Headless || (mode == Mode::Automatic && !displayPresent())) return headless();
    auto window = engine::WindowPlatform::open();
    if (!window) {
        if (mode == Mode::Window) {
            Backend failed;
            failed.error = "no window: " + window.error();
            return failed;
        }
        std::fprintf(stderr, "play: no window (%s); running headless\n", window.error().c_str());
        return headless();
    }
    Backend b;
    b.window = *window;
    b.platform = b.window;
    return b;
}

std::string windowSummary(const engine::WindowPlatform& window, const engine::Application::Stats& stats,
                          double wallSeconds) {
    const auto frames = static_cast<double>(stats.frames);
    const double work = frames > 0 ? stats.totalFrameSeconds * 1000.0 / frames : 0.0;
    const double drawing = window.stats().frames > 0
                               ? window.stats().drawSeconds * 1000.0 / static_cast<double>(window.stats().frames)
                               : 0.0;
    char line[200];
    std::snprintf(line, sizeof line, "window: %.1f frames a second over %.1f s; a frame's work %.2f ms, drawing %.2f ms (%.0f%%)",
                  wallSeconds > 0 ? frames / wallSeconds : 0.0, wallSeconds, work, drawing,
                  work > 0 ? drawing * 100.0 / work : 0.0);
    return line;
}

}  // namespace play
