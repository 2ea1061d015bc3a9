#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/CanvasScaler.h"

// Sets the canvas scaler's width-or-height match from the screen's shape: a tall phone keeps
// matching the width, a screen as square as `minAspectRatio` (or squarer) matches the height,
// and the shapes in between blend linearly.
class DynamicMatchScaler : public engine::Component {
public:
    enum class ScreenDisplayType : int { vertical = 0, horizontal = 1 };

    void Init();
    void SetMatchByAspectRatio(float currentAspect);
    void RefreshMatch();
    void OnResolutionChanged() { RefreshMatch(); }

    engine::Vector2 referenceResolution{1080, 1920};
    float minAspectRatio = 1;
    ScreenDisplayType type = ScreenDisplayType::vertical;
    bool activeResolutionChangeDetect = false;
    float targetAspectRatio = 0;
    engine::Handle<engine::CanvasScaler> _scaler;
    // Never set: every SetMatchByAspectRatio takes the scaler and the target again.
    bool isInited = false;
    engine::Vector2 _lastResolution{0, 0};

protected:
    void onCreate() override;
    void onUpdate() override;
};
