/*
 * Passes the daily challenge's calls on to whichever game controller, tower, ball and hub exist at
 * that moment. Each call fetches its target again and checks it, so no pointer is kept across a
 * scene load. Without a target a command does nothing, and a query answers 0, null or an empty
 * optional.
 */
#include "game/tower/TowerChallengeGame.h"

#include "game/screens/UIController.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/Platform.h"
#include "game/tower/PlayerController.h"

TowerChallengeGame& TowerChallengeGame::Instance() {
    // Built on the first call and kept until the program ends; it holds no scene state, so scene
    // loads leave it usable.
    static TowerChallengeGame game;
    return game;
}

namespace {
LevelDatabase* Levels() {
    GameController* game = GameController::instance;
    // Null both without a game controller and when the controller holds no database, so callers
    // need only one check.
    return game ? game->levelDatabase.get() : nullptr;
}
}  // namespace

int TowerChallengeGame::ChallengeLevelCount() {
    LevelDatabase* levels = Levels();
    return levels ? static_cast<int>(levels->challengeLevels.size()) : 0;
}

Level* TowerChallengeGame::GetChallengeLevel(int challengeId) {
    LevelDatabase* levels = Levels();
    // Negative ids stop here. An id at or above ChallengeLevelCount is passed on as it is, and the
    // database decides the answer.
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
    // A missing ball and a ball on no platform give the same empty answer, which a caller can tell
    // apart from index 0.
    if (!ball || !ball->CurrentPlatform()) return std::nullopt;
    return ball->CurrentPlatform()->platformIndex;
}

void TowerChallengeGame::ClearArmedInvincibility() {
    if (PlayerController* ball = PlayerController::instance) ball->isActiveInvincible = false;
}

void TowerChallengeGame::DisableControl() {
    if (PlayerController* ball = PlayerController::instance) ball->DisableControl();
}

// The hub's flashing line, run on the challenge's own object as the hub asks of its callers.
void TowerChallengeGame::ShowWarningText(const std::string& text, engine::Color color, float colorStep, int flashes) {
    UIController* hub = UIController::instance();
    DailyChallengeManager* challenge = DailyChallengeManager::instance();
    // The hub only makes the routine and the challenge manager runs it, so with either one gone no
    // warning starts.
    if (hub && challenge) challenge->startRoutine(hub->ShowWarningText(text, color, colorStep, flashes));
}

void TowerChallengeGame::HideWarningText() {
    if (UIController* hub = UIController::instance()) hub->HideWarningText();
}

void TowerChallengeGame::HideWarningPanel() {
    if (UIController* hub = UIController::instance()) hub->HideWarningPanel();
}

void TowerChallengeGame::ShowChallengeResult(const std::string& timeLeft, const std::string& progress) {
    if (UIController* hub = UIController::instance()) hub->ShowWinPanel(LevelMode::Challenge, timeLeft, progress);
}
