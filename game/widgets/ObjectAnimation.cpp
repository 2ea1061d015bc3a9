/*
 * Computes scale and alpha from the game clock on each update instead of adding up steps, so
 * objects with the same period pulse together whenever they started.
 */
#include "game/widgets/ObjectAnimation.h"

#include "engine/loop/Time.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// 0.5 at time 0, rising to 1 a quarter period later.
float Phase(double time, float period) {
    // With a period of 2 the phase is 0.5 at time 0, 1 at 0.5, 0.5 at 1 and 0 at 1.5.
    const double p = (std::sin(time * 2.0 * std::numbers::pi / period) + 1.0) / 2.0;
    return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

}  // namespace

void ObjectAnimation::onStart() { _initialScale = transform().localScale(); }

void ObjectAnimation::onUpdate() {
    const double t = engine::Time::time();
    if (_enableScaleAnim && _scaleAnimTime > 0) {
        const float p = Phase(t, _scaleAnimTime);
        // Phase 1 gives x and phase 0 gives y: the default range swings between 1.1 and 0.9.
        const float factor = _scaleRange.y + (_scaleRange.x - _scaleRange.y) * p;
        transform().setLocalScale(_initialScale * factor);
    }
    if (_enableAlphaAnim && _alphaAnimTime > 0) {
        if (engine::CanvasGroup* group = _canvasGroup.get()) {
            const float q = Phase(t, _alphaAnimTime);
            group->setAlpha(_alphaRange.y + (_alphaRange.x - _alphaRange.y) * q);
        }
    }
}
