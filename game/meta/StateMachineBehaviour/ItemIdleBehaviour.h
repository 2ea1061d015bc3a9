#pragma once

#include "game/meta/StateMachineBehaviour/CharacterBehaviourBase.h"

#include <string>
#include <vector>

// On an item model's idle state: every one to three seconds the model cross-fades into a jump
// drawn from idleNames. The first update already starts one.
class ItemIdleBehaviour : public CharacterBehaviourBase {
public:
    static constexpr float randomMinTime = 1.0f;
    static constexpr float randomMaxTime = 3.0f;

    void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int layerIndex) override;
    std::unique_ptr<engine::StateScript> clone() const override { return std::make_unique<ItemIdleBehaviour>(*this); }

    // Seconds left until the next jump.
    float timer = 0;
    std::vector<std::string> idleNames{"Jump2", "Jump3", "Jump4", "Jump5"};
};
