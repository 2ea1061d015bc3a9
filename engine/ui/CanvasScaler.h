#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Sits beside a canvas and gives it its scale factor from the screen size. In the screen-size
// mode the canvas is laid out in reference units: a screen of the reference size has factor 1;
// otherwise the factor blends the width ratio and the height ratio by `matchWidthOrHeight`
// (0 follows the width, 1 the height), blended in log space so that halving and doubling weigh
// the same.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode scaleMode() const { return m_Mode; }
    void setScaleMode(ScaleMode mode);
    Vector2 referenceResolution() const { return m_Reference; }
    void setReferenceResolution(Vector2 reference);
    float matchWidthOrHeight() const { return m_Match; }
    // Clamped to 0..1; a value that is not a number keeps the old one.
    void setMatchWidthOrHeight(float match);
    // The factor of the constant-pixel mode.
    float scaleFactor() const { return m_ScaleFactor; }
    void setScaleFactor(float factor);

    // The factor for a screen of that size; 1 (and a log line) for a size or reference that is
    // not positive.
    float scaleFactorFor(Vector2 screenSize) const;
    // The same without the log line: false (and factor 1) where that one is written.
    bool soundFactorFor(Vector2 screenSize, float& factor) const;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    ScaleMode m_Mode = ScaleMode::ScaleWithScreenSize;
    Vector2 m_Reference{1080, 1920};
    float m_Match = 0;
    float m_ScaleFactor = 1;
};

}  // namespace engine
