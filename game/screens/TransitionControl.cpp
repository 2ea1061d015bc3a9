/*
 * Builds the overlay's animator controller and runs its covering and uncovering clips, one at a
 * time. PlayTransitionAnim starts a clip and stores the caller's callback; the event at the clip's
 * end calls TransitionOverCallBack, which releases the overlay and runs that callback. The Wipe
 * script moves the image's fill meanwhile.
 */
#include "game/screens/TransitionControl.h"

#include "engine/core/ComponentType.h"
#include "engine/ui/Image.h"
#include "game/core/FeatureSwitches.h"

namespace {

// Wipes the overlay's image down over the screen while covering, and away while uncovering.
struct Wipe : engine::StateScriptOf<Wipe> {
    explicit Wipe(bool covering) : covering(covering) {}
    void onStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override {
        onStateUpdate(animator, state, layer);
    }
    void onStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int) override {
        if (engine::Image* image = animator.getComponent<engine::Image>()) {
            // Time past the clip's end counts as the end. A quarter of the way through, 0.1 s of
            // 0.4 s, the fill is 0.25 when covering and 0.75 when uncovering.
            const float t = state.normalizedTime < 1 ? state.normalizedTime : 1.0f;
            image->setFillAmount(covering ? t : 1 - t);
        }
    }
    bool covering;
};

const bool s_Registered = [] {
    engine::ComponentTypes::method<TransitionControl>(TransitionControl::TRANSITION_OVER, &TransitionControl::TransitionOverCallBack);
    return true;
}();

}  // namespace

std::shared_ptr<engine::AnimatorController> TransitionControl::CreateController() {
    (void)s_Registered;
    auto controller = engine::AnimatorController::create("Transition");
    controller->addState({.name = "Idle", .length = 1, .loop = true});
    for (const char* name : {TRANSITION_IN, TRANSITION_OUT}) {
        controller->addState({.name = name, .length = TRANSITION_SECONDS, .events = {{1.0f, TRANSITION_OVER}}});
        // The comparison goes through std::string so that it compares the text of the names, not
        // their pointers.
        controller->addStateScript(name, std::make_unique<Wipe>(name == std::string(TRANSITION_IN)));
    }
    return controller;
}

bool TransitionControl::isEnableTransition() const { return FeatureSwitches::EnableNewUi(); }

void TransitionControl::PlayTransitionAnim(bool transitionIn, std::function<void()> callback) {
    if (!isEnableTransition()) {
        // The callback runs before this call returns, so callers must be ready for it by then.
        if (callback) callback();
        return;
    }
    isTransitionIn = transitionIn;
    sceneObject().setActive(true);
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setAlpha(1);
    if (isplayingAnim) return;
    if (engine::Animator* a = animator.get()) a->play(transitionIn ? TRANSITION_IN : TRANSITION_OUT);
    animOverCallback = std::move(callback);
    isplayingAnim = true;
}

void TransitionControl::TransitionOverCallBack() {
    // The flag and the stored callback are cleared before the callback runs, because
    // PlayTransitionAnim drops the callback of a request made while the flag is set.
    isplayingAnim = false;
    std::function<void()> callback = std::move(animOverCallback);
    animOverCallback = nullptr;
    if (callback) callback();
    if (!isTransitionIn) {
        if (engine::CanvasGroup* group = canvasGroup.get()) group->setAlpha(0);
        sceneObject().setActive(false);
    }
}
