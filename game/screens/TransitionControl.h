#pragma once

#include "engine/core/Component.h"

#include <functional>

// The full-screen transition overlay. Until its animation is built, transitions are off, and a
// request runs its callback at once, as the overlay does when switched off.
class TransitionControl : public engine::Component {
public:
    bool isEnableTransition() const { return false; }
    void PlayTransitionAnim(bool isTransitionIn, std::function<void()> callback);
    void PlayTransitionIn(std::function<void()> callback) { PlayTransitionAnim(true, std::move(callback)); }
    void PlayTransitionOut(std::function<void()> callback) { PlayTransitionAnim(false, std::move(callback)); }

    bool isTransitionIn = false;
};
