/*
 * Runs the win screen in two views: a Lite one that shows a single result without taking input,
 * and a Final one that shows rewards, records and buttons. Both entry points clear the flags and
 * call ResetUI before a set-up for the level mode turns on the parts it needs. The Final set-ups
 * leave the base reward in rewardCurrency, from which a successful rewarded video works out the
 * extra payment. Closing works from the Final view alone and hands control to the UI hub's
 * OnGameWin.
 */
#include "game/screens/WinScreenBestTime.h"

#include "engine/core/ComponentType.h"
#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/widgets/AniamtionManager.h"
#include "game/widgets/CountUp.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/UIController.h"
#include "game/screens/WinScreenActions.h"
#include "game/template/AudioController.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerController.h"
#include "online/leaderboard/LeaderboardManager.h"

namespace {

using namespace ScreenParts;

// The buttons of the screen reach these by name (ButtonBinding).
const bool s_Methods = [] {
    engine::ComponentTypes::method<WinScreen_bestTime>("CloseWinScreen", &WinScreen_bestTime::CloseWinScreen);
    engine::ComponentTypes::method<WinScreen_bestTime>("OnShareButtonClick", &WinScreen_bestTime::OnShareButtonClick);
    engine::ComponentTypes::method<WinScreen_bestTime>("OnClickRewardMultiplier", &WinScreen_bestTime::OnClickRewardMultiplier);
    return true;
}();

// Keeps two decimals, so 12.5 becomes "12.50s".
std::string Seconds(float seconds) { return engine::formatNumber(seconds, "0.00") + "s"; }

// An empty handle gives an empty result, which Place later skips, so a part absent from the scene
// does no harm.
engine::Handle<engine::RectTransform> RectOf(const engine::Handle<engine::SceneObject>& object) {
    engine::SceneObject* o = object.get();
    return o ? o->getComponent<engine::RectTransform>() : nullptr;
}

void Place(const engine::Handle<engine::RectTransform>& rect, engine::Vector2 position) {
    if (engine::RectTransform* r = rect.get()) r->setAnchoredPosition(position);
}

void Scale(const engine::Handle<engine::SceneObject>& object, engine::Vector3 scale) {
    if (engine::SceneObject* o = object.get()) o->transform().setLocalScale(scale);
}

}  // namespace

// -- Creation and reset ------------------------------------------------------------------------

void WinScreen_bestTime::onCreate() {
    // The rects are looked up first because the reads below go through them. Positions and scales
    // are captured here, before a Lite view moves or scales anything, and ResetUI and the Lite
    // transforms both build on these values.
    dailyChallengeProgressBannerRectTransform = RectOf(dailyChallengeProgressBanner);
    completeTimeCanvasRectTransform = RectOf(completeTimeCanvas);
    currencyRewardCanvasRectTransform = RectOf(CurrencyRewardCanvas);
    if (auto* r = dailyChallengeProgressBannerRectTransform.get()) defaultDailyChallengeProgressBannerPosition = r->anchoredPosition();
    if (auto* r = completeTimeCanvasRectTransform.get()) defaultCompleteTimeCanvasPosition = r->anchoredPosition();
    if (auto* r = currencyRewardCanvasRectTransform.get()) defaultCurrencyRewardCanvasPosition = r->anchoredPosition();
    if (engine::SceneObject* group = completeTimeGroup.get()) defaultCompleteTimeGroupScale = group->transform().localScale();
    if (engine::SceneObject* canvas = CurrencyRewardCanvas.get()) defaultCurrencyRewardCanvasScale = canvas->transform().localScale();
}

