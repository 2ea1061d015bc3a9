/*
 * Keeps a button's state in step with the ads on offer. Creation finds the fallback source,
 * enabling applies the wanted state and starts the poll, and disabling stops it.
 */
#include "game/widgets/RvButtonUI.h"

#include "ads/manager/AdsManager.h"

void RvButtonUI::onCreate() {
    // The nearest screen on this object or above it that names a source.
    for (engine::SceneObject* object = &sceneObject(); object; object = object->parent()) {
        for (engine::Component* component : object->getComponents<engine::Component>()) {
            if (auto* provider = dynamic_cast<IRvFallbackSourceProvider*>(component)) {
                // Copied once at creation; with no provider up to the root the source keeps the
                // value it had.
                fallbackSource = provider->RvFallbackSource();
                return;
            }
        }
    }
}

void RvButtonUI::onEnable() { SetInteractable(isInteractable); }

void RvButtonUI::onDisable() { stopRoutine(checkCoroutine); }

bool RvButtonUI::isAvailable() const {
    AdsManager* ads = AdsManager::instance();
    return ads && (ads->IsRVAvailable() || ads->IsRvIntFallbackEligible(fallbackSource));
}

void RvButtonUI::SetInteractable(bool interactable) {
    // Stopped before anything else, so two polls never run side by side and an old one cannot
    // switch a refused button on again.
    stopRoutine(checkCoroutine);
    engine::Button* button = targetButton.get();
    if (!button) return;
    isInteractable = interactable;
    if (!interactable || AdsManager::IsLED()) {
        button->setInteractable(false);
        return;
    }
    button->setInteractable(isAvailable());
    // While this component is off only the wish is stored, and onEnable starts the poll later.
    if (isActiveAndEnabled()) checkCoroutine = startRoutine(CheckAvailability());
}

void RvButtonUI::SetButtonInteractable(bool interactable) {
    // A running poll overwrites this at its next check.
    if (engine::Button* button = targetButton.get()) button->setInteractable(interactable);
}

engine::Routine RvButtonUI::CheckAvailability() {
    for (;;) {
        // The wait comes first because SetInteractable has just set the state.
        co_await engine::waitSeconds(CHECK_INTERVAL_SECONDS);
        if (engine::Button* button = targetButton.get()) button->setInteractable(isAvailable());
    }
}
