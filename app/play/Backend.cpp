/*
 * Picks what the game runs on, a real window or a null platform with a virtual clock, and reports
 * on the window once the run is over. A Backend without a platform means failure, with the reason
 * in error; one without a window means headless.
 */
#include "app/play/Backend.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/platform/NullPlatform.h"
#include "engine/render/Png.h"

namespace play {

namespace {

// A variable set to an empty value counts as unset.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

bool displayPresent() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

Backend headless() {
    Backend b;
    b.platform = std::make_shared<engine::NullPlatform>();
    b.clock = std::make_shared<engine::VirtualClock>();
    return b;
}

}  // namespace

Backend chooseBackend(Mode mode) {
    // Automatic looks at the display variables alone, so SDL_VIDEODRIVER without a display still
    // runs headless.
    if (mode == Mode::Headless || (mode == Mode::Automatic && !displayPresent())) return headless();
    if (mode == Mode::Window && !displayPresent() && !named("SDL_VIDEODRIVER")) {
        Backend failed;
        failed.error = "no window: no display (DISPLAY and WAYLAND_DISPLAY are unset)";
        return failed;
    }
    auto window = engine::WindowPlatform::open();
    if (!window) {
        // A window asked for by flag fails here, while Automatic carries on headless and says why
        // on stderr.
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
    // Both pointers share one object; the clock stays null in a window.
    b.platform = b.window;
    return b;
}

std::string writeShot(engine::WindowPlatform& window, const std::string& path) {
    std::shared_ptr<engine::Texture> frame = window.readFrame();
    if (!frame) return "the window has no frame";
    auto png = engine::Png::encode(*frame);
    if (!png) return png.error();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Closed before the test below so that an error in flushing the last bytes shows too, as does
    // a failed open.
    file.close();
    return file ? std::string() : "cannot write the file";
}

std::string windowSummary(const engine::WindowPlatform& window, const engine::Application::Stats& stats,
                          double wallSeconds) {
    const auto frames = static_cast<double>(stats.frames);
    // Each average divides by its own frame count and is 0 when there are none. With 600 frames, 3
    // s of work and 1.5 s of drawing, work is 5 ms, drawing 2.5 ms and the share 50%.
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
