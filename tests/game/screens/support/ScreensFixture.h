#pragma once

#include "game/screens/GameMenu.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/UIController.h"
#include "game/screens/WinScreenBestTime.h"
#include "plugins/localization/LocalizationHelper.h"
#include "tests/game/tower/support/TowerFixture.h"

#include <string>
#include <vector>

namespace screens_testing {

// The tower game's scene with the screens it builds, on the virtual clock: the hub, the menu and
// HUD, the losing and win screens as the scene lays them out.
struct ScreensFixture : tower_testing::TowerFixture {
    explicit ScreensFixture(const std::string& contentFolder = {}) : TowerFixture(contentFolder) {
        // The screens end every game by loading "Game": the same tower scene again.
        engine::SceneRegistry::add("Game", [] {
            engine::SceneObject* audio = engine::SceneObject::create("AudioController");
            audio->setActive(false);
            audio->addComponent<Orchard::AudioController>()->audioSettings = Orchard::AudioSettings::Shared();
            audio->setActive(true);
            TowerScene::Build();
        });
    }
    // A scene of plain levels, booted past its first frame.
    void BootPlain(int rings = 6) {
        AddLevels(3, tower_testing::Repeat(rings));
        Boot();
    }
    // The flight the next lookups read (switches by their rows in "EnableFeatures").
    void Switches(const std::vector<std::pair<std::string, bool>>& switches, std::vector<game_testing::FlightRow> rows = {}) {
        for (const auto& [key, on] : switches)
            rows.push_back({"EnableFeatures", "pk_id=" + key + ";value=" + (on ? "True" : "False") + ";"});
        game_testing::UseBuiltInFlight(rows);
    }
    // The player's language: the screens' keys read as their English texts, a few as "<key>".
    void Translate() {
        Larkspan::LocalizationHelper::UpdateCsv(
            "Key,English\nLevelindex,Level {0}\nLEVEL_COMPLETE_LEVEL,LEVEL\nNoAdAvailable,<NoAdAvailable>\n"
            "ChallengeNotReady,<ChallengeNotReady>\nDiamondHint,<DiamondHint>\nQuitAlertMessage,<QuitAlertMessage>\n");
    }
    void Seconds(double seconds) { Frames(static_cast<int>(seconds / engine::testing::TestApp::kFrame + 0.5)); }
    // The first touch on the play field, as the player starts a game.
    void StartGame() {
        WaitForZone();
        Press();
        Frames(2);
        Release();
        Frames(1);
    }

    UIController& Hub() { return *UIController::instance(); }
    GameMenu& Menu() { return *Hub().gameMenu; }
    GameOverScreen& Lose() { return *Hub().gameOverScreen; }
    WinScreen_bestTime& Win() { return *Hub().winScreen_bestTime; }
    static bool Shown(const engine::SceneObject* object) { return object && object->activeInHierarchy(); }
    template <class T>
    static bool Shown(const engine::Handle<T>& handle) {
        if constexpr (std::is_same_v<T, engine::SceneObject>)
            return Shown(handle.get());
        else
            return handle && Shown(&handle->sceneObject());
    }
};

}  // namespace screens_testing
