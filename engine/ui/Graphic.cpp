/*
 * Gives graphics their colour, tint fades and basic hit test. A fade is a routine that rewrites
 * the tint each frame, and drawnColor() combines that tint with the graphic's colour and its
 * canvas groups when asked. Enabling, disabling and size changes all mark the layout for rebuild
 * through layoutChanged().
 */
#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The running fade is not copied: the copy keeps the tint reached so far.
Graphic::Graphic(const Graphic& other)
    : Component(other), m_Color(other.m_Color), m_Tint(other.m_Tint), m_RaycastTarget(other.m_RaycastTarget) {}

void Graphic::onCreate() {
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

// Graphics give sizes to the layout (a label, an image): their coming and going changes them.
void Graphic::onEnable() { layoutChanged(); }

// A fade stops with its host; the tint stays where the fade left it.
void Graphic::onDisable() {
    m_Fade.reset();
    layoutChanged();
}

void Graphic::layoutChanged() {
    if (hasSceneObject()) LayoutRebuilder::markForRebuild(sceneObject());
}

RectTransform& Graphic::rectTransform() const { return *getComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return Canvas::rootOf(sceneObject()); }

void Graphic::crossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRgb) {
    // Stopped even when no channel is chosen. The new fade starts from the tint the old one
    // reached, so there is no jump.
    m_Fade.stop();
    if (!useRgb && !useAlpha) return;
    Color to = m_Tint;
    if (useRgb) to = {target.r, target.g, target.b, to.a};
    if (useAlpha) to.a = target.a;
    // Written as a negation so that a duration that is not a number is instant too.
    if (!(duration > 0) || !isActiveAndEnabled()) {
        m_Tint = to;
        return;
    }
    m_Fade = startRoutine(fadeTint(m_Tint, to, duration, ignoreTimeScale));
}

void Graphic::crossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    crossFadeColor({1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

Routine Graphic::fadeTint(Color from, Color to, float duration, bool ignoreTimeScale) {
    float elapsed = 0;
    while (elapsed < duration) {
        // Waits before adding time, so the tint first changes on the next frame.
        co_await nextFrame();
        elapsed += ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
        m_Tint = Color::lerp(from, to, elapsed / duration);
    }
}

Color Graphic::drawnColor() const {
    Color c = m_Color * m_Tint;
    c.a *= CanvasGroup::effectiveAlpha(sceneObject());
    return c;
}

Rect Graphic::screenRect() const { return rectGeometry(rectTransform()).screenBounds(); }

// Being inside the rectangle is not enough: a mask or canvas group above can still refuse the
// point.
bool Graphic::raycast(Vector2 screenPoint) const {
    if (!rectGeometry(rectTransform()).containsScreenPoint(screenPoint)) return false;
    return RectMask::visibleAt(sceneObject(), screenPoint) && CanvasGroup::allowsRaycasts(sceneObject());
}

}  // namespace engine
