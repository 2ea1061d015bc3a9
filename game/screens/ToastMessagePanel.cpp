/*
 * Shows a localized message by running one routine that drives the canvas group's alpha. ShowToast
 * stops the running routine before it starts another, so two fades do not write the alpha in turn.
 * Toast switches the object off at its end, and ShowToast switches it on again.
 */
#include "game/screens/ToastMessagePanel.h"

#include "engine/loop/Time.h"
#include "plugins/localization/LocalizationHelper.h"

#include <algorithm>

void ToastMessagePanel::ShowToast(const std::string& contentLocalizationKey, float displayTime) {
    sceneObject().setActive(true);
    if (engine::Text* text = contentText.get()) text->setText(Larkspan::LocalizationHelper::GetText(contentLocalizationKey));
    stopRoutine(currentToastCoroutine);
    currentToastCoroutine = startRoutine(Toast(displayTime));
}

// The clamp takes up the overshoot of a fade's last frame: 0.18 s into the 0.15 s fade-in gives
// 1.2, written as 1.
void ToastMessagePanel::SetAlpha(float alpha) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setAlpha(std::clamp(alpha, 0.0f, 1.0f));
}

engine::Routine ToastMessagePanel::Toast(float displayTime) {
    float elapsed = 0;
    SetAlpha(0);
    while (elapsed < FADE_IN_SECONDS) {
        co_await engine::nextFrame();
        elapsed += engine::Time::deltaTime();
        SetAlpha(elapsed / FADE_IN_SECONDS);
    }
    SetAlpha(1);
    co_await engine::waitSeconds(displayTime);
    elapsed = 0;
    while (elapsed < FADE_OUT_SECONDS) {
        co_await engine::nextFrame();
        elapsed += engine::Time::deltaTime();
        SetAlpha(1 - elapsed / FADE_OUT_SECONDS);
    }
    SetAlpha(0);
    currentToastCoroutine = {};
    sceneObject().setActive(false);
}
