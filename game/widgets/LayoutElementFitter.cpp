/*
 * Two fitters that run once at start. The first divides the screen's pixels by the canvas scale to
 * get preferred sizes, and can be called again after the screen changes; the second clears a
 * height. References already set are kept, and the lookup fills only the empty ones.
 */
#include "game/widgets/LayoutElementFitter.h"

#include "engine/device/Device.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/LsDebug.h"

void LayoutElementFitter::onStart() {
    if (!canvasScaler) canvasScaler = getComponentInParent<engine::CanvasScaler>();
    if (!layoutElement) layoutElement = getComponent<engine::LayoutElement>();
    FitToCanvasIgnoreScaler();
}

void LayoutElementFitter::FitToCanvasIgnoreScaler() {
    engine::CanvasScaler* scaler = canvasScaler.get();
    engine::LayoutElement* element = layoutElement.get();
    if (!scaler || !element) return;
    const engine::ScreenInfo screen = engine::Device::screen();
    const engine::Vector2 reference = scaler->referenceResolution();
    const float width = static_cast<float>(screen.width);
    const float height = static_cast<float>(screen.height);
    const float m = scaler->matchWidthOrHeight();
    // For a 1080 by 1920 reference on a 1080 by 2400 screen with match 0.5, the ratios 1.25 and 1
    // blend to 1.125, and the preferred width becomes 960. A reference without a size gives 0,
    // which the check below turns away.
    const float scale = reference.x > 0 && reference.y > 0 ? height / reference.y * m + width / reference.x * (1 - m) : 0.0f;
    // Written as a negation so that a scale that is not a number is refused too.
    if (!(scale > 0)) {
        Larkspan::LsDebug::LogWarning("UI", "LayoutElementFitter: no scale for the screen " + std::to_string(screen.width) + "x" +
                             std::to_string(screen.height) + ", left as it is");
        return;
    }
    if (fitWidth) element->setPreferredWidth(width / scale);
    if (fitHeight) element->setPreferredHeight(height / scale);
}

void RectTransformFitter::onStart() {
    if (!rectTransform) rectTransform = getComponent<engine::RectTransform>();
    if (engine::RectTransform* rect = rectTransform.get()) rect->setSizeDelta({rect->sizeDelta().x, 0});
}