// Undoes what an earlier view left behind: moved and scaled parts, half-finished alphas and
// visible groups. The mode set-ups rely on it, as they mostly turn parts on and would otherwise
// add to the previous view's content.
void WinScreen_bestTime::ResetUI() {
    Place(completeTimeCanvasRectTransform, defaultCompleteTimeCanvasPosition);
    Place(dailyChallengeProgressBannerRectTransform, defaultDailyChallengeProgressBannerPosition);
    Place(currencyRewardCanvasRectTransform, defaultCurrencyRewardCanvasPosition);
    Scale(completeTimeGroup, defaultCompleteTimeGroupScale);
    Scale(CurrencyRewardCanvas, defaultCurrencyRewardCanvasScale);
    SetAlpha(endScreenContentCanvasGroup, 1);
    SetAlpha(dailyChallengeProgressBannerCanvasGroup, 1);
    SetAlpha(completeTimeCanvasGroup, 1);
    SetAlpha(currencyRewardCanvasGroup, 1);
    for (const auto* object : {&levelProgressBanner, &dailyChallengeProgressBanner, &dailyChallengeRewardGroup, &currencyObject,
                               &normalTouchText, &rewardTouchText, &completeTimeCanvas, &bestTimeGroup, &completeTimeGroup,
                               &shareButton, &crownObj, &rewardMultiplier, &CurrencyRewardCanvas})
        SetShown(*object, false);
    // Handled apart from the list above because doubleBtn is a Button handle and not a scene
    // object handle.
    if (engine::Button* button = doubleBtn.get()) button->sceneObject().setActive(false);
}

void WinScreen_bestTime::SetInteractable(bool interactable) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(interactable);
}

// A low-end device gets full alpha at once with no animation. Elsewhere alpha drops to 0 first,
// since ResetUI has just set it to 1 and the fade needs to start from invisible.
void WinScreen_bestTime::FadeIn(engine::CanvasGroup* group) {
    if (!group) return;
    if (AdsManager::IsLED()) {
        group->setAlpha(1);
        return;
    }
    group->setAlpha(0);
    AniamtionManager::FadeCanvasGroup(group, CONTENT_FADE_DURATION, false);
}

// Changes the label only, counting from 0 to value over the given time; the wallet is not touched
// here.
void WinScreen_bestTime::FillTextSmooth(int value, float time, engine::Text* text) {
    startRoutine(CountUpText(text, 0, value, time));
}

// -- Lite view ---------------------------------------------------------------------------------

void WinScreen_bestTime::InitLite(LevelMode levelMode, float completionTime) {
    // Input is switched off below, and CloseWinScreen also refuses any view but Final, so a level
    // cannot be ended from the Lite view. Init has to run before the screen can be closed.
    currentView = WinScreenView::Lite;
    currentLevelMode = levelMode;
    isClosing = false;
    isProcessingAds = false;
    SetAlpha(canvasGroup, 1);
    SetInteractable(false);
    ResetUI();
    switch (levelMode) {
        case LevelMode::Currency: SetupLiteCurrencyMode(); break;
        case LevelMode::Challenge: SetupLiteDailyChallengeMode(); break;
        // Normal and LiveEvent levels both land here and show the completion time.
        default: SetupLiteNormalMode(completionTime); break;
    }
}

void WinScreen_bestTime::SetCurrencyRewardAmounts() {
    // The finishing reward and the gems gained during play are shown as two amounts;
    // SetupCurrencyMode counts up to their sum.
    SetText(levelRewardAmountText, std::to_string(LevelEndReward()));
    SetText(collectAmountText, std::to_string(GameCurrencyManager::CurrencyGainInGame()));
}

void WinScreen_bestTime::SetupLiteCurrencyMode() {
    SetShown(CurrencyRewardCanvas, true);
    SetCurrencyRewardAmounts();
    SetLiteCurrencyRewardTransform();
    FadeIn(currencyRewardCanvasGroup.get());
}

void WinScreen_bestTime::SetupLiteDailyChallengeMode() {
    SetShown(dailyChallengeProgressBanner, true);
    // InitLite receives no progress value, so the Lite view shows the finished state as fixed
    // text.
    SetDailyChallengeProgress("100%");
    SetLiteDailyChallengeTransform();
    FadeIn(dailyChallengeProgressBannerCanvasGroup.get());
}

void WinScreen_bestTime::SetupLiteNormalMode(float completionTime) {
    SetShown(completeTimeCanvas, true);
    SetShown(completeTimeGroup, true);
    SetLiteCompletionTimeTransform();
    SetCompletionTime(completionTime);
    FadeIn(completeTimeCanvasGroup.get());
}

