/*
 * Declares the data and entry points of a win screen that can be set up in two ways: InitLite
 * takes a raw completion time, Init takes text that is already formatted. Each of the normal,
 * currency and daily challenge modes has a full set-up method and a lite one beside it. The state
 * they share is the current view and level mode, the reward amount, two flags and default
 * positions and scales for the parts the lite view lays out differently. Scene objects are reached
 * through handles.
 */
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/tower/LevelMode.h"

#include <string>
#include <vector>

// The win screen of times: the level's completion time against its best, the gems with the
// reward multiplier, and the daily challenge's progress and reward. Its lite view is the short
// result card the ball shows right after the last ring, before the interstitial.
class WinScreen_bestTime : public engine::Component {
public:
    // None is the state before a view has been chosen, so code asking for the view can tell an
    // untouched screen from a lite or final one.
    enum class WinScreenView : int { None = 0, Lite = 1, Final = 2 };

    static constexpr float LITE_CONTENT_POSITION_Y = 0.0f;
    static constexpr float CONTENT_FADE_DURATION = 0.5f;
    // Only x and y grow; z stays at 1 because the content is flat. An element 100 wide and 50 high
    // is drawn 180 by 90 at this scale.
    static constexpr engine::Vector3 LITE_COMPLETION_TIME_SCALE{1.8f, 1.8f, 1.0f};
    static constexpr engine::Vector3 LITE_CURRENCY_REWARD_SCALE{1.3f, 1.3f, 1.0f};
    static constexpr float COUNT_SECONDS = 1.5f;
    static constexpr const char* DOUBLE_COIN_SOURCE = "double_coin";

    void InitLite(LevelMode levelMode, float completionTime);
    void Init(LevelMode levelMode, const std::string& timerString, const std::string& progressString);
    void OnClickRewardMultiplier(int multiplier);
    void GetMultiplierReward(int multiplier);
    // The multiplier travels with the result, so the outcome of a video can be handled without a
    // field remembering which one was asked for.
    void OnRewardVideoFinished(bool isSuccess, int multiplier);
    void CloseWinScreen();
    void OnShareButtonClick();

    void ResetUI();
    void SetupNormalMode();
    void SetupCurrencyMode();
    void SetupDailyChallengeMode(const std::string& progressString);
    void SetupLiteNormalMode(float completionTime);
    void SetupLiteCurrencyMode();
    void SetupLiteDailyChallengeMode();
    void SetDailyChallengeProgress(const std::string& progressString);
    void SetCompletionTime(float completionTime);
    void SetCurrencyRewardAmounts();
    void SetLiteCompletionTimeTransform();
    void SetLiteDailyChallengeTransform();
    void SetLiteCurrencyRewardTransform();
    void FadeIn(engine::CanvasGroup* group);
    // Takes only the target value, with no start value to pass, unlike the method of the same name
    // in WinScreen_skinUnlocker.
    void FillTextSmooth(int value, float time, engine::Text* text);

    WinScreenView CurrentView() const { return currentView; }

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::CanvasGroup> endScreenContentCanvasGroup;
    engine::Handle<engine::SceneObject> levelProgressBanner;
    engine::Handle<engine::SceneObject> dailyChallengeProgressBanner;
    engine::Handle<engine::CanvasGroup> dailyChallengeProgressBannerCanvasGroup;
    engine::Handle<engine::SceneObject> dailyChallengeRewardGroup;
    engine::Handle<engine::Text> dailyChallengeProgressText;
    engine::Handle<engine::Text> dailyChallengeProgressShadowText;
    engine::Handle<engine::Text> dailyChallengeRewardAmountText;
    std::vector<engine::Handle<engine::SceneObject>> rvIcons;
    engine::Handle<engine::Button> doubleBtn;
    engine::Handle<engine::SceneObject> CurrencyRewardCanvas;
    engine::Handle<engine::CanvasGroup> currencyRewardCanvasGroup;
    engine::Handle<engine::Text> levelRewardAmountText;
    engine::Handle<engine::Text> collectAmountText;
    engine::Handle<engine::SceneObject> currencyObject;
    engine::Handle<engine::Text> currencyText;
    engine::Handle<engine::SceneObject> normalTouchText;
    engine::Handle<engine::SceneObject> rewardTouchText;
    engine::Handle<engine::SceneObject> completeTimeCanvas;
    engine::Handle<engine::CanvasGroup> completeTimeCanvasGroup;
    engine::Handle<engine::SceneObject> bestTimeGroup;
    engine::Handle<engine::SceneObject> completeTimeGroup;
    engine::Handle<engine::SceneObject> rewardMultiplier;
    engine::Handle<engine::Text> bestTimeText;
    engine::Handle<engine::Text> completionTimeText;
    engine::Handle<engine::SceneObject> shareButton;
    engine::Handle<engine::SceneObject> crownObj;
    // Zero until a reward is stored, so a multiplier applied before then has nothing to multiply.
    int rewardCurrency = 0;
    bool isClosing = false;
    bool isProcessingAds = false;
    LevelMode currentLevelMode = LevelMode::Normal;
    engine::Handle<engine::RectTransform> dailyChallengeProgressBannerRectTransform;
    engine::Handle<engine::RectTransform> completeTimeCanvasRectTransform;
    engine::Handle<engine::RectTransform> currencyRewardCanvasRectTransform;
    // These three positions start at the origin, which is a placeholder and not a layout: a real
    // position has to be stored before one of them is used to put an element back.
    engine::Vector2 defaultCompleteTimeCanvasPosition{0, 0};
    engine::Vector2 defaultDailyChallengeProgressBannerPosition{0, 0};
    engine::Vector2 defaultCurrencyRewardCanvasPosition{0, 0};
    // Starts at one and not zero: applied before a real scale has been stored, it leaves the size
    // alone, while zero would collapse the object to nothing.
    engine::Vector3 defaultCompleteTimeGroupScale = engine::Vector3::one();
    engine::Vector3 defaultCurrencyRewardCanvasScale = engine::Vector3::one();
    WinScreenView currentView = WinScreenView::None;

    // The screen's input switch.
    void SetInteractable(bool interactable);

protected:
    void onCreate() override;
};
