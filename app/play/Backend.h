#pragma once

#include <memory>
#include <string>

#include "engine/loop/Application.h"
#include "engine/window/WindowPlatform.h"

namespace play {

// Where ./play runs: in a window when a display is there (or when asked), headless otherwise.
enum class Mode { Automatic, Window, Headless };

struct Backend {
    // What the scripted input stands in front of.
    std::shared_ptr<engine::PlatformBackend> platform;
    // The window, when there is one.
    std::shared_ptr<engine::WindowPlatform> window;
    // Headless, a virtual clock moved by the nominal frame; in a window, the system clock.
    std::shared_ptr<engine::Clock> clock;
    // Why the window asked for did not open.
    std::string error;
};

// Asked for a window (Mode::Window) where no display is named, it fails rather than let the
// window system fall back to an off-screen window nobody sees; SDL_VIDEODRIVER chooses one on purpose.
Backend chooseBackend(Mode mode);

// Writes the frame the window drew last to a PNG file; empty when written, else why not.
std::string writeShot(engine::WindowPlatform& window, const std::string& path);

// The window's line of the run's summary: frames a second and the share of each frame's work
// spent drawing.
std::string windowSummary(const engine::WindowPlatform& window, const engine::Application::Stats& stats,
                          double wallSeconds);

}  // namespace play
