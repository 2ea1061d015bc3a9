#include "game/screens/TransitionControl.h"

void TransitionControl::PlayTransitionAnim(bool transitionIn, std::function<void()> callback) {
    isTransitionIn = transitionIn;
    if (!isEnableTransition()) {
        if (callback) callback();
        return;
    }
}
