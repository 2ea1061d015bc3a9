#pragma once

#include "game/tower/LevelDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

// Makes the shipped level database: a seeded generator, so the same settings always give the
// same file (app/levelgen writes it; a test checks the shipped file is still what it makes).
//
// A level is a list of rings from the bottom (index 0) up; the ball starts on the top ring. Each
// ring is built from a share of obstacle segments laid out in one of a few patterns (a spiral
// arc that drifts from ring to ring, two arcs, scattered pieces), then mended until it keeps a
// run of breakable segments at least `minFreeRun` long, so every ring can be broken: the player
// waits on the ring above until that run turns under the ball. The top two rings of every level
// carry no obstacle, so the first press is never lost.
//
// Difficulty rises with the level number: more rings, a larger obstacle share and a shorter
// free run, eased on every tenth level so the curve breathes.
struct LevelGeneratorSettings {
    std::uint32_t seed = 0x70E3u;
    int normalLevels = 220;
    int challengeLevels = 30;
    int currencyLevels = 5;
    int eventLevels = 12;
    int colorPresets = 14;
};

class LevelGenerator {
public:
    // What one level asks of its rings.
    struct Difficulty {
        int rings = 0;
        float obstacleShare = 0;
        int minFreeRun = 0;
        float gemChance = 0;   // per ring, one gem segment
        float gemShare = 0;    // of the free segments, for currency levels
        float boostChance = 0; // per ring, one boost segment
    };

    static LevelDatabase Generate(const LevelGeneratorSettings& settings = {});

    // The difficulty of normal level `levelNumber` (1-based) before the per-level jitter.
    static Difficulty NormalDifficulty(int levelNumber);

    // The longest run of breakable segments (anything but an obstacle) around the ring, which
    // wraps from the last segment to the first.
    static int LongestBreakableRun(const std::vector<std::uint8_t>& ring);

    // What is wrong with a database as the game reads it: rings without a breakable path, levels
    // without rings, ring sizes that do not match their type, unknown segment bytes. Empty when
    // every level is playable.
    static std::vector<std::string> Check(const LevelDatabase& database);

    // The shipped file's text for a database (one level per line, so a diff shows what changed).
    static std::string ToFileText(const LevelDatabase& database);
};
