/*
 * Keeps the state of the losing flow in one component: the current view, the level mode, the flags
 * that block overlapping steps and the handles of the running waits. Init starts a flow, and the
 * private routines and callbacks move it on through the public view methods. Scene parts are held
 * as handles and tested when used, since an object may be unset or gone.
 */
#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/widgets/RvButtonUI.h"
#include "game/tower/LevelMode.h"

#include <string>

namespace Larkspan {
class AndroidBackButton;
}

// The losing screen: a small state machine of views. The revive offer counts down and declines
// itself; then the lite score card for 3 s, the death interstitial, and the final score screen
// whose tap starts the next game.
class GameOverScreen : public engine::Component, public IRvFallbackSourceProvider {
public:
    // A flow need not visit all of these: with the lite card on, a declined revive in normal mode
    // goes 1, 3, 4, 5, while an accepted one goes from 1 to 2 and stays there until Init.
    enum class GameOverView : int { None = 0, Revive = 1, Reviving = 2, Lite = 3, ShowingInterstitial = 4, Final = 5 };

    static constexpr float GAME_END_LITE_POSITION_Y = 200.0f;
    static constexpr const char* ENABLE_LITE_GAME_END_SCREEN = "EnableLiteGameEndScreen";
    static constexpr const char* ENABLE_LITE_GAME_END_SCREEN_SCORE = "EnableLiteGameEndScreenScore";
    static constexpr const char* ENABLE_LITE_GAME_END_SCREEN_AFTER_AD = "EnableLiteGameEndScreenAfterAd";
    static constexpr double GAME_END_LITE_COUNTDOWN_DELAY = 3.0;
    static constexpr double GAME_END_INTERSTITIAL_CLOSE_DELAY = 1.0;
    // Both the first number shown and the length in seconds. With the fade of FADE_SECONDS added,
    // an untouched offer is declined after about 5.5 s.
    static constexpr int REVIVE_COUNTDOWN_START = 5;
    static constexpr float FADE_SECONDS = 0.5f;
    static constexpr float SCORE_COUNT_SECONDS = 1.5f;
    static constexpr const char* CROWN_ANIMATION = "ClownAnimation";

    // The screen's animator: the crown's looping animation while "ClownAnimation" is set.
    static std::shared_ptr<engine::AnimatorController> CreateController();

    // Call it for each loss, as it clears what the last flow left. The mode picks the path once no
    // revive is taken; isRevive false skips the offer.
    void Init(LevelMode levelMode, bool isRevive);
    const std::string& RvFallbackSource() const override;
    void Revive();
    void SkipRevive();
    void StartNextGame();
    void Reload();
    void DisableReviveCoroutine();

    void TryShowDeathInterstitial();
    void ShowFinalGameOver();
    void ShowGameEndLite();
    void ContinueWithoutRevive();
    void ShowReviveView();
    void SetGameOverPanel();
    void ResetGameOverFlow();
    void EnsureGameOverScreenVisible();
    void FadeInContent(engine::CanvasGroup* group);
    void CacheGameOverZonePosition();
    engine::Routine FillTextSmooth(int value, float time);

    GameOverView CurrentView() const { return currentView; }

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Animator> animator;
    engine::Handle<Larkspan::AndroidBackButton> androidBackButton;
    engine::Handle<engine::RectTransform> gameOverZone;
    engine::Handle<engine::CanvasGroup> gameOverZoneCanvasGroup;
    engine::Handle<engine::SceneObject> defaultObject;
    engine::Handle<engine::CanvasGroup> defaultCanvasGroup;
    engine::Handle<engine::SceneObject> scoreDisplayObject;
    engine::Handle<engine::Text> scoreText;
    engine::Handle<engine::SceneObject> bestScoreObject;
    engine::Handle<engine::Text> bestScoreText;
    engine::Handle<engine::SceneObject> crownObject;
    engine::Handle<engine::SceneObject> touchToRestartTextObject;
    engine::Handle<engine::SceneObject> reviveObject;
    engine::Handle<engine::CanvasGroup> reviveCanvasGroup;
    engine::Handle<engine::Text> timerText;
    engine::Handle<RvButtonUI> reviveButton;
    engine::Handle<engine::Button> tapToContinueButton;
    engine::Handle<engine::Button> noThanksButton;
    // One handle for each wait, so that a reset or an answered offer can stop it before it acts on
    // a later view.
    engine::RoutineHandle showReviveCoroutine;
    engine::RoutineHandle showGameEndLiteCoroutine;
    engine::RoutineHandle showFinalGameOverCoroutine;
    LevelMode levelMode = LevelMode::Normal;
    // Set during a revive, a challenge loss and the normal-mode steps before the final view.
    // Revive, SkipRevive and Reload do nothing meanwhile, and the countdown holds.
    bool isProcessingAds = false;
    bool isClosing = false;
    // Kept because the pause after a closed ad applies only when the lite card came before it.
    bool didShowLiteGameEndScreen = false;
    bool hasCachedGameOverZonePosition = false;
    engine::Vector2 defaultGameOverZonePosition{0, 0};
    GameOverView currentView = GameOverView::None;

protected:
    void onCreate() override;
    void onEnable() override;

private:
    engine::Routine ShowReviveCountdown();
    engine::Routine WaitGameEndLite();
    engine::Routine WaitAfterInterstitial();
    void OnDeathInterstitialClosed();
    void SetInteractable(bool interactable);
    void SetBackCallback(std::function<void()> callback);
    void PutZoneAt(engine::Vector2 position);
};
