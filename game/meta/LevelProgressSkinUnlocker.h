#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameEvents.h"
#include "game/meta/ProgressionInfo.h"
#include "game/screens/UnlockPopup.h"

#include <optional>
#include <vector>

class WinScreen_skinUnlocker;

// The skin-progress bar of the skin-unlocker win screen. While a level-count skin is locked,
// every won level moves its saved progress on by a step, the skin's icon fills like a bar and a
// rewarded video adds one more step; at the target the skin unlocks. Once every level-count skin
// is owned the widget offers one locked gem skin at a random discount instead, and hides when
// every gem skin is owned too.
class LevelProgressSkinUnlocker : public engine::Component {
public:
    static constexpr const char* PROGRESS_KEY = "CurrentLevelLockSkinProgress";
    static constexpr const char* RV_SOURCE = "speedUpSkinProgress";

    void OnLevelClear(int progressAddAmount);
    void OnSpeedUpButtonClick();
    void OnDiscountPurchaseButtonClick();
    void SkipAnim();
    void CheckAffordable();
    bool isPlayingAnim() const { return static_cast<bool>(animCoro); }

    // The share of the target that `progress` steps make; a target of 0 or less is met at once.
    static float Fraction(int progress, int target);

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Image> skinIcon;
    engine::Handle<engine::Image> skinShadow;
    std::vector<engine::Handle<engine::SceneObject>> rvIcons;
    engine::Handle<engine::Button> speedUpButton;
    engine::Handle<engine::Text> speedUpAmountText;
    engine::Handle<engine::Button> skinOfferButton;
    engine::Handle<engine::Text> discountAmountText;
    engine::Handle<engine::Text> salePriceText;
    engine::Handle<engine::Text> originPriceText;
    engine::Handle<engine::Text> progressText;
    engine::Handle<engine::Text> skinNameText;
    float animDuration = 1;
    engine::Handle<WinScreen_skinUnlocker> winScreen;
    engine::Handle<UnlockPopup> unlockPopup;

    int skinKey = -1;
    std::optional<ProgressionInfo> skinInfo;
    int originProgress = 0;
    int currentProgress = 0;
    engine::RoutineHandle animCoro;
    float discountAmount = 0;
    int salePrice = 0;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    void SetVisible(bool visible);
    void SkinProgressSet(int n);
    void ProgressLevelLockSkin(int n);
    void SkinOfferSet();
    void SetSkinImage();
    void SetProgressInfo();
    engine::Routine BarAnimation(bool unlocked);
    void OnBalanceChanged(CurrencyAmountChangeEvent& e);
    int Target() const { return skinInfo ? skinInfo->RequirementValue : 0; }
};
