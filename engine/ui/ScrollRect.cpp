/*
 * Moves a content rectangle behind a viewport by drag, by wheel and by its own velocity. Each
 * works out a shift in viewport units, which outOfBounds corrects as the movement type asks, and
 * hands it to moveContent. During a drag, onLateUpdate turns the movement between frames into a
 * velocity; after release it spends that velocity or pulls the content back to its edge. It also
 * compares the position with the last one seen, so listeners hear of a move at most once per late
 * update, whatever caused it.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The velocity, a drag in progress and the listeners are not carried over.
ScrollRect::ScrollRect(const ScrollRect& o)
    : Component(o),
      m_Content(o.m_Content),
      m_Viewport(o.m_Viewport),
      m_Horizontal(o.m_Horizontal),
      m_Vertical(o.m_Vertical),
      m_Movement(o.m_Movement),
      m_Inertia(o.m_Inertia),
      m_Deceleration(o.m_Deceleration),
      m_Elasticity(o.m_Elasticity),
      m_ScrollSensitivity(o.m_ScrollSensitivity) {}

void ScrollRect::onCreate() {
    // viewport() falls back to this rectangle, and its callers use the result unchecked.
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

// The position at the next late update becomes the new starting point, so a move made while
// disabled is not announced.
void ScrollRect::onEnable() { m_HasPrevious = false; }

void ScrollRect::setDecelerationRate(float rate) {
    // The rate is the share of the velocity left after one second; above 1 the content would speed
    // up.
    if (rate >= 0 && rate <= 1) m_Deceleration = rate;
}

void ScrollRect::setElasticity(float seconds) {
    // Zero is refused because onLateUpdate divides by it.
    if (seconds > 0 && std::isfinite(seconds)) m_Elasticity = seconds;
}

void ScrollRect::setScrollSensitivity(float units) {
    if (units >= 0 && std::isfinite(units)) m_ScrollSensitivity = units;
}

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = m_Viewport.get()) return v;
    return getComponent<RectTransform>();
}

Rect ScrollRect::viewBounds() const { return localRect(*viewport()); }

Rect ScrollRect::contentBounds() const {
    RectTransform* content = m_Content.get();
    // Content that is absent or cannot be mapped counts as filling the view exactly, which leaves
    // nothing to scroll.
    if (!content) return viewBounds();
    RectGeometry view = rectGeometry(*viewport());
    RectGeometry g = rectGeometry(*content);
    Vector2 a, b;
    if (!view.toLocal(g.screenPoint(g.local.min()), a) || !view.toLocal(g.screenPoint(g.local.max()), b)) return viewBounds();
    // A mirrored or turned content can swap its corners, so the lower and upper values are sorted
    // out again.
    return Rect::fromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
}

Vector2 ScrollRect::normalizedPosition() const {
    Rect c = contentBounds(), v = viewBounds();
    auto axis = [](float cMin, float cSize, float vMin, float vSize) {
        // Content that fits has no scroll range to divide by, so the answer is one end or the
        // other.
        if (cSize <= vSize) return vMin > cMin ? 1.0f : 0.0f;
        // 0 is the left or bottom end, 1 the right or top. A view from 0 to 100 over content from
        // -200 to 100 gives 200 / 200 = 1, the top.
        return (vMin - cMin) / (cSize - vSize);
    };
    return {axis(c.x, c.width, v.x, v.width), axis(c.y, c.height, v.y, v.height)};
}

void ScrollRect::moveContent(Vector2 delta) {
    RectTransform* content = m_Content.get();
    if (!content) return;
    // The content is a child of the viewport, so viewport units are its parent's units.
    content->setAnchoredPosition(content->anchoredPosition() + delta);
}

void ScrollRect::setNormalizedPosition(Vector2 position) {
    if (std::isnan(position.x) || std::isnan(position.y)) return;
    Rect c = contentBounds(), v = viewBounds();
    // The inverse of normalizedPosition: with the same numbers, position 1 puts the content's
    // lower edge at 0 - 1 * 200 = -200.
    Vector2 wantMin{v.x - position.x * (c.width - v.width), v.y - position.y * (c.height - v.height)};
    Vector2 delta = wantMin - c.min();
    if (c.width <= v.width) delta.x = 0;
    if (c.height <= v.height) delta.y = 0;
    moveContent(delta);
    // Left in place, the old velocity would carry the content away from the position just set.
    m_Velocity = {};
}

void ScrollRect::setHorizontalNormalizedPosition(float x) { setNormalizedPosition({x, normalizedPosition().y}); }
void ScrollRect::setVerticalNormalizedPosition(float y) { setNormalizedPosition({normalizedPosition().x, y}); }

// Gives the correction to add to a shift so that no gap opens at an edge. With the view at 0 to
// 100 and content at -200 to 100, a shift of -30 brings the top down to 70 and returns 30.
Vector2 ScrollRect::outOfBounds(Vector2 shift) const {
    Rect c = contentBounds(), v = viewBounds();
    c.x += shift.x;
    c.y += shift.y;
    auto axis = [](float cMin, float cMax, float vMin, float vMax) {
        float cSize = cMax - cMin, vSize = vMax - vMin;
        // A content smaller than the view stays at the view's top or left edge.
        if (cSize <= vSize) return 0.0f;
        if (cMin > vMin) return vMin - cMin;
        if (cMax < vMax) return vMax - cMax;
        return 0.0f;
    };
    Vector2 out{axis(c.x, c.xMax(), v.x, v.xMax()), axis(c.y, c.yMax(), v.y, v.yMax())};
    // Small content: held at its start (left edge, top edge).
    if (c.width <= v.width) out.x = v.x - c.x;
    if (c.height <= v.height) out.y = v.yMax() - c.yMax();
    return out;
}

bool ScrollRect::pointerInView(Vector2 screen, Vector2& local) const { return rectGeometry(*viewport()).toLocal(screen, local); }

void ScrollRect::onBeginDrag(PointerEventData& event) {
    if (!isActiveAndEnabled() || !m_Content) return;
    if (!pointerInView(event.position, m_DragStartPointer)) return;
    m_DragStartContent = m_Content->anchoredPosition();
    m_Velocity = {};
    m_Dragging = true;
}

void ScrollRect::onDrag(PointerEventData& event) {
    if (!m_Dragging || !isActiveAndEnabled() || !m_Content) return;
    Vector2 local;
    if (!pointerInView(event.position, local)) return;
    Vector2 move = local - m_DragStartPointer;
    if (!m_Horizontal) move.x = 0;
    if (!m_Vertical) move.y = 0;
    // Measured from where the drag began, not from the last event. A pointer that went 50 past a
    // clamped end must come back those 50 before the content follows again.
    Vector2 target = m_DragStartContent + move;
    Vector2 shift = target - m_Content->anchoredPosition();
    // Elastic content may be dragged past its edge; onLateUpdate brings it back after release.
    if (m_Movement == MovementType::Clamped) shift += outOfBounds(shift);
    moveContent(shift);
}

void ScrollRect::onEndDrag(PointerEventData&) { m_Dragging = false; }

void ScrollRect::onScroll(PointerEventData& event) {
    if (!isActiveAndEnabled() || !m_Content || m_Dragging) return;
    // The view moves the way the wheel turns, so the content moves the other way.
    Vector2 steps{-event.scrollDelta.x, -event.scrollDelta.y};
    // A list of one axis takes the wheel's larger turn on its axis.
    if (m_Vertical && !m_Horizontal) {
        if (std::fabs(steps.x) > std::fabs(steps.y)) steps.y = steps.x;
        steps.x = 0;
    }
    if (m_Horizontal && !m_Vertical) {
        // Negated so that turning the wheel down shows what lies to the right: a scrollDelta.y of
        // -1 makes steps.y 1 and steps.x -1, which moves the content left.
        if (std::fabs(steps.y) > std::fabs(steps.x)) steps.x = -steps.y;
        steps.y = 0;
    }
    Vector2 shift = steps * m_ScrollSensitivity;
    if (!std::isfinite(shift.x) || !std::isfinite(shift.y)) return;
    // Unlike a drag, the wheel holds elastic content at its edges too.
    if (m_Movement != MovementType::Unrestricted) shift += outOfBounds(shift);
    m_Velocity = {};
    if (shift.x != 0 || shift.y != 0) moveContent(shift);
}

void ScrollRect::onLateUpdate() {
    RectTransform* content = m_Content.get();
    if (!content) return;
    float dt = Time::unscaledDeltaTime();
    if (!m_Dragging && dt > 0) {
        Vector2 out = outOfBounds({});
        Vector2 step;
        for (int axis = 0; axis < 2; ++axis) {
            float& v = axis == 0 ? m_Velocity.x : m_Velocity.y;
            float o = axis == 0 ? out.x : out.y;
            float& s = axis == 0 ? step.x : step.y;
            // With an elasticity of 0.1 s and a frame of 0.02 s, 60% of the overshoot goes in this
            // frame. The cap at 1 keeps a long frame from throwing the content past the edge.
            if (m_Movement == MovementType::Elastic && o != 0) {
                // Pulled back: most of the way within the elasticity time.
                s = o * std::min(1.0f, dt / m_Elasticity * 3);
                v = 0;
            } else if (m_Inertia) {
                // Raising the rate to the frame's time makes the slowdown independent of frame
                // length: a rate of 0.25 leaves half the velocity after half a second.
                v *= std::pow(m_Deceleration, dt);
                // Multiplying alone would let the content creep on for a long time, so it stops
                // below one unit a second.
                if (std::fabs(v) < 1) v = 0;
                s = v * dt;
            } else {
                v = 0;
            }
        }
        if (!m_Horizontal) step.x = 0, m_Velocity.x = 0;
        if (!m_Vertical) step.y = 0, m_Velocity.y = 0;
        if (m_Movement == MovementType::Clamped) {
            // The step is cut to end at the edge, and the velocity that drove it there is dropped.
            Vector2 back = outOfBounds(step);
            if (back.x != 0) m_Velocity.x = 0;
            if (back.y != 0) m_Velocity.y = 0;
            step += back;
        }
        if (step.x != 0 || step.y != 0) moveContent(step);
    }
    Vector2 now = content->anchoredPosition();
    if (m_Dragging && m_Inertia && dt > 0 && m_HasPrevious) {
        Vector2 fresh = (now - m_PreviousPosition) / dt;
        // Blended, so one jerky frame before release does not decide the glide: a frame of 0.02 s
        // moves the velocity 20% of the way to the new one.
        m_Velocity = Vector2::lerp(m_Velocity, fresh, std::min(1.0f, dt * 10));
    }
    if (!m_HasPrevious || now != m_PreviousPosition) {
        bool first = !m_HasPrevious;
        m_PreviousPosition = now;
        m_HasPrevious = true;
        // Sent after the position is stored, so a move made by a listener is noticed at the next
        // late update.
        if (!first) m_OnValueChanged.emit(normalizedPosition());
    }
}

}  // namespace engine
