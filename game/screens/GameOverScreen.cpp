/*
 * Runs the end of a lost game as a chain of views tracked in currentView. Init resets the flow and
 * opens the revive offer or goes past it; declining leads, by level mode, to the challenge loss,
 * straight to the final score, or through the lite card and the death interstitial. Timers, taps,
 * back presses and ad callbacks can compete, so the view checks and isProcessingAds decide which
 * of them still count. Callbacks hold a handle to the screen and do nothing once it is gone.
 */
#include "game/screens/GameOverScreen.h"

#include "engine/core/ComponentType.h"
#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "engine/loop/Time.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/GameEvents.h"
#include "game/widgets/AniamtionManager.h"
#include "game/widgets/CountUp.h"
#include "game/screens/GameMenu.h"
#include "game/widgets/ScreenParts.h"
#include "game/tower/GameController.h"
#include "plugins/backkey/AndroidBackButton.h"

#include <string>

namespace {

using namespace ScreenParts;

// The buttons of the screen reach these by name (ButtonBinding).
const bool s_Methods = [] {
    // The strings are the lookup keys, so a renamed method must keep its string or the bindings
    // must change with it.
    engine::ComponentTypes::method<GameOverScreen>("Revive", &GameOverScreen::Revive);
    engine::ComponentTypes::method<GameOverScreen>("SkipRevive", &GameOverScreen::SkipRevive);
    engine::ComponentTypes::method<GameOverScreen>("StartNextGame", &GameOverScreen::StartNextGame);
    return true;
}();

const std::string REVIVE_SOURCE = "revive";

}  // namespace

// One bool drives both directions: setting it moves Idle to Crown, clearing it moves back.
std::shared_ptr<engine::AnimatorController> GameOverScreen::CreateController() {
    auto controller = engine::AnimatorController::create("GameOverScreen");
    controller->addParameter(CROWN_ANIMATION, engine::AnimatorParameterType::Bool);
    controller->addState({.name = "Idle", .length = 1, .loop = true});
    controller->addState({.name = "Crown", .length = 1, .loop = true});
    controller->addTransition({.from = "Idle", .to = "Crown", .conditions = {{CROWN_ANIMATION, engine::ConditionMode::If}}});
    controller->addTransition({.from = "Crown", .to = "Idle", .conditions = {{CROWN_ANIMATION, engine::ConditionMode::IfNot}}});
    return controller;
}

const std::string& GameOverScreen::RvFallbackSource() const { return REVIVE_SOURCE; }

void GameOverScreen::onCreate() { CacheGameOverZonePosition(); }

void GameOverScreen::onEnable() {
    SetAlpha(canvasGroup, 1);
    SetInteractable(true);
}

void GameOverScreen::CacheGameOverZonePosition() {
    // The position is taken once, before the lite card moves the zone. Reading it again later
    // could store that card's y of 200 as the default, and the final view would open there. Both
    // onCreate and Init call this, so whichever comes first takes it.
    if (hasCachedGameOverZonePosition || !gameOverZone) return;
    defaultGameOverZonePosition = gameOverZone->anchoredPosition();
    hasCachedGameOverZonePosition = true;
}

void GameOverScreen::SetInteractable(bool interactable) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(interactable);
}

void GameOverScreen::SetBackCallback(std::function<void()> callback) {
    if (Larkspan::AndroidBackButton* back = androidBackButton.get()) {
        back->isAutoCallButtonClickEvent = false;
        back->backButtonCallback = std::move(callback);
    }
}

void GameOverScreen::PutZoneAt(engine::Vector2 position) {
    if (engine::RectTransform* zone = gameOverZone.get()) zone->setAnchoredPosition(position);
}

void GameOverScreen::EnsureGameOverScreenVisible() {
    if (!sceneObject().activeSelf()) sceneObject().setActive(true);
    SetAlpha(canvasGroup, 1);
}

void GameOverScreen::FadeInContent(engine::CanvasGroup* group) {
    if (!group) return;
    if (AdsManager::IsLED()) {
        group->setAlpha(1);
        return;
    }
    AniamtionManager::FadeCanvasGroup(group, FADE_SECONDS, false);
}

// -- The flow ----------------------------------------------------------------------------------

