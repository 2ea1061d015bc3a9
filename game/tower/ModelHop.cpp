#include "game/tower/ModelHop.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "game/meta/SkinModelInfo.h"

#include <algorithm>
#include <cmath>

void ModelHop::onStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int) {
    const float t = state.normalizedTime;
    Lift(animator, m_Loop ? t - std::floor(t) : std::clamp(t, 0.0f, 1.0f));
}

void ModelHop::onStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) { Lift(animator, 1); }

void ModelHop::Lift(engine::Animator& animator, float t) const {
    auto* info = animator.getComponent<SkinModelInfo>();
    if (!info || !info->ModelTransform) return;
    engine::Transform& model = info->ModelTransform->transform();
    engine::Vector3 at = model.localPosition();
    at.y = 4 * m_Height * t * (1 - t);
    model.setLocalPosition(at);
}
