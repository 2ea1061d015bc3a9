/*
 * Measures the screen's aspect and turns it into the scaler's match, against a target aspect taken
 * from the reference resolution. Creation only prepares the scaler and the target; the match is
 * set by a call to RefreshMatch or SetMatchByAspectRatio, or by the update while change detection
 * is on.
 */
#include "game/widgets/DynamicMatchScaler.h"

#include "engine/device/Device.h"

#include <algorithm>
#include <cmath>

namespace {

engine::Vector2 ScreenSize() {
    engine::ScreenInfo screen = engine::Device::screen();
    return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

// Height over width for a portrait layout, width over height for a landscape one; 0 for a size
// that has no shape.
float Aspect(engine::Vector2 size, DynamicMatchScaler::ScreenDisplayType type) {
    const bool vertical = type == DynamicMatchScaler::ScreenDisplayType::vertical;
    const float across = vertical ? size.x : size.y;
    const float along = vertical ? size.y : size.x;
    return across > 0 ? along / across : 0.0f;
}

}  // namespace

void DynamicMatchScaler::onCreate() { Init(); }

void DynamicMatchScaler::Init() {
    if (!_scaler) _scaler = getComponent<engine::CanvasScaler>();
    targetAspectRatio = Aspect(referenceResolution, type);
}

void DynamicMatchScaler::RefreshMatch() { SetMatchByAspectRatio(Aspect(ScreenSize(), type)); }

void DynamicMatchScaler::SetMatchByAspectRatio(float currentAspect) {
    if (!isInited) Init();
    float match = 0;
    // With the 1080 by 1920 reference the target is about 1.78. A 1200 by 1600 screen has 1.33, so
    // with a minimum of 1 the match is 0.44 / 0.78, about 0.57. The blend is reached only with the
    // aspect strictly between minimum and target, so its divisor is above 0.
    if (currentAspect >= targetAspectRatio)
        match = 0;
    else if (currentAspect <= minAspectRatio)
        match = 1;
    else
        match = std::clamp((targetAspectRatio - currentAspect) / (targetAspectRatio - minAspectRatio), 0.0f, 1.0f);
    if (engine::CanvasScaler* scaler = _scaler.get()) scaler->setMatchWidthOrHeight(match);
}

void DynamicMatchScaler::onUpdate() {
    if (!activeResolutionChangeDetect) return;
    const engine::Vector2 size = ScreenSize();
    // The stored size starts at 0 by 0, so the first update with detection on sets the match for a
    // real screen.
    if (size.x == _lastResolution.x && size.y == _lastResolution.y) return;
    _lastResolution = size;
    RefreshMatch();
}
