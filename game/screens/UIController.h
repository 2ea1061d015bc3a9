#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "game/tower/LevelMode.h"

#include <functional>
#include <string>

class GameMenu;
class TransitionControl;
struct OnPlayerDestructPlatform;

// The UI hub of the game scene. This holds what the tower game asks of it: the HUD's set-up
// for a level, the losing and winning screens and the end of a won level. The screens
// themselves (losing flow, win screens, popups) join it with the screens; a screen it does not
// hold is not shown, as the hub does with any missing reference.
class UIController : public engine::Component {
public:
    static constexpr const char* ENABLE_LITE_WIN_GAME_END_SCREEN = "EnableLiteWinGameEndScreen";
    static constexpr const char* ENABLE_LITE_DAILY_CHALLENGE_GAME_END_SCREEN = "EnableLiteDailyChallengeGameEndScreen";
    static constexpr const char* ENABLE_LITE_WIN_GAME_END_SCREEN_AFTER_AD = "EnableLiteWinGameEndScreenAfterAd";
    static constexpr const char* ENABLE_LITE_DAILY_CHALLENGE_GAME_END_SCREEN_AFTER_AD =
        "EnableLiteDailyChallengeGameEndScreenAfterAd";

    static UIController* instance();

    ::GameMenu* GameMenu() const { return gameMenu.get(); }
    ::TransitionControl* TransitionControl() const { return transitionControl.get(); }

    void Init(int totalPlatforms, int score);
    // A routine the caller starts on its own object.
    engine::Routine ShowGameOverPanel(LevelMode levelMode, bool showRevive, float delay);
    void DisableGameOverPanel();
    void ShowWinPanel(LevelMode levelMode, const std::string& timer, const std::string& progress);
    bool TryShowLiteWinPanel(LevelMode levelMode, float completionTime);
    bool IsLiteWinGameEndScreenEnabled(LevelMode levelMode) const;
    bool IsLiteWinGameEndScreenAfterAdEnabled(LevelMode levelMode) const;
    void PrepareGameEndPanel();
    // The end of a won level: the completion counters, then the game scene again.
    void OnGameWin(std::function<void(int)> intCallback = {}, std::function<void()> intCloseCallback = {});
    void DisableReviveCoroutine() {}

    engine::Handle<::GameMenu> gameMenu;
    engine::Handle<::TransitionControl> transitionControl;
    bool isRegisteredEvent = false;

    // What the hub showed last, for whoever drives the game without the screens.
    enum class Shown { None, GameOver, Win };
    Shown shown = Shown::None;
    LevelMode shownMode = LevelMode::Normal;
    bool shownRevive = false;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void OnGameStarted();
    void OnPlayerDestructPlatform(::OnPlayerDestructPlatform& eventData);
};
