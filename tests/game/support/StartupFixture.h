#pragma once

#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "game/template/SceneLoader.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace game_testing {

// The app as ./play runs it, headless and offline: the game's scenes and services, a resources
// folder of its own whose content catalogue names the game's keys.
//   StartupFixture f;   // then
//   f.Boot();           // the engine's start hooks, the bootstrap scene, and on
//   f.RunUntilScene("Game");
struct StartupFixture : ::testing::Test {
    std::string resources = engine::testing::makeTempFolder("ls-resources");
    engine::testing::TestApp app{Options(resources)};
    // Active-scene changes: name and the game time they happened at.
    std::vector<std::pair<std::string, double>> scenes;
    engine::ScopedConnection sceneChanges;

    static engine::testing::TestAppOptions Options(const std::string& folder) {
        engine::testing::TestAppOptions options;
        options.resourcesFolder = folder;
        return options;
    }

    StartupFixture() {
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        Content(R"("Init": {"kind": "scene"}, "Game": {"kind": "scene"}, "Game_newUI": {"kind": "scene"},
                   "ProgressionList": {"kind": "data", "file": "skins.json"})");
        Write("content/skins.json", R"({"progressions": [{"Id": 0, "NameKey": "Ball"}]})");
    }
    ~StartupFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(resources, ec);
    }
    void SetUp() override { Configure(); }

    // The configuration and the engine state of a fresh run (again after a restart).
    virtual void Configure() { Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}}); }

    void Write(const std::string& file, const std::string& text) {
        const std::string path = engine::Files::join(resources, file);
        ASSERT_TRUE(engine::Files::createDirectories(engine::Files::parentOf(path)));
        ASSERT_TRUE(engine::Files::writeText(path, text));
    }
    void Content(const std::string& entries) { Write("content/catalogue.json", R"({"assets": {)" + entries + "}}"); }

    void Boot() {
        sceneChanges = engine::SceneManager::addActiveSceneChanged(
            [this](engine::Scene, engine::Scene next) { scenes.emplace_back(next.name(), engine::Time::time()); });
        app.boot(Orchard::GameScenes::BOOTSTRAP);
    }
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 2000) {
        return app.runUntil(condition, maxFrames);
    }
    bool RunUntilScene(const std::string& name, int maxFrames = 2000) {
        return RunUntil([&] { return engine::SceneManager::activeScene().name() == name; }, maxFrames);
    }
    // Game time at which a condition first held, stepping frame by frame; -1 when it never did.
    double TimeWhen(const std::function<bool()>& condition, int maxFrames = 2000) {
        return RunUntil(condition, maxFrames) ? engine::Time::time() : -1;
    }
    std::vector<std::string> SceneNames() const {
        std::vector<std::string> names;
        for (const auto& [name, when] : scenes) names.push_back(name);
        return names;
    }
    double SceneTime(const std::string& name) const {
        for (const auto& [scene, when] : scenes)
            if (scene == name) return when;
        return -1;
    }
};

}  // namespace game_testing
