#include "game/screens/GameMenu.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "game/tower/GameController.h"

#include <cstdio>

namespace {
GameMenu* s_Instance = nullptr;
engine::ResetOnTestReset s_Reset{"GameMenu", [] {
                                     s_Instance = nullptr;
                                     GameMenu::isTimerPause = false;
                                 }};
}  // namespace

bool GameMenu::isTimerPause = false;

GameMenu* GameMenu::instance() { return s_Instance; }

void GameMenu::onCreate() { s_Instance = this; }

void GameMenu::onDestroy() {
    if (s_Instance == this) s_Instance = nullptr;
}

void GameMenu::Init(int totalPlatforms, int score) {
    (void)score;
    totalPlatformsCount = totalPlatforms;
    levelProgressFill = 0;
}

void GameMenu::OnClickGameStart() {
    GameController* game = GameController::instance;
    if (!game) return;
    if (!game->ArePlatformsReady()) {
        game->TryEnsurePlatformsReady();
        return;
    }
    if (!game->IsGameStarted()) return;
    engine::Log::info("On game Start");
    // A currency level shows its hint instead of the timer.
    if (game->IsCurrencyLevel())
        return ShowHUD(true);
    StartTimer();
    ShowHUD(true);
}

void GameMenu::ShowHUD(bool active) { isHudShown = active; }

void GameMenu::UpdateProgress(int platformIndex) {
    levelProgressFill = totalPlatformsCount > 0 ? 1.0f - static_cast<float>(platformIndex) / static_cast<float>(totalPlatformsCount) : 0.0f;
}

void GameMenu::UpdateTimer(float time) {
    char text[32];
    std::snprintf(text, sizeof text, "%05.2f", static_cast<double>(time));
    timer = text;
}

void GameMenu::StartTimer() {
    isTimerShown = true;
    if (GameController::instance) GameController::instance->StartTimer();
}
