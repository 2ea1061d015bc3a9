#include "game/screens/UIController.h"

#include "engine/core/ProcessRegistry.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/screens/GameMenu.h"
#include "game/template/SceneLoader.h"
#include "game/tower/GameController.h"
#include "game/tower/Platform.h"

namespace {
UIController* s_Instance = nullptr;
engine::ResetOnTestReset s_Reset{"UIController", [] { s_Instance = nullptr; }};

bool Switch(const char* key, bool defaultValue) {
    return Larkspan::FlightHelper::GetValue<bool>("EnableFeatures", key, "value", defaultValue, false);
}
}  // namespace

UIController* UIController::instance() { return s_Instance; }

void UIController::onCreate() { s_Instance = this; }

void UIController::onDestroy() {
    Larkspan::EventCenter::UnregisterEvent<OnGameStartEvent>(this, &UIController::OnGameStarted);
    Larkspan::EventCenter::UnregisterEvent<::OnPlayerDestructPlatform>(this, &UIController::OnPlayerDestructPlatform);
    if (s_Instance == this) s_Instance = nullptr;
}

void UIController::Init(int totalPlatforms, int score) {
    if (!isRegisteredEvent) {
        isRegisteredEvent = true;
        Larkspan::EventCenter::RegisterEvent<OnGameStartEvent>(this, &UIController::OnGameStarted);
        Larkspan::EventCenter::RegisterEvent<::OnPlayerDestructPlatform>(this, &UIController::OnPlayerDestructPlatform);
    }
    if (gameMenu) gameMenu->Init(totalPlatforms, score);
}

void UIController::OnGameStarted() {}

void UIController::OnPlayerDestructPlatform(::OnPlayerDestructPlatform& eventData) {
    if (gameMenu && eventData.Platform) gameMenu->UpdateProgress(eventData.Platform->platformIndex);
}

engine::Routine UIController::ShowGameOverPanel(LevelMode levelMode, bool showRevive, float delay) {
    co_await engine::waitSeconds(delay);
    if (gameMenu) gameMenu->ShowHUD(false);
    shown = Shown::GameOver;
    shownMode = levelMode;
    shownRevive = showRevive;
}

void UIController::DisableGameOverPanel() {
    if (gameMenu) gameMenu->ShowHUD(true);
    shown = Shown::None;
}

void UIController::PrepareGameEndPanel() {
    if (gameMenu) gameMenu->ShowHUD(false);
}

void UIController::ShowWinPanel(LevelMode levelMode, const std::string& timer, const std::string& progress) {
    (void)timer;
    (void)progress;
    PrepareGameEndPanel();
    shown = Shown::Win;
    shownMode = levelMode;
}

bool UIController::IsLiteWinGameEndScreenEnabled(LevelMode levelMode) const {
    switch (levelMode) {
        case LevelMode::Normal:
        case LevelMode::Currency: return Switch(ENABLE_LITE_WIN_GAME_END_SCREEN, true);
        case LevelMode::Challenge: return Switch(ENABLE_LITE_DAILY_CHALLENGE_GAME_END_SCREEN, true);
        case LevelMode::LiveEvent: return false;
    }
    return false;
}

bool UIController::IsLiteWinGameEndScreenAfterAdEnabled(LevelMode levelMode) const {
    switch (levelMode) {
        case LevelMode::Normal:
        case LevelMode::Currency: return Switch(ENABLE_LITE_WIN_GAME_END_SCREEN_AFTER_AD, false);
        case LevelMode::Challenge: return Switch(ENABLE_LITE_DAILY_CHALLENGE_GAME_END_SCREEN_AFTER_AD, false);
        case LevelMode::LiveEvent: return false;
    }
    return false;
}

bool UIController::TryShowLiteWinPanel(LevelMode levelMode, float completionTime) {
    // The lite screen is the best-time win screen's; without it there is none.
    (void)levelMode;
    (void)completionTime;
    return false;
}

void UIController::OnGameWin(std::function<void(int)> intCallback, std::function<void()> intCloseCallback) {
    (void)intCallback;
    (void)intCloseCallback;
    GameController* game = GameController::instance;
    if (game && !game->IsDailyChallenge && !game->IsLiveEvent) {
        auto& save = Larkspan::SaveDataHelper::Instance();
        save.SetInt("LeveCompleteCount", save.GetInt("LeveCompleteCount", 0) + 1);
        save.SetInt("LevelCompleteCountDaily", save.GetInt("LevelCompleteCountDaily", 0) + 1);
    }
    Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade);
}
