#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// The placement of a UI object inside its parent's rectangle. It sits on the object beside the
// plain transform, which still carries the hierarchy; a UI backend reads this one to lay out.
//
// The stored values are the anchors, the pivot, the anchored position (pivot relative to the
// anchors' reference point) and the size delta (size beyond the anchors' span). The two offsets
// (lower-left and upper-right corner relative to their anchors) follow from those, so setting an
// offset moves that corner alone: the opposite corner stays where it was.
class RectTransform : public Component {
public:
    Vector2 anchoredPosition() const { return m_AnchoredPosition; }
    void setAnchoredPosition(Vector2 position) { m_AnchoredPosition = position; }
    Vector2 sizeDelta() const { return m_SizeDelta; }
    void setSizeDelta(Vector2 size) { m_SizeDelta = size; }
    Vector2 anchorMin() const { return m_AnchorMin; }
    void setAnchorMin(Vector2 anchor) { m_AnchorMin = anchor; }
    Vector2 anchorMax() const { return m_AnchorMax; }
    void setAnchorMax(Vector2 anchor) { m_AnchorMax = anchor; }
    Vector2 pivot() const { return m_Pivot; }
    void setPivot(Vector2 pivot) { m_Pivot = pivot; }

    // Lower-left corner relative to the lower-left anchor.
    Vector2 offsetMin() const;
    void setOffsetMin(Vector2 offset);
    // Upper-right corner relative to the upper-right anchor.
    Vector2 offsetMax() const;
    void setOffsetMax(Vector2 offset);

    // Width and height inside a parent rectangle of that size.
    Vector2 sizeIn(Vector2 parentSize) const;

private:
    Vector2 m_AnchoredPosition;
    Vector2 m_SizeDelta{100, 100};
    Vector2 m_AnchorMin{0.5f, 0.5f};
    Vector2 m_AnchorMax{0.5f, 0.5f};
    Vector2 m_Pivot{0.5f, 0.5f};
};

}  // namespace engine
