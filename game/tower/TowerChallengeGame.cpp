#include "game/tower/TowerChallengeGame.h"

#include "engine/log/Log.h"
#include "game/screens/UIController.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/Platform.h"
#include "game/tower/PlayerController.h"

TowerChallengeGame& TowerChallengeGame::Instance() {
    static TowerChallengeGame game;
    return game;
}

namespace {
LevelDatabase* Levels() {
    GameController* game = GameController::instance;
    return game ? game->levelDatabase.get() : nullptr;
}
}  // namespace

int TowerChallengeGame::ChallengeLevelCount() {
    LevelDatabase* levels = Levels();
    return levels ? static_cast<int>(levels->challengeLevels.size()) : 0;
}

Level* TowerChallengeGame::GetChallengeLevel(int challengeId) {
    LevelDatabase* levels = Levels();
    return levels && challengeId >= 0 ? levels->GetChallengeLevel(challengeId) : nullptr;
}

void TowerChallengeGame::SetIsDailyChallenge(bool isDailyChallenge) {
    if (GameController* game = GameController::instance) game->IsDailyChallenge = isDailyChallenge;
}

void TowerChallengeGame::SetChallengeLevel(Level* level, int challengeId) {
    if (GameController* game = GameController::instance) game->SetChallengeLevel(level, challengeId);
}

void TowerChallengeGame::SetSpeedMultiplier(float speedMultiplier) {
    if (LevelController* tower = LevelController::instance) tower->SetChallengeData(speedMultiplier);
}

void TowerChallengeGame::ChangeRotateDirection() {
    if (LevelController* tower = LevelController::instance) tower->ChangeRotateDirection();
}

int TowerChallengeGame::TotalPlatformsCount() {
    LevelController* tower = LevelController::instance;
    return tower ? tower->TotalPlatformsCount() : 0;
}

std::optional<int> TowerChallengeGame::CurrentPlatformIndex() {
    PlayerController* ball = PlayerController::instance;
    if (!ball || !ball->CurrentPlatform()) return std::nullopt;
    return ball->CurrentPlatform()->platformIndex;
}

void TowerChallengeGame::ClearArmedInvincibility() {
    if (PlayerController* ball = PlayerController::instance) ball->isActiveInvincible = false;
}

void TowerChallengeGame::DisableControl() {
    if (PlayerController* ball = PlayerController::instance) ball->DisableControl();
}

// The hub's flashing warning line is not built yet: the warning is written to the log meanwhile.
void TowerChallengeGame::ShowWarningText(const std::string& text, engine::Color, float, int) {
    engine::Log::info("challenge warning: " + text);
}

void TowerChallengeGame::HideWarningText() {}

void TowerChallengeGame::HideWarningPanel() {}

void TowerChallengeGame::ShowChallengeResult(const std::string& timeLeft, const std::string& progress) {
    if (UIController* hub = UIController::instance()) hub->ShowWinPanel(LevelMode::Challenge, timeLeft, progress);
}
