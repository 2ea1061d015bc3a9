/*
 * Works out how many screen pixels one canvas unit takes, from a fixed factor or from the screen's
 * size against a reference size. Each accepted setting moves the canvas setup count, which makes a
 * canvas drop its kept fit and ask for the factor again.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"

namespace engine {

void CanvasScaler::onEnable() { detail::noteCanvasSetupChange(); }
void CanvasScaler::onDisable() { detail::noteCanvasSetupChange(); }
void CanvasScaler::onDestroy() { detail::noteCanvasSetupChange(); }

void CanvasScaler::setScaleMode(ScaleMode mode) {
    m_Mode = mode;
    detail::noteCanvasSetupChange();
}

void CanvasScaler::setReferenceResolution(Vector2 reference) {
    m_Reference = reference;
    detail::noteCanvasSetupChange();
}

void CanvasScaler::setMatchWidthOrHeight(float match) {
    // The clamp would let not a number through.
    if (std::isnan(match)) return;
    m_Match = std::clamp(match, 0.0f, 1.0f);
    detail::noteCanvasSetupChange();
}

void CanvasScaler::setScaleFactor(float factor) {
    if (!(factor > 0) || !std::isfinite(factor)) {
        Log::warning("Canvas scale factor must be positive; keeping " + std::to_string(m_ScaleFactor), this);
        return;
    }
    m_ScaleFactor = factor;
    detail::noteCanvasSetupChange();
}

bool CanvasScaler::soundFactorFor(Vector2 screen, float& factor) const {
    factor = 1;
    if (m_Mode == ScaleMode::ConstantPixelSize) {
        factor = m_ScaleFactor;
        return true;
    }
    // The logarithms need positive ratios; the negated tests also catch not a number, and `factor`
    // stays 1.
    if (!(screen.x > 0) || !(screen.y > 0) || !(m_Reference.x > 0) || !(m_Reference.y > 0)) return false;
    float logWidth = std::log2(screen.x / m_Reference.x);
    float logHeight = std::log2(screen.y / m_Reference.y);
    // Blended as logarithms, so doubling and halving weigh alike: reference 100x100, screen
    // 200x800 and match 0.5 give logs 1 and 3, blend 2, factor 4.
    factor = std::exp2(logWidth + (logHeight - logWidth) * m_Match);
    return true;
}

float CanvasScaler::scaleFactorFor(Vector2 screen) const {
    float factor;
    if (!soundFactorFor(screen, factor))
        Log::warning("Canvas scaler needs a positive screen and reference size; using factor 1", this);
    return factor;
}

}  // namespace engine
