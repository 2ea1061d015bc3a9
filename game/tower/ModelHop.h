#pragma once

#include "engine/anim/AnimatorController.h"

// A state's motion of a skin model: one hop of the model (SkinModelInfo::ModelTransform, under
// the animated root) over each pass of the state, up to `height` above its place at mid-pass and
// back on the ground when the pass ends and when the state is left. A looping state hops once a
// pass; a state that plays once hops once.
class ModelHop : public engine::StateScriptOf<ModelHop> {
public:
    // How high a ball's model bounces on its ring while released, whatever its skin.
    static constexpr float BOUNCE_HEIGHT = 0.1f;

    ModelHop(float height, bool loop) : m_Height(height), m_Loop(loop) {}
    void onStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void onStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;

private:
    void Lift(engine::Animator& animator, float t) const;
    float m_Height;
    bool m_Loop;
};
