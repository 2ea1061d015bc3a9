#pragma once

#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

// Tells the player how many gems the upgrade paid for the boosters it took back. Made per use
// from its template; it destroys itself when closed.
class RefundPopup : public engine::Component {
public:
    static constexpr float FADE_SECONDS = 0.2f;

    void OnSetRefundAmountText(int amount);
    void OnCloseButtonCLick();

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Text> amountText;
    bool isInfade = false;

protected:
    void onEnable() override;
};
