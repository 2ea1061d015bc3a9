#pragma once

#include "engine/core/Component.h"
#include "game/core/PlayerPrefsProperties.h"

#include <array>

// The booster choice before a game: which of SpeedUp, LongerTurbo and Invicible the next game
// uses. The invincibility choice goes to the ball at once; the HUD applies the rest at the start.
class BoosterShop : public engine::Component {
public:
    void SetBoosterState(BoosterType type, bool selected);

    std::array<bool, 3> boosterState{false, false, false};
};

// The HUD's booster icons.
class BoosterIconController : public engine::Component {
public:
    // Shows the type's icon; the invincibility icon also starts its pulse.
    void ActiveBooster(BoosterType type);

    engine::Handle<engine::SceneObject> SpeedUp;
    engine::Handle<engine::SceneObject> turbo;
    engine::Handle<engine::SceneObject> invincible;
};