void WinScreen_bestTime::SetLiteCompletionTimeTransform() {
    // Only the height changes; x stays at the captured default, so the part keeps its horizontal
    // place.
    Place(completeTimeCanvasRectTransform, {defaultCompleteTimeCanvasPosition.x, LITE_CONTENT_POSITION_Y});
    Scale(completeTimeGroup, LITE_COMPLETION_TIME_SCALE);
}

void WinScreen_bestTime::SetLiteDailyChallengeTransform() {
    Place(dailyChallengeProgressBannerRectTransform, {defaultDailyChallengeProgressBannerPosition.x, LITE_CONTENT_POSITION_Y});
}

void WinScreen_bestTime::SetLiteCurrencyRewardTransform() {
    Place(currencyRewardCanvasRectTransform, {defaultCurrencyRewardCanvasPosition.x, LITE_CONTENT_POSITION_Y});
    Scale(CurrencyRewardCanvas, LITE_CURRENCY_REWARD_SCALE);
}

void WinScreen_bestTime::SetCompletionTime(float completionTime) { SetText(completionTimeText, Seconds(completionTime)); }

void WinScreen_bestTime::SetDailyChallengeProgress(const std::string& progressString) {
    // The shadow is a separate label and has to get the same string, or the two would show
    // different numbers.
    SetText(dailyChallengeProgressText, progressString);
    SetText(dailyChallengeProgressShadowText, progressString);
}

// -- Final view --------------------------------------------------------------------------------

void WinScreen_bestTime::Init(LevelMode levelMode, const std::string& timerString, const std::string& progressString) {
    (void)timerString;
    // The timer string is ignored: SetupNormalMode reads the time from GameController as a float,
    // which it can compare with the stored record.
    currentView = WinScreenView::Final;
    currentLevelMode = levelMode;
    isClosing = false;
    isProcessingAds = false;
    SetAlpha(canvasGroup, 1);
    SetInteractable(true);
    ResetUI();
    switch (levelMode) {
        case LevelMode::Normal: SetupNormalMode(); break;
        case LevelMode::Currency: SetupCurrencyMode(); break;
        case LevelMode::Challenge: SetupDailyChallengeMode(progressString); break;
        // Live events add no parts of their own here, so nothing hidden by ResetUI is shown again.
        case LevelMode::LiveEvent: break;
    }
    // Fades the content as one group, unlike the Lite view, which fades the single part it shows.
    FadeIn(endScreenContentCanvasGroup.get());
}

void WinScreen_bestTime::SetupNormalMode() {
    GameController* game = GameController::instance;
    const int level = GameController::UserLevel();
    const float levelTimer = game ? game->levelTimer : 0.0f;
    // Read before the new record is written below, so the screen compares against the old best.
    // Zero or less means that the level has no record yet.
    const float previousBest = PlayerPrefsProperties::GetLevelBestTimeRecord(level);
    SetShown(levelProgressBanner, true);
    SetShown(completeTimeCanvas, true);
    SetShown(completeTimeGroup, true);
    SetShown(shareButton, true);
    SetCompletionTime(levelTimer);
    // The crown marks a beaten record, not a first finish: 32.0 against a new 30.5 shows it, while
    // a missing record of 0 is not greater than 30.5 and does not.
    SetShown(crownObj, previousBest > levelTimer);
    // A level with a record shows the best time and no reward; a level without one shows the
    // reward count instead.
    if (previousBest > 0) {
        SetShown(bestTimeGroup, true);
        SetShown(normalTouchText, true);
        SetText(bestTimeText, Seconds(previousBest));
    } else {
        SetShown(currencyObject, true);
        rewardCurrency = LevelEndReward();
        FillTextSmooth(rewardCurrency, COUNT_SECONDS, currencyText.get());
        // While the multiplier is on offer the touch text stays hidden; GetMultiplierReward shows
        // it once the video has succeeded.
        if (CanOfferMultiplier())
            SetShown(rewardMultiplier, true);
        else
            SetShown(normalTouchText, true);
    }
    // The second test is needed for a first finish, since no time is below a record of 0 and
    // nothing would be stored. An equal time leaves both the record and the leaderboard alone.
    if (levelTimer < previousBest || previousBest <= 0) {
        PlayerPrefsProperties::SetLevelBestTime(level, levelTimer);
        Larkspan::LeaderboardManager::Instance().UpdateLevelRecord(level, levelTimer);
    }
}

