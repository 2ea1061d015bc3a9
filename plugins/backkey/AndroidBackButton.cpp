/*
 * Answers the back key with a click on the object's own button or with the stored callback, as
 * isAutoCallButtonClickEvent chooses.
 */
#include "plugins/backkey/AndroidBackButton.h"

#include "engine/ui/Button.h"
#include "framework/core/LsDebug.h"

#include <exception>

namespace Larkspan {

void AndroidBackButton::onCreate() { pressed().connect(this, &AndroidBackButton::OnBack); }

void AndroidBackButton::OnBack() {
    if (isAutoCallButtonClickEvent) {
        engine::Button* button = getComponent<engine::Button>();
        // A missing or non-interactable button means nothing happens; the stored callback is not
        // tried instead.
        if (button && button->isInteractable()) button->click();
        return;
    }
    if (!backButtonCallback) return;
    // The screen may replace its callback from inside it.
    std::function<void()> callback = backButtonCallback;
    try {
        callback();
    } catch (const std::exception& e) {
        LsDebug::LogError(std::string("AndroidBackButton: Error=") + e.what());
    }
}

}  // namespace Larkspan
