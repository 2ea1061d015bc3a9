#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/PointerEvents.h"

// The one full-screen press zone of the tower game, on the object of an engine::PointerZone: the
// first accepted press starts the game, later presses and releases press and release the ball.
// Popups and rewarded-video offers switch it off while they are open.
class MouseDownZone : public engine::Component {
public:
    static constexpr float START_DELAY = 0.5f;

    void OnPointerDown(engine::PointerEventData& eventData);
    void OnPointerUp(engine::PointerEventData& eventData);
    void EnableButton() { interactable = true; }
    void DisableButton() { interactable = false; }

    bool isMouseDown = false;
    bool interactable = false;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    engine::Routine BecomeInteractable();
};
