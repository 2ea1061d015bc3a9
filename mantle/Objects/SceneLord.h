#pragma once

#include "mantle/Abstract/AssetSingleton.h"

namespace Larkspan::Mantle {

// A scene-loading asset that loads one scene at a time in the background.
class SceneLord final : public AssetSingleton<SceneLord> {
public:
    enum class UnloadSceneOptions { None = 0, UnloadAllEmbeddedSceneObjects = 1 };

    static void AppQuit();
    // Loads the scene of that build index in the background and makes it active, unloading the
    // previous one. While another load runs, warns once and loads nothing.
    static void LoadScene(int index);
    // The build index being loaded, -1 when idle.
    static int CurrentLoad();

    UnloadSceneOptions m_DefaultUnloadSceneOptions = UnloadSceneOptions::None;
};

}  // namespace Larkspan::Mantle
