#pragma once

#include "game/scenes/GameScreens.h"

// The tower game's part of the game scene, built in code: the game controller and its tower,
// the ball, the combo gauge, the camera rig and skin camera, the background, the press zone,
// the effects, the hub and the meta-game's managers the game talks to. The level database must
// be loaded (TowerContent) before the scene's first frame.
class TowerScene {
public:
    TowerScene() = delete;

    // Builds into the scene being loaded.
    static void Build(ScreensGeneration screens = ScreensGeneration::First);
    // The objects that live for the run (the skin model, the flying-pieces animator), made once.
    static void EnsureRunObjects();
};