void WinScreen_bestTime::SetupCurrencyMode() {
    SetShown(levelProgressBanner, true);
    SetShown(currencyObject, true);
    if (CanOfferMultiplier())
        SetShown(rewardMultiplier, true);
    else
        SetShown(normalTouchText, true);
    SetShown(CurrencyRewardCanvas, true);
    SetCurrencyRewardAmounts();
    // A plain sum of two large amounts could overflow int, which C++ leaves undefined.
    rewardCurrency = GameCurrencyManager::SaturatedAdd(GameCurrencyManager::CurrencyGainInGame(), LevelEndReward());
    FillTextSmooth(rewardCurrency, COUNT_SECONDS, currencyText.get());
}

void WinScreen_bestTime::SetupDailyChallengeMode(const std::string& progressString) {
    SetShown(dailyChallengeRewardGroup, true);
    if (engine::Button* button = doubleBtn.get()) button->sceneObject().setActive(true);
    for (const auto& icon : rvIcons) SetShown(icon, true);
    SetShown(dailyChallengeProgressBanner, true);
    SetDailyChallengeProgress(progressString);
    // Set before the count-up below and kept for GetMultiplierReward, which multiplies this same
    // amount.
    rewardCurrency = ChallengeReward(progressString);
    const int levelScore = GameController::instance ? GameController::instance->levelScore : 0;
    // Reports the level score as mission progress during set-up, so each Init in Challenge mode
    // posts it once more.
    Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(DailyMissionType::DestroyStacks, levelScore));
    SetShown(currencyObject, false);
    FillTextSmooth(rewardCurrency, COUNT_SECONDS, dailyChallengeRewardAmountText.get());
}

// -- The multiplied reward, closing, sharing -----------------------------------------------------

void WinScreen_bestTime::OnClickRewardMultiplier(int multiplier) { RequestMultiplierVideo(*this, multiplier); }

// A failed video only raises a toast: rewardCurrency and the offer stay as they were, so the
// player can try again.
void WinScreen_bestTime::OnRewardVideoFinished(bool isSuccess, int multiplier) {
    if (isSuccess) {
        GetMultiplierReward(multiplier);
        return;
    }
    if (UIController* hub = UIController::instance()) hub->ShowToastMessage("ChallengeNotReady", UIController::WARNING_TOAST_SECONDS);
}

// The label shows the full multiple, but the wallet receives only the part above the base reward.
// With a multiplier of 3 and a reward of 100, the text counts to 300 while 200 is added. The
// label's value has to be worked out first, because rewardCurrency is then overwritten with the
// 200.
void WinScreen_bestTime::GetMultiplierReward(int multiplier) {
    if (multiplier > 1) {
        if (currentLevelMode == LevelMode::Challenge) {
            FillTextSmooth(SaturatedProduct(multiplier, rewardCurrency), COUNT_SECONDS, dailyChallengeRewardAmountText.get());
            if (engine::Button* button = doubleBtn.get()) button->sceneObject().setActive(false);
        } else {
            FillTextSmooth(SaturatedProduct(multiplier, rewardCurrency), COUNT_SECONDS, currencyText.get());
        }
        rewardCurrency = SaturatedProduct(multiplier - 1, rewardCurrency);
        GameCurrencyManager::AddCurrencyAmount(rewardCurrency);
    }
    // Outside the test on purpose of flow: a multiplier of 1 or less pays nothing, yet the touch
    // text still appears.
    SetShown(normalTouchText, true);
}

void WinScreen_bestTime::CloseWinScreen() {
    AdsManager* ads = AdsManager::instance();
    // Ignores taps in the Lite view, during an ad or after a first accepted tap. The isClosing
    // flag is set before OnGameWin is called, so a second tap cannot finish the level twice; the
    // next Init or InitLite clears it.
    if (currentView != WinScreenView::Final || isProcessingAds || isClosing || (ads && ads->isShowingInt)) return;
    isClosing = true;
    SetInteractable(false);
    if (UIController* hub = UIController::instance()) hub->OnGameWin();
}

void WinScreen_bestTime::OnShareButtonClick() { ShareLevelTime(); }
