#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/CanvasGroup.h"

// A pulse on game time: the scale swings between the two ends of `_scaleRange` times the scale it
// started with, the canvas group's alpha between the ends of `_alphaRange`, each on its own period.
class ObjectAnimation : public engine::Component {
public:
    bool _enableScaleAnim = false;
    engine::Vector2 _scaleRange{1.1f, 0.9f};
    float _scaleAnimTime = 2;
    bool _enableAlphaAnim = false;
    engine::Handle<engine::CanvasGroup> _canvasGroup;
    engine::Vector2 _alphaRange{1, 0};
    float _alphaAnimTime = 2;
    engine::Vector3 _initialScale = engine::Vector3::one();

protected:
    void onStart() override;
    void onUpdate() override;
};
