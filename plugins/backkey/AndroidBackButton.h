#pragma once

#include "engine/input/BackKey.h"

#include <functional>

namespace Larkspan {

// A screen's or popup's claim on the back key: while enabled it stands on the back-key stack,
// and when the key is released and it is the newest, it clicks the button on its own object
// (when that is interactable) or, with the automatic click off, runs the screen's callback.
class AndroidBackButton : public engine::BackKeyHandler {
public:
    AndroidBackButton() = default;
    // A copy starts without the screen's callback: it belongs to the screen that set it.
    AndroidBackButton(const AndroidBackButton& other)
        : engine::BackKeyHandler(other), isAutoCallButtonClickEvent(other.isAutoCallButtonClickEvent) {}

    void SetBackCallback(std::function<void()> callback) { backButtonCallback = std::move(callback); }
    void OnBack();

    bool isAutoCallButtonClickEvent = true;
    std::function<void()> backButtonCallback;

protected:
    void onCreate() override;
};

}  // namespace Larkspan
