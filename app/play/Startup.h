#pragma once

#include <string>
#include <vector>

#include "engine/loop/Application.h"

namespace play {

// What a start-up run (./play --frames N) ends with: the lines it prints and its exit status.
struct StartupOutcome {
    std::vector<std::string> lines;
    int status = 0;
};

// Runs up to `frames` frames of the booted game and says what became of its start-up: the global
// context, the configuration resource, the scenes it went through and the scene it ended in. A
// game that quit itself (its quit question answered yes) ends the run as asked: status 0. Read
// before the application quits, since quitting takes the global context and the scenes with it.
StartupOutcome runStartup(engine::Application& app, long long frames, const std::vector<std::string>& scenes);

}  // namespace play
