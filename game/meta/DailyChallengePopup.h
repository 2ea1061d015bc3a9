#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/widgets/RvButtonUI.h"

#include <string>

// What the popup asks of the screen hub that keeps it.
class IDailyChallengeScreens {
public:
    virtual ~IDailyChallengeScreens() = default;
    // A content key alone shows as a short toast.
    virtual void ShowWarningPanel(const std::string& contentLocalizationKey) = 0;
    // Hides the popup and gives the menu its tap-to-play hint back.
    virtual void OnCloseDailyChallengePanel() = 0;
};

// Offers the day's challenge from the main menu: its reward, its time limit or the colour
// explanation, and a play button that closes the popup and starts the challenge's video.
class DailyChallengePopup : public engine::Component, public IRvFallbackSourceProvider {
public:
    static constexpr float FADE_SECONDS = 1.0f;

    // The play button's video may fall back to an interstitial under this source.
    const std::string& RvFallbackSource() const override;
    void SetScreens(IDailyChallengeScreens* hub) { screens = hub; }
    void OnPlayButtonClick();
    void OnCloseButtonCLick();
    void SetChallengeInfoUI();
    void UpdateButtons();

    engine::Handle<engine::Text> rewardedAmountText;
    engine::Handle<engine::Text> timeLabelText;
    engine::Handle<engine::Text> timeLimitAmountText;
    engine::Handle<engine::SceneObject> defaultInfoPanel;
    engine::Handle<engine::SceneObject> colorEventInfoPanel;
    engine::Handle<engine::Button> acceptBtn;
    engine::Handle<engine::CanvasGroup> canvasGroup;
    bool isInfade = false;

protected:
    void onEnable() override;

private:
    // The remote texts, read at the first opening and kept while the popup lives.
    void ReadTexts();
    void SetInteractable(bool interactable);

    IDailyChallengeScreens* screens = nullptr;
    bool textsRead = false;
};
