#pragma once

#include "engine/core/Component.h"

// Sits on a skin model and turns its landing animation event ("OnHitGround") into the game's
// OnModelHitGround.
class SkinAnimationEventSender : public engine::Component {
public:
    static constexpr const char* HIT_GROUND_EVENT = "OnHitGround";
    // Out of line beside the registration of the event's name: a program that adds the component
    // links that registration too (nothing else calls into this file, and a static library
    // leaves out what nothing calls).
    ~SkinAnimationEventSender() override;
    void OnHitGround();
};
