#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class RectTransform;

// Base of everything a canvas draws (images, text). It has a colour of its own and, on top, a
// tint that widget states animate (a button's pressed colour): what is drawn is colour × tint,
// with the alpha of the canvas groups above multiplied in. A graphic that is a raycast target
// catches the pointer inside its rectangle, whatever its alpha (a clear full-screen image is a
// press zone or a blocker).
class Graphic : public Component {
public:
    Graphic() = default;
    Graphic(const Graphic& other);

    Color color() const { return m_Color; }
    void setColor(Color color) { m_Color = color; }
    bool raycastTarget() const { return m_RaycastTarget; }
    void setRaycastTarget(bool target) { m_RaycastTarget = target; }

    RectTransform& rectTransform() const;
    // The root canvas above (none outside an enabled canvas: such a graphic is neither drawn nor
    // hit).
    Canvas* canvas() const;

    Color tint() const { return m_Tint; }
    // Moves the tint to `target` over `duration` seconds of scaled time, or of real time when
    // `ignoreTimeScale` (a button still fades under a paused game); `useAlpha` / `useRgb` say
    // which channels move, the others keep their value. Instant for a duration of 0 or less or
    // while the graphic is not active. A new fade replaces a running one.
    void crossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRgb = true);
    void crossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    bool fading() const { return m_Fade.running(); }

    // Colour × tint, alpha × the canvas groups' alpha: what the backend draws.
    Color drawnColor() const;
    // Where it lies on screen (bounding box of its corners).
    Rect screenRect() const;
    // Whether a pointer at that screen point hits it; subclasses may narrow the shape.
    virtual bool raycast(Vector2 screenPoint) const;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    // The sizes it gives its layout changed (a label's text, an image's sprite).
    void layoutChanged();

private:
    Routine fadeTint(Color from, Color to, float duration, bool ignoreTimeScale);

    Color m_Color{1, 1, 1, 1};
    Color m_Tint{1, 1, 1, 1};
    bool m_RaycastTarget = true;
    RoutineHandle m_Fade;
};

}  // namespace engine
