#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"

#include <functional>
#include <memory>

// The full-screen transition overlay between the game and its end screens: "Transition_in"
// covers the screen, "Transition_out" uncovers it, and each calls back when its clip ends.
// Transitions play only with the new UI switched on; otherwise a request calls back at once.
class TransitionControl : public engine::Component {
public:
    static constexpr const char* TRANSITION_IN = "Transition_in";
    static constexpr const char* TRANSITION_OUT = "Transition_out";
    static constexpr const char* TRANSITION_OVER = "TransitionOverCallBack";
    static constexpr float TRANSITION_SECONDS = 0.4f;

    // The overlay's states; each clip ends with the event that calls TransitionOverCallBack, and
    // the overlay's image (on the animator's object) is wiped over the screen as a clip plays.
    static std::shared_ptr<engine::AnimatorController> CreateController();

    bool isEnableTransition() const;
    void PlayTransitionIn(std::function<void()> callback) { PlayTransitionAnim(true, std::move(callback)); }
    void PlayTransitionOut(std::function<void()> callback) { PlayTransitionAnim(false, std::move(callback)); }
    // While a clip plays a new request shows the overlay but its callback is dropped: callers
    // wait for one transition before they ask for the next.
    void PlayTransitionAnim(bool isTransitionIn, std::function<void()> callback);
    void TransitionOverCallBack();

    engine::Handle<engine::Animator> animator;
    engine::Handle<engine::CanvasGroup> canvasGroup;
    std::function<void()> animOverCallback;
    bool isTransitionIn = false;
    bool isplayingAnim = false;
};
