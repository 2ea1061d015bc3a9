#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"

namespace engine {

void CanvasScaler::setMatchWidthOrHeight(float match) {
    if (std::isnan(match)) return;
    m_Match = std::clamp(match, 0.0f, 1.0f);
}

void CanvasScaler::setScaleFactor(float factor) {
    if (!(factor > 0) || !std::isfinite(factor)) {
        Log::warning("Canvas scale factor must be positive; keeping " + std::to_string(m_ScaleFactor), this);
        return;
    }
    m_ScaleFactor = factor;
}

float CanvasScaler::scaleFactorFor(Vector2 screen) const {
    if (m_Mode == ScaleMode::ConstantPixelSize) return m_ScaleFactor;
    if (!(screen.x > 0) || !(screen.y > 0) || !(m_Reference.x > 0) || !(m_Reference.y > 0)) {
        Log::warning("Canvas scaler needs a positive screen and reference size; using factor 1", this);
        return 1;
    }
    float logWidth = std::log2(screen.x / m_Reference.x);
    float logHeight = std::log2(screen.y / m_Reference.y);
    return std::exp2(logWidth + (logHeight - logWidth) * m_Match);
}

}  // namespace engine
