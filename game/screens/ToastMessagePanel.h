#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

#include <string>

// A short message that fades in, stays and fades out by itself. A new toast while one shows
// starts again from its fade-in with the new text.
class ToastMessagePanel : public engine::Component {
public:
    static constexpr float FADE_IN_SECONDS = 0.15f;
    static constexpr float FADE_OUT_SECONDS = 0.5f;

    void ShowToast(const std::string& contentLocalizationKey, float displayTime);

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Text> contentText;
    engine::RoutineHandle currentToastCoroutine;

private:
    engine::Routine Toast(float displayTime);
    void SetAlpha(float alpha);
};