void GameOverScreen::Init(LevelMode mode, bool isRevive) {
    CacheGameOverZonePosition();
    levelMode = mode;
    // Old routines and flags must go before a view is chosen: ContinueWithoutRevive in normal mode
    // would return early on a Final left from the previous game.
    ResetGameOverFlow();
    if (isRevive)
        ShowReviveView();
    else
        ContinueWithoutRevive();
}

void GameOverScreen::ResetGameOverFlow() {
    // Stopping the waits keeps one from the last game from advancing the new one. isClosing is
    // cleared below too, without which StartNextGame would ignore the next tap.
    stopRoutine(showReviveCoroutine);
    stopRoutine(showGameEndLiteCoroutine);
    stopRoutine(showFinalGameOverCoroutine);
    showReviveCoroutine = {};
    showGameEndLiteCoroutine = {};
    showFinalGameOverCoroutine = {};
    didShowLiteGameEndScreen = false;
    isProcessingAds = false;
    isClosing = false;
    currentView = GameOverView::None;
    PutZoneAt(defaultGameOverZonePosition);
    SetAlpha(canvasGroup, 1);
    SetAlpha(gameOverZoneCanvasGroup, 1);
    SetAlpha(defaultCanvasGroup, 1);
    SetAlpha(reviveCanvasGroup, 1);
    SetInteractable(true);
}

void GameOverScreen::ShowReviveView() {
    EnsureGameOverScreenVisible();
    currentView = GameOverView::Revive;
    GameMenu::isTimerPause = true;
    SetInteractable(true);
    engine::Handle<GameOverScreen> self(this);
    SetBackCallback([self] {
        if (GameOverScreen* screen = self.get()) screen->SkipRevive();
    });
    SetShown(reviveObject, true);
    SetShown(defaultObject, false);
    if (RvButtonUI* button = reviveButton.get()) button->SetInteractable(true);
    SetButtonInteractable(tapToContinueButton, true);
    SetButtonInteractable(noThanksButton, true);
    const bool lowEnd = AdsManager::IsLED();
    SetShownOf(reviveButton, !lowEnd);
    SetShownOf(noThanksButton, !lowEnd);
    SetShownOf(tapToContinueButton, lowEnd);
    // Without the timer the offer has no deadline and stays until the player chooses. The groups
    // are made visible directly because the fades below are skipped.
    if (!FeatureSwitch("EnableReviveTimer", true)) {
        SetShownOf(timerText, false);
        SetAlpha(gameOverZoneCanvasGroup, 1);
        SetAlpha(reviveCanvasGroup, 1);
        if (engine::CanvasGroup* group = reviveCanvasGroup.get()) {
            group->setInteractable(true);
            group->setBlocksRaycasts(true);
        }
        return;
    }
    SetShownOf(timerText, true);
    FadeInContent(gameOverZoneCanvasGroup.get());
    FadeInContent(reviveCanvasGroup.get());
    showReviveCoroutine = Larkspan::SceneObjectApi::LsStartCoroutine(engine::Handle<engine::Component>(this), ShowReviveCountdown());
}

// Shows 5, 4, 3, 2, 1 for one second each: the counter drops right after the text is set, so it is
// 0 during the wait under the 1 and the loop ends after it. While isProcessingAds is set the
// number holds and the loop cannot end. The decline then waits for the half-second fade.
engine::Routine GameOverScreen::ShowReviveCountdown() {
    int counter = REVIVE_COUNTDOWN_START;
    for (;;) {
        if (!isProcessingAds) {
            if (engine::Text* text = timerText.get()) text->setText(std::to_string(counter));
            --counter;
        }
        co_await engine::waitSeconds(1);
        if (counter <= 0 && !isProcessingAds) break;
    }
    if (RvButtonUI* button = reviveButton.get()) button->SetInteractable(false);
    engine::Handle<GameOverScreen> self(this);
    showReviveCoroutine = {};
    AniamtionManager::FadeCanvasGroup(reviveCanvasGroup.get(), FADE_SECONDS, true, [self] {
        GameOverScreen* screen = self.get();
        // The player may have declined during the fade; the view has then moved on and this
        // callback must not decline again.
        if (screen && screen->currentView == GameOverView::Revive) screen->SkipRevive();
    });
}

void GameOverScreen::DisableReviveCoroutine() {
    stopRoutine(showReviveCoroutine);
    showReviveCoroutine = {};
}

