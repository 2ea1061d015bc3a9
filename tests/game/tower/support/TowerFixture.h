#pragma once

#include "ads/manager/AdsManager.h"
#include "engine/device/Device.h"
#include "engine/loop/Time.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/template/AudioController.h"
#include "game/template/AudioSettings.h"
#include "game/scenes/GameServices.h"
#include "engine/assets/Assets.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/Platform.h"
#include "game/meta/ProgressionSetting.h"
#include "game/tower/PlayerController.h"
#include "game/tower/PlayerModelController.h"
#include "game/tower/TowerContent.h"
#include "game/scenes/TowerScene.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tower_testing {

// Rings as the level file writes them, bottom first: "000000000001" is a twelve-segment ring
// with one obstacle.
using Rings = std::vector<std::string>;

inline std::shared_ptr<Level> MakeLevel(const Rings& rings, int typeId = 0) {
    auto level = std::make_shared<Level>();
    level->levelPlatformTypeID = typeId;
    for (const auto& ring : rings) {
        std::vector<std::uint8_t> bytes;
        for (char c : ring) bytes.push_back(static_cast<std::uint8_t>(c - '0'));
        level->levelPlatformsData.emplace_back(std::move(bytes));
    }
    return level;
}

// `count` rings of one layout.
inline Rings Repeat(int count, const std::string& ring = "000000000000") { return Rings(static_cast<std::size_t>(count), ring); }

// A skin record: the model's, the trail's and the combo effect's keys.
inline ProgressionSetting SkinRecord(int id, std::string model, std::string trail, std::string combo) {
    ProgressionSetting skin;
    skin.Id = id;
    skin.NameKey = std::move(model);
    skin.strikeEffectPrefabKey.key = std::move(trail);
    skin.comboEffectPrefabKey.key = std::move(combo);
    return skin;
}

// The tower game's scene on its own, on a virtual clock, offline, with a level database the test
// writes: one ring type of twelve segments ("Ring12") and one plain colour preset.
inline engine::testing::TestAppOptions ShippedContent() {
    engine::testing::TestAppOptions options;
    options.resourcesFolder = test_support::shippedResources().string();
    return options;
}

struct TowerFixture : ::testing::Test {
    game_testing::GameTestApp game{ShippedContent()};
    // The run's own database: what a test adds here is what the game finds.
    std::shared_ptr<LevelDatabase> database;

    // The content folder's catalogue names the game's templates; a fixture may give its own.
    explicit TowerFixture(const std::string& contentFolder = {}) {
        database = TowerContent::Instance().Database();
        Orchard::InstallGameServices();
        AdsManager::SetLEDDecision(false);
        // The game scene's tower part, beside its audio, as the game scene holds them.
        engine::SceneRegistry::add("Tower", [] {
            engine::SceneObject* audio = engine::SceneObject::create("AudioController");
            audio->setActive(false);
            audio->addComponent<Orchard::AudioController>()->audioSettings = Orchard::AudioSettings::Shared();
            audio->setActive(true);
            TowerScene::Build();
        });
        engine::Assets::initialize({contentFolder});
        auto type = std::make_shared<LevelPlatformType>();
        type->name = type->ringTemplateKey = "Ring12";
        type->elementsAmount = 12;
        database->levelPlatformTypes.push_back(type);
        auto preset = std::make_shared<LevelColorPreset>();
        preset->startColor = engine::Color(1, 0, 0, 1);
        preset->endColor = engine::Color(0, 0, 1, 1);
        preset->cameraStartColor = engine::Color(0, 0, 0, 1);
        preset->cameraEndColor = engine::Color(1, 1, 1, 1);
        database->levelColorPresets.push_back(preset);
    }

    // The ads manager over a scripted client, mediation started.
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    void WithAds() {
        ads = test_support::ScriptedAdsClient::Install();
        auto* manager = engine::SceneObject::create("AdsManager")->addComponent<AdsManager>();
        manager->InitializeMediation();
    }

    engine::testing::TestApp& App() { return game.app; }
    Larkspan::SaveDataHelper& Save() { return game.Store(); }

    void AddLevels(int count, const Rings& rings) {
        for (int i = 0; i < count; ++i) database->levels.push_back(MakeLevel(rings));
    }

    // Builds the scene with the database and runs its first frame (the level is chosen and built).
    void Boot() {
        TowerContent::Instance().UseLevelDatabase(database);
        game.app.boot("Tower");
        game.app.step();
    }
    // The first game of the test, or the next one.
    void Start() {
        if (GameController::instance)
            Reload();
        else
            Boot();
    }
    void Frames(int n) { game.app.runFrames(n); }
    // The game scene again, as every game ends, through its first frame.
    void Reload() {
        TowerContent::Instance().UseLevelDatabase(database);
        engine::SceneManager::loadSceneAsync("Tower");
        game.app.step();
        game.app.step();
    }
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 600) { return game.app.runUntil(condition, maxFrames); }

    GameController& Game() { return *GameController::instance; }
    LevelController& Tower() { return *LevelController::instance; }
    PlayerController& Ball() { return *PlayerController::instance; }

    // The finger on the middle of the screen.
    engine::Vector2 Middle() const {
        auto screen = engine::Device::screen();
        return {screen.width * 0.5f, screen.height * 0.5f};
    }
    void Press() { game.app.input().press(Middle(), game.app.input().nextFrame()); }
    void Release() { game.app.input().release(game.app.input().nextFrame()); }
    // Past the zone's first half second, so it takes presses.
    void WaitForZone() { Frames(40); }
    // Turns the tower so that the segment `index` of the head ring lies under the ball.
    void PutSegmentUnderBall(int index) {
        Platform* head = Tower().CurrentPlatform();
        ASSERT_NE(head, nullptr);
        // The ball sits at -z, which is 90 degrees in the rings' measure of angles (segment i
        // spans 30 i to 30 (i + 1)); a turn of the tower by a adds a to every angle.
        const float sweep = 30.0f;
        const float ringTwist = LevelController::PLATFORM_ROTATE_VALUE * static_cast<float>(head->platformIndex);
        const float wanted = 90.0f - (sweep * static_cast<float>(index) + sweep * 0.5f) - ringTwist;
        Tower().platformsContainer->transform().setLocalEulerAngles({0, wanted, 0});
        engine::Physics::syncTransforms();
    }
};

}  // namespace tower_testing
