#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"

#include <memory>

// Base of the state scripts on skin models' animator states: the engine's calls reach the three
// operations below, which do nothing until a script overrides them.
class CharacterBehaviourBase : public engine::StateScript {
public:
    virtual void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int layerIndex);
    virtual void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int layerIndex);
    virtual void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int layerIndex);

    void onStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) final {
        OnStateEnter(animator, state, layer);
    }
    void onStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) final {
        OnStateUpdate(animator, state, layer);
    }
    void onStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) final {
        OnStateExit(animator, state, layer);
    }
    std::unique_ptr<engine::StateScript> clone() const override { return std::make_unique<CharacterBehaviourBase>(*this); }
};
