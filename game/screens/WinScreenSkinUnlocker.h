/*
 * Keeps the scene references and the small state behind a win screen that is set up once by level
 * mode and then reacts to buttons. rewardGemAmount links the two phases: a set-up stores it, and
 * the multiplier reward is worked out from it. Before Init it is 0, so a multiplier would add
 * nothing.
 */
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/meta/LevelProgressSkinUnlocker.h"
#include "game/screens/RewardMultiplier.h"
#include "game/tower/LevelMode.h"

#include <string>
#include <vector>


// The win screen of the skin road: the level just completed, the gem balance counting up, the
// skin-progress bar, and the reward multiplier, or a plain collect button when no video can be
// offered.
class WinScreen_skinUnlocker : public engine::Component {
public:
    static constexpr float FADE_SECONDS = 0.5f;
    static constexpr float GEM_COUNT_SECONDS = 1.0f;
    // The challenge label counts up over twice the time of the balance text.
    static constexpr float CHALLENGE_COUNT_SECONDS = 2.0f;
    static constexpr const char* DOUBLE_COIN_SOURCE = "double_coin";

    void Init(LevelMode levelMode, const std::string& timerString, const std::string& progressString);
    void OnClickRewardMultiplier(int multiplier);
    void OnRewardVideoFinished(bool isSuccess, int multiplier);
    // Expects a finished video: it pays at once and checks nothing but that the multiplier is
    // above 1.
    void GetMultiplierReward(int multiplier);
    void CloseWinScreen();
    void OnShareButtonClick();

    void ResetUI();
    void SetupNormalMode();
    void SetupCurrencyMode();
    void SetupDailyChallengeMode(const std::string& progressString);
    void SetLevelText(const std::string& content);
    void TryShowMultiplier(bool showMultiplier);
    void FillTextSmooth(int startValue, int finalValue, float time, engine::Text* text);

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::SceneObject> levelProgressBanner;
    engine::Handle<engine::Text> levelText;
    engine::Handle<engine::Text> levelTextShadow;
    engine::Handle<engine::SceneObject> dailyChallengeProgressBanner;
    engine::Handle<engine::Text> dailyChallengeProgressText;
    engine::Handle<engine::Text> dailyChallengeProgressShadowText;
    engine::Handle<engine::Text> dailyChallengeGemAmountText;
    engine::Handle<engine::Button> doubleBtn;
    engine::Handle<engine::SceneObject> rvIcons;
    engine::Handle<engine::SceneObject> normalTouchText;
    engine::Handle<engine::SceneObject> rewardTouchText;
    engine::Handle<RewardMultiplier> rewardMultiplier;
    engine::Handle<LevelProgressSkinUnlocker> skinUnlocker;
    engine::Handle<engine::Text> gemAmountText;
    engine::Handle<engine::SceneObject> GetGemButton;
    engine::Handle<engine::Text> GetGemText;
    // The reward of the level after a set-up, then only the added part once a multiplier has been
    // paid: 50 becomes 100 after a multiplier of 3.
    int rewardGemAmount = 0;
    // Set by the first accepted close; no method of this class clears it again.
    bool isClosing = false;
    // While true, CloseWinScreen does nothing, which keeps the screen in place until the ad has
    // reported back.
    bool isProcessingAds = false;
    LevelMode currentLevelMode = LevelMode::Normal;

    // The screen's input switch.
    void SetInteractable(bool interactable);

protected:
    void onEnable() override;
};
