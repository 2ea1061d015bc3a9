#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/event/Signal.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform;

// A viewport over a larger content rectangle that the pointer drags along the allowed axes. The
// normalised position is where the view stands in the content: x 0 at the content's left edge,
// 1 at its right; y 0 at the bottom, 1 at the top. After a drag the content glides on
// (inertia, decelerating on real time) and is held inside the bounds: clamped at once, or
// pulled back when elastic. The wheel moves it too. `onValueChanged()` runs after the updates of every frame in which the
// content moved, with the normalised position.
class ScrollRect : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler, public ScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    ScrollRect() = default;
    ScrollRect(const ScrollRect& other);

    Sink<Vector2> onValueChanged() { return m_OnValueChanged; }

    RectTransform* content() const { return m_Content.get(); }
    void setContent(RectTransform* content) { m_Content = Handle<RectTransform>(content); }
    // The visible area; its own rectangle when none is set.
    RectTransform* viewport() const;
    void setViewport(RectTransform* viewport) { m_Viewport = Handle<RectTransform>(viewport); }
    bool horizontal() const { return m_Horizontal; }
    bool vertical() const { return m_Vertical; }
    void setHorizontal(bool on) { m_Horizontal = on; }
    void setVertical(bool on) { m_Vertical = on; }
    MovementType movementType() const { return m_Movement; }
    void setMovementType(MovementType type) { m_Movement = type; }
    bool inertia() const { return m_Inertia; }
    void setInertia(bool on) { m_Inertia = on; }
    // The share of the speed kept after one second.
    void setDecelerationRate(float rate);
    // Seconds an elastic content takes to come (mostly) back.
    void setElasticity(float seconds);
    // Viewport units the content moves for one step of the wheel (100 unless set).
    float scrollSensitivity() const { return m_ScrollSensitivity; }
    void setScrollSensitivity(float units);

    Vector2 normalizedPosition() const;
    void setNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setHorizontalNormalizedPosition(float x);
    void setVerticalNormalizedPosition(float y);

    // Viewport units per second.
    Vector2 velocity() const { return m_Velocity; }
    void stopMovement() { m_Velocity = {}; }
    bool dragging() const { return m_Dragging; }

    // The content's and the view's rectangles in the viewport's units.
    Rect contentBounds() const;
    Rect viewBounds() const;

    void onBeginDrag(PointerEventData& event) override;
    void onDrag(PointerEventData& event) override;
    void onEndDrag(PointerEventData& event) override;
    // The wheel: away from the user shows what lies above (or, on a list that only scrolls
    // sideways, to the left); held inside the bounds, an elastic content too.
    void onScroll(PointerEventData& event) override;

protected:
    void onCreate() override;
    void onEnable() override;
    void onLateUpdate() override;

private:
    // How far the content lies outside the bounds along each axis (0 when inside).
    Vector2 outOfBounds(Vector2 contentShift) const;
    void moveContent(Vector2 delta);
    bool pointerInView(Vector2 screen, Vector2& local) const;

    Signal<Vector2> m_OnValueChanged;
    Handle<RectTransform> m_Content;
    Handle<RectTransform> m_Viewport;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_Movement = MovementType::Elastic;
    bool m_Inertia = true;
    float m_Deceleration = 0.135f;
    float m_Elasticity = 0.1f;
    float m_ScrollSensitivity = 100;
    bool m_Dragging = false;
    Vector2 m_Velocity;
    Vector2 m_DragStartPointer;
    Vector2 m_DragStartContent;
    Vector2 m_PreviousPosition;
    bool m_HasPrevious = false;
};

}  // namespace engine
