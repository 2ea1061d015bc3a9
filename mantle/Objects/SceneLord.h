#pragma once

#include "mantle/Abstract/AssetSingleton.h"

namespace Larkspan::Mantle {

// A scene-loading asset that loads one scene at a time in the background.
class SceneLord final : public AssetSingleton<SceneLord> {
public:
    enum class UnloadSceneOptions { None = 0, UnloadAllEmbeddedSceneObjects = 1 };

    static void AppQuit();
    // Loads the scene of that build index in the background beside the loaded ones; it is
    // active only when something makes it so. Not bound by the one-load-at-a-time rule.
    static void AddScene(int index);
    // The same, except inside the editor.
    static void AddSceneBuildOnly(int index);
    // Loads the scene of that build index beside the loaded ones and makes it active once it is
    // loaded. While another load runs, warns once and loads nothing.
    static void AddActiveScene(int index);
    // Loads the scene of that build index beside the loaded ones, makes it active and unloads
    // the previously active scene. While another load runs, warns once and loads nothing.
    static void LoadScene(int index);
    // The build index being loaded, -1 when idle.
    static int CurrentLoad();

    // Kept with the asset: the engine's scenes hold no embedded objects beyond their scene
    // objects, which every unload destroys, so neither option changes what an unload does.
    UnloadSceneOptions m_DefaultUnloadSceneOptions = UnloadSceneOptions::None;
};

}  // namespace Larkspan::Mantle
