#include "app/play/Startup.h"

#include <cstdio>

#include "engine/io/Resources.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "framework/core/GlobalContext.h"
#include "game/template/SceneLoader.h"

namespace play {

StartupOutcome runStartup(engine::Application& app, long long frames, const std::vector<std::string>& scenes) {
    app.runHeadless(frames);
    StartupOutcome out;
    std::string path;
    for (const auto& scene : scenes) path += (path.empty() ? "" : " -> ") + scene;
    if (app.quitting()) {
        char line[120];
        std::snprintf(line, sizeof line, "the game quit at frame %lld", static_cast<long long>(engine::Time::frameCount()));
        out.lines.push_back(line);
        out.lines.push_back("scenes: " + (path.empty() ? std::string("none") : path));
        return out;
    }
    // The framework's start-up hook made the global context before the first scene; offline its
    // first flight download fails and the built-in flight stands in.
    const char* context = !Larkspan::GlobalContext::Instance()             ? "missing"
                          : Larkspan::GlobalContext::IsGlobalContextReady() ? "ready"
                                                                            : "created";
    out.lines.push_back(std::string("global context ") + context + ", configuration resource " +
                        (engine::Resources::exists(Larkspan::EnvironmentVariables::RESOURCE_NAME) ? "found" : "missing"));
    if (!Larkspan::GlobalContext::Instance()) out.status = 1;
    out.lines.push_back("scenes: " + (path.empty() ? std::string("none") : path));
    // The start-up ends in the game scene, or in the new-UI game scene when the flight says so.
    const std::string active = engine::SceneManager::activeScene().name();
    const bool inGame = active == "Game" || active == "Game_newUI";
    out.lines.push_back(std::string("start-up ") + (inGame ? "finished" : "did not finish") + ": active scene " + active +
                        ", scene loader " + (Orchard::SceneLoader::instance() ? "running" : "missing"));
    if (!inGame) out.status = 1;
    return out;
}

}  // namespace play