void GameOverScreen::Revive() {
    if (currentView != GameOverView::Revive || isProcessingAds) return;
    // Leaving the Revive view closes the offer: a second tap, a back press and the countdown's
    // fade callback all fail their view checks from here.
    currentView = GameOverView::Reviving;
    DisableReviveCoroutine();
    SetInteractable(false);
    isProcessingAds = true;
    GameController* game = GameController::instance;
    engine::Handle<GameOverScreen> self(this);
    // Unlocks the screen but leaves the view at Reviving, so the offer cannot be taken again
    // before Init. Without a game controller it runs at once, or the screen would stay locked.
    auto done = [self] {
        if (GameOverScreen* screen = self.get()) {
            screen->isProcessingAds = false;
            screen->SetInteractable(true);
        }
    };
    if (game)
        game->ReviveButton(done);
    else
        done();
}

void GameOverScreen::SkipRevive() {
    // The button, the back key and the end of the countdown all lead here, and these checks let
    // only the first of them through.
    if (isProcessingAds || currentView != GameOverView::Revive) return;
    DisableReviveCoroutine();
    if (RvButtonUI* button = reviveButton.get()) button->SetInteractable(false);
    ContinueWithoutRevive();
}

void GameOverScreen::ContinueWithoutRevive() {
    switch (levelMode) {
        case LevelMode::Challenge:
            // The view is left as it was, so isProcessingAds is what stops a later SkipRevive from
            // running this branch again.
            isProcessingAds = true;
            GameController::SetDailyChallengeLose();
            return;
        case LevelMode::Normal: {
            // Makes the mission progress count once per loss: a repeated call finds one of the
            // later views and returns before the event is posted.
            if (currentView == GameOverView::Lite || currentView == GameOverView::ShowingInterstitial ||
                currentView == GameOverView::Final)
                return;
            isProcessingAds = true;
            const int levelScore = GameController::instance ? GameController::instance->levelScore : 0;
            Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(DailyMissionType::DestroyStacks, levelScore));
            if (FeatureSwitch(ENABLE_LITE_GAME_END_SCREEN, true)) {
                currentView = GameOverView::Lite;
                ShowGameEndLite();
            } else {
                TryShowDeathInterstitial();
            }
            return;
        }
        case LevelMode::Currency:
        case LevelMode::LiveEvent:
            // These modes skip the lite card and the interstitial.
            currentView = GameOverView::Final;
            SetGameOverPanel();
            return;
    }
}

void GameOverScreen::ShowGameEndLite() {
    didShowLiteGameEndScreen = true;
    GameMenu::isTimerPause = true;
    SetBackCallback({});
    EnsureGameOverScreenVisible();
    SetShown(reviveObject, false);
    const bool withScore = FeatureSwitch(ENABLE_LITE_GAME_END_SCREEN_SCORE, true);
    SetShown(defaultObject, withScore);
    SetShown(scoreDisplayObject, withScore);
    SetShown(bestScoreObject, false);
    SetShown(touchToRestartTextObject, false);
    if (withScore)
        if (engine::Text* text = scoreText.get()) text->setText(std::to_string(GameController::Score()));
    // Only y changes; ShowFinalGameOver puts the zone back at the cached position.
    PutZoneAt({defaultGameOverZonePosition.x, GAME_END_LITE_POSITION_Y});
    SetInteractable(false);
    FadeInContent(gameOverZoneCanvasGroup.get());
    if (withScore) FadeInContent(defaultCanvasGroup.get());
    showGameEndLiteCoroutine = startRoutine(WaitGameEndLite());
}

engine::Routine GameOverScreen::WaitGameEndLite() {
    co_await engine::waitSeconds(GAME_END_LITE_COUNTDOWN_DELAY);
    showGameEndLiteCoroutine = {};
    TryShowDeathInterstitial();
}

void GameOverScreen::TryShowDeathInterstitial() {
    if (currentView == GameOverView::Reviving || currentView == GameOverView::ShowingInterstitial ||
        currentView == GameOverView::Final)
        return;
    // View and flags are set before the ad is asked for, because a close callback that came within
    // the call would be dropped unless currentView were already ShowingInterstitial. With the
    // feature off, no ads manager or no ad shown, the final score follows directly.
    isProcessingAds = true;
    currentView = GameOverView::ShowingInterstitial;
    GameMenu::isTimerPause = true;
    SetBackCallback({});
    SetInteractable(false);
    AdsManager* ads = AdsManager::instance();
    engine::Handle<GameOverScreen> self(this);
    if (FeatureSwitch("EnableDeathINT", false) && ads && ads->TryShowInterstitial([self] {
            if (GameOverScreen* screen = self.get()) screen->OnDeathInterstitialClosed();
        }))
        return;
    ShowFinalGameOver();
}

