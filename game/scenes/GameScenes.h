#pragma once

#include <string>

namespace Orchard {

// The scenes of the build, by the names the content catalogue gives them: the bootstrap scene
// (the first scene of the build), "Init" and the game scenes. Registered once by the app, before
// it boots.
class GameScenes {
public:
    static constexpr const char* BOOTSTRAP = "Bootstrap";

    static void Register();

    // What the game scene holds; the tower game builds on it.
    static void BuildGameScene(const std::string& sceneName);
};

}  // namespace Orchard
