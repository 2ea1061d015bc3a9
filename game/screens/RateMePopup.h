#pragma once

#include "engine/core/Component.h"

// The game's own rate-me question after a won level, and its thank-you follow-up. Either answer
// ends in the scene reload the win would otherwise have done.
class RateMePopup : public engine::Component {
public:
    static constexpr const char* AndroidUrl = "https://play.google.com/store/apps/details?id=com.quenby.coil";
    static constexpr const char* iOSURL = "https://apps.apple.com/app/com.quenby.coil";
    static constexpr float FADE_SECONDS = 1.0f;
    static constexpr double THANK_YOU_DELAY = 0.5;

    void OnClickAcceptButton();
    void OnClickRejectButton();
    void ShowThankYou();

    bool isInFade = false;
    bool isShowingThankyou = false;

protected:
    void onEnable() override;
    void onDisable() override;
};

class ThankYouPopup : public engine::Component {
public:
    static constexpr float FADE_IN_SECONDS = 1.0f;
    static constexpr float FADE_OUT_SECONDS = 0.5f;

    void OnClickAcceptButton();

protected:
    void onEnable() override;
};
