/*
 * Fills the win screen for the finished level's mode, runs the gem count-ups, and handles the
 * multiplier video and the closing tap. Init clears the optional parts and hands over to one
 * set-up per mode, which leaves the payable amount in rewardGemAmount. The multiplier path starts
 * from a button, goes out through RequestMultiplierVideo and returns to OnRewardVideoFinished,
 * which pays from that amount, so Init has to run first. CloseWinScreen ends the flow and passes
 * control to the UI hub.
 */
#include "game/screens/WinScreenSkinUnlocker.h"

#include "engine/core/ComponentType.h"
#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LevelProgressSkinUnlocker.h"
#include "game/widgets/AniamtionManager.h"
#include "game/widgets/CountUp.h"
#include "game/screens/RewardMultiplier.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/UIController.h"
#include "game/screens/WinScreenActions.h"
#include "game/template/AudioController.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerController.h"
#include "plugins/localization/LocalizationHelper.h"

namespace {

using namespace ScreenParts;

// The buttons of the screen reach these by name (ButtonBinding).
const bool s_Methods = [] {
    // Registration happens during static initialisation, and the bool exists only to make the
    // lambda run. The strings are the lookup keys: renaming a method here without changing the
    // name stored on its button breaks that button.
    engine::ComponentTypes::method<WinScreen_skinUnlocker>("CloseWinScreen", &WinScreen_skinUnlocker::CloseWinScreen);
    engine::ComponentTypes::method<WinScreen_skinUnlocker>("OnShareButtonClick", &WinScreen_skinUnlocker::OnShareButtonClick);
    engine::ComponentTypes::method<WinScreen_skinUnlocker>("OnClickRewardMultiplier", &WinScreen_skinUnlocker::OnClickRewardMultiplier);
    return true;
}();

}  // namespace

void WinScreen_skinUnlocker::onEnable() {
    engine::CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    if (AdsManager::IsLED()) {
        group->setAlpha(1);
        return;
    }
    // Alpha drops to zero before the fade starts, so the screen does not flash at full opacity.
    // This repeats each time the component is enabled.
    group->setAlpha(0);
    AniamtionManager::FadeCanvasGroup(group, FADE_SECONDS, false);
}

void WinScreen_skinUnlocker::SetInteractable(bool interactable) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(interactable);
}

void WinScreen_skinUnlocker::FillTextSmooth(int startValue, int finalValue, float time, engine::Text* text) {
    startRoutine(CountUpText(text, startValue, finalValue, time));
}

// The set-ups mostly switch things on, so this must run before them: a challenge shown after a
// normal level would otherwise keep the level banner beside its own.
void WinScreen_skinUnlocker::ResetUI() {
    SetShown(levelProgressBanner, false);
    SetShown(dailyChallengeProgressBanner, false);
    SetShown(normalTouchText, false);
    SetShown(rewardTouchText, false);
    if (RewardMultiplier* bar = rewardMultiplier.get()) bar->sceneObject().setActive(false);
}

void WinScreen_skinUnlocker::Init(LevelMode levelMode, const std::string& timerString, const std::string& progressString) {
    (void)timerString;
    // GetMultiplierReward reads this later to decide whether the challenge label has to count up
    // as well.
    currentLevelMode = levelMode;
    ResetUI();
    switch (levelMode) {
        case LevelMode::Normal: SetupNormalMode(); break;
        case LevelMode::Currency: SetupCurrencyMode(); break;
        case LevelMode::Challenge: SetupDailyChallengeMode(progressString); break;
        // Nothing is set up beyond the reset, and rewardGemAmount keeps its earlier value.
        case LevelMode::LiveEvent: break;
    }
}

void WinScreen_skinUnlocker::SetLevelText(const std::string& content) {
    SetText(levelText, content);
    SetText(levelTextShadow, content);
}

// The multiplier bar and the plain collect button exclude each other. The collect text is
// refreshed in both cases and shows the gems gained in play plus the level-end reward: 30 and 20
// give "50".
void WinScreen_skinUnlocker::TryShowMultiplier(bool showMultiplier) {
    if (RewardMultiplier* bar = rewardMultiplier.get()) bar->sceneObject().setActive(showMultiplier);
    SetShown(GetGemButton, !showMultiplier);
    SetText(GetGemText, std::to_string(GameCurrencyManager::CurrencyGainInGame() + LevelEndReward()));
}

void WinScreen_skinUnlocker::SetupNormalMode() {
    SetShown(levelProgressBanner, true);
    // The game controller has moved the saved level on already: one less is the level just won.
    SetLevelText(Larkspan::LocalizationHelper::FormatText("Levelindex", {PlayerPrefsProperties::UserCurrLevel() - 1}));
    // Counted with the screen's amount as it was before this set-up: the balance already holds
    // the level's gems when the ball paid them.
    const int balance = GameCurrencyManager::CurrencyAmount();
    FillTextSmooth(balance, balance + rewardGemAmount, GEM_COUNT_SECONDS, gemAmountText.get());
    // Stored only after the count-up above has read the old amount. From here on it is the base
    // GetMultiplierReward works with.
    rewardGemAmount = LevelEndReward();
    const bool showMultiplier = CanOfferMultiplier();
    TryShowMultiplier(showMultiplier);
    if (LevelProgressSkinUnlocker* bar = skinUnlocker.get()) bar->OnLevelClear(1);
    if (!showMultiplier) SetShown(normalTouchText, true);
}

