#pragma once

#include "engine/core/Component.h"

// Sits on a skin model and turns its landing animation event ("OnHitGround") into the game's
// OnModelHitGround.
class SkinAnimationEventSender : public engine::Component {
public:
    static constexpr const char* HIT_GROUND_EVENT = "OnHitGround";
    void OnHitGround();
};