void GameOverScreen::OnDeathInterstitialClosed() {
    // The running() test rejects a second close report during the one-second wait, when the view
    // is still ShowingInterstitial and would pass the first test.
    if (currentView != GameOverView::ShowingInterstitial || showFinalGameOverCoroutine.running()) return;
    if (didShowLiteGameEndScreen && FeatureSwitch(ENABLE_LITE_GAME_END_SCREEN_AFTER_AD, false)) {
        showFinalGameOverCoroutine = startRoutine(WaitAfterInterstitial());
        return;
    }
    ShowFinalGameOver();
}

engine::Routine GameOverScreen::WaitAfterInterstitial() {
    co_await engine::waitSeconds(GAME_END_INTERSTITIAL_CLOSE_DELAY);
    showFinalGameOverCoroutine = {};
    ShowFinalGameOver();
}

void GameOverScreen::ShowFinalGameOver() {
    // Passes once per flow: the view becomes Final below, so a late callback stops here.
    // isProcessingAds must drop as well, or Reload would ignore the back button.
    if (currentView != GameOverView::ShowingInterstitial) return;
    isProcessingAds = false;
    currentView = GameOverView::Final;
    SetInteractable(true);
    PutZoneAt(defaultGameOverZonePosition);
    SetGameOverPanel();
}

void GameOverScreen::SetGameOverPanel() {
    EnsureGameOverScreenVisible();
    engine::Handle<GameOverScreen> self(this);
    SetBackCallback([self] {
        if (GameOverScreen* screen = self.get()) screen->Reload();
    });
    SetShown(touchToRestartTextObject, true);
    SetShown(reviveObject, false);
    SetShown(defaultObject, true);
    SetShown(scoreDisplayObject, true);
    SetShown(bestScoreObject, true);
    if (engine::Text* text = scoreText.get()) text->setText("0");
    const int best = GameController::BestScore();
    const int score = GameController::Score();
    if (engine::Text* text = bestScoreText.get()) text->setText(std::to_string(best));
    startRoutine(FillTextSmooth(score, SCORE_COUNT_SECONDS));
    // The game controller has raised the best already: equal means a new or an equalled best.
    if (best == score) {
        SetShown(crownObject, true);
        if (engine::Animator* a = animator.get()) {
            // With IsLED true the crown is shown without its loop: the animator is turned off
            // instead of being given the bool.
            if (AdsManager::IsLED())
                a->setEnabled(false);
            else
                a->setBool(CROWN_ANIMATION, true);
        }
    } else {
        SetShown(crownObject, false);
    }
    FadeInContent(gameOverZoneCanvasGroup.get());
    FadeInContent(defaultCanvasGroup.get());
}

// Each frame shows the share p of the final value, then adds the frame's part of the duration. For
// 200 over 1.5 s, p is 0.5 after 0.75 s and the text reads 100. p may step past 1, so the exact
// value is written after the loop, which also covers a duration of zero or less.
engine::Routine GameOverScreen::FillTextSmooth(int value, float time) {
    engine::Handle<engine::Text> text = scoreText;
    float p = 0;
    while (p < 1 && time > 0) {
        if (engine::Text* t = text.get()) t->setText(std::to_string(RoundHalfEven(value * static_cast<double>(p))));
        co_await engine::nextFrame();
        p += engine::Time::deltaTime() / time;
    }
    if (engine::Text* t = text.get()) t->setText(std::to_string(value));
}

void GameOverScreen::StartNextGame() {
    // Turns a double tap into one replay and one log entry; ResetGameOverFlow releases it for the
    // next loss.
    if (isClosing) return;
    isProcessingAds = false;
    isClosing = true;
    SetInteractable(false);
    Localytics::Log_GameComplete(false);
    if (GameController* game = GameController::instance) game->ReplayLevelButton({}, {});
}

void GameOverScreen::Reload() {
    // The back button's way to the next game. Unlike StartNextGame itself, it gives way while
    // isProcessingAds is set.
    if (!isProcessingAds) StartNextGame();
}
