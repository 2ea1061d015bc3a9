#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/play/Backend.h"

namespace play {

// What ./play was asked to do, from its command line.
struct Options {
    // Frames to run; none for "until the levels are played or the window is closed".
    std::optional<long long> frames;
    // Levels for the bot; none for the run's default.
    std::optional<long long> levels;
    bool bot = false;
    Mode mode = Mode::Automatic;
    bool perf = false;
    // A PNG of the last frame the window drew, written when the run ends.
    std::string shot;
    bool help = false;
};

// The options, or why the command line is not understood.
struct ParsedOptions {
    std::optional<Options> options;
    std::string error;
};
ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// The text --help prints: every flag and what a run without flags does.
std::string helpText();

// How the run goes once the backend is known.
struct RunPlan {
    // The bot plays levels (a count, or until the window closes or the frames run out).
    bool bot = false;
    int levels = 0;  // 0: no limit
    // Frames before the run stops; no limit when absent.
    std::optional<long long> frames;
};

// The levels the bot plays headless when nothing else is asked for.
inline constexpr int kDefaultHeadlessLevels = 3;

// Headless with no flags the bot plays kDefaultHeadlessLevels levels; --frames alone boots the
// game and runs that many frames; in a window a player plays until it is closed.
RunPlan planRun(const Options& options, bool window);

// The mode --levels implies: without --bot, --shot or a mode of its own it asks for a headless run.
Mode effectiveMode(const Options& options);

}  // namespace play
