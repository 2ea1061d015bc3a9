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

Backend chooseBackend(Mode mode);

// The window's line of the run's summary: frames a second and the share of each frame's work
// spent drawing.
std::string windowSummary(const engine::WindowPlatform& window, const engine::Application::Stats& stats,
                          double wallSeconds);

}  // namespace play