void WinScreen_skinUnlocker::SetupCurrencyMode() {
    SetShown(levelProgressBanner, true);
    SetLevelText(Larkspan::LocalizationHelper::GetText("LEVEL_COMPLETE_LEVEL"));
    const bool showMultiplier = CanOfferMultiplier();
    TryShowMultiplier(showMultiplier);
    if (LevelProgressSkinUnlocker* bar = skinUnlocker.get()) bar->OnLevelClear(1);
    if (!showMultiplier) SetShown(normalTouchText, true);
    rewardGemAmount = GameCurrencyManager::CurrencyGainInGame() + LevelEndReward();
    const int balance = GameCurrencyManager::CurrencyAmount();
    // The balance already contains the reward, so the count starts below it and ends on it. With a
    // reward of 50 and a balance of 150 the text runs from 100 to 150; nothing is paid here.
    FillTextSmooth(balance - rewardGemAmount, balance, GEM_COUNT_SECONDS, gemAmountText.get());
}

// Unlike the other two set-ups, this one does not advance the skin bar or offer the multiplier
// bar, and it counts the reward from zero on its own label.
void WinScreen_skinUnlocker::SetupDailyChallengeMode(const std::string& progressString) {
    SetShown(rvIcons, true);
    SetShown(dailyChallengeProgressBanner, true);
    SetText(dailyChallengeProgressText, progressString);
    SetText(dailyChallengeProgressShadowText, progressString);
    // Without a game controller the mission event is still posted, with a score of 0.
    const int levelScore = GameController::instance ? GameController::instance->levelScore : 0;
    Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(DailyMissionType::DestroyStacks, levelScore));
    rewardGemAmount = ChallengeReward(progressString);
    FillTextSmooth(0, rewardGemAmount, CHALLENGE_COUNT_SECONDS, dailyChallengeGemAmountText.get());
}

void WinScreen_skinUnlocker::OnClickRewardMultiplier(int multiplier) { RequestMultiplierVideo(*this, multiplier); }

// A failed video pays nothing and leaves the screen as it was, with a toast as the only effect.
void WinScreen_skinUnlocker::OnRewardVideoFinished(bool isSuccess, int multiplier) {
    if (isSuccess) {
        GetMultiplierReward(multiplier);
        return;
    }
    if (UIController* hub = UIController::instance()) hub->ShowToastMessage("NoAdAvailable", UIController::WARNING_TOAST_SECONDS);
}

// Pays only what the multiplier adds, since the base amount is handled elsewhere. With a reward of
// 50 and a multiplier of 3, extra is 100: the challenge label runs from 50 to 150 and the balance
// grows by 100. A multiplier of 1 or less pays nothing and just shows the touch text.
void WinScreen_skinUnlocker::GetMultiplierReward(int multiplier) {
    if (multiplier > 1) {
        const int old = rewardGemAmount;
        const int extra = SaturatedProduct(old, multiplier - 1);
        rewardGemAmount = extra;
        if (currentLevelMode == LevelMode::Challenge) {
            FillTextSmooth(old, SaturatedProduct(old, multiplier), GEM_COUNT_SECONDS, dailyChallengeGemAmountText.get());
            if (engine::Button* button = doubleBtn.get()) button->sceneObject().setActive(false);
        }
        // Read before AddCurrencyAmount, because it is the start of the count. Read after the
        // payment, the text would begin at the new total and run past it by the extra.
        const int balance = GameCurrencyManager::CurrencyAmount();
        FillTextSmooth(balance, GameCurrencyManager::SaturatedAdd(balance, extra), GEM_COUNT_SECONDS, gemAmountText.get());
        GameCurrencyManager::AddCurrencyAmount(extra);
    }
    SetShown(normalTouchText, true);
}

// Ignored while an ad is being processed or an interstitial is showing. isClosing is set before
// anything else happens, so a second tap cannot report the win to the hub twice.
void WinScreen_skinUnlocker::CloseWinScreen() {
    AdsManager* ads = AdsManager::instance();
    if (isProcessingAds || isClosing || (ads && ads->isShowingInt)) return;
    isClosing = true;
    SetInteractable(false);
    if (RewardMultiplier* bar = rewardMultiplier.get()) bar->stopAllRoutines();
    if (UIController* hub = UIController::instance()) hub->OnGameWin();
}

void WinScreen_skinUnlocker::OnShareButtonClick() { ShareLevelTime(); }
