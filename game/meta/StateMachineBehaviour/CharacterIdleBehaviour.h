#pragma once

#include "game/meta/StateMachineBehaviour/CharacterBehaviourBase.h"

// The idle state of humanoid models; it leaves the model alone.
class CharacterIdleBehaviour : public CharacterBehaviourBase {
public:
    void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo&, int) override {}
    std::unique_ptr<engine::StateScript> clone() const override { return std::make_unique<CharacterIdleBehaviour>(*this); }
};
