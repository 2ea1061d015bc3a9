/*
 * Shows a refund amount in a popup that fades in, and on closing fades out and destroys its own
 * scene object. isInfade is set during both fades, so the close button does nothing until the
 * popup is fully shown.
 */
#include "game/screens/RefundPopup.h"

#include "engine/core/ComponentType.h"
#include "game/widgets/AniamtionManager.h"

#include <string>

namespace {
const bool s_Methods = [] {
    engine::ComponentTypes::method<RefundPopup>("OnCloseButtonCLick", &RefundPopup::OnCloseButtonCLick);
    return true;
}();
}  // namespace

void RefundPopup::onEnable() {
    isInfade = true;
    engine::Handle<RefundPopup> self(this);
    AniamtionManager::FadeCanvasGroup(canvasGroup.get(), FADE_SECONDS, false, [self] {
        if (RefundPopup* popup = self.get()) popup->isInfade = false;
    });
}

void RefundPopup::OnSetRefundAmountText(int amount) {
    if (engine::Text* text = amountText.get()) text->setText("x  " + std::to_string(amount));
}

void RefundPopup::OnCloseButtonCLick() {
    if (isInfade) return;
    // Stays set until the popup is destroyed, so a second tap cannot start another fade.
    isInfade = true;
    engine::Handle<engine::SceneObject> self(&sceneObject());
    AniamtionManager::FadeCanvasGroup(canvasGroup.get(), FADE_SECONDS, true, [self] { engine::Object::destroy(self.get()); });
}
