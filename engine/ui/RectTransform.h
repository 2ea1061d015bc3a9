#pragma once

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/event/Signal.h"
#include "engine/ui/Rect.h"

namespace engine {

struct RectGeometry;

// The placement of a UI object inside its parent's rectangle. It sits on the object beside the
// plain transform, which still carries the hierarchy, rotation and scale, and it drives that
// transform's local position: the anchored position is where the pivot sits relative to the
// anchors' reference point in the parent's rectangle, and the local position is that point. Moving
// the transform directly moves the anchored position with it; a parent's rectangle changing size
// moves the children placed in it, keeping their anchored positions.
//
// The stored values are the anchors, the pivot, the anchored position and the size delta (size
// beyond the anchors' span). The two offsets (lower-left and upper-right corner relative to their
// anchors) follow from those, so setting an offset moves that corner alone: the opposite corner
// stays where it was. The parent's rectangle is its rectangle transform's, or the screen for an
// object without one (a root canvas).
class RectTransform : public Component {
public:
    RectTransform() = default;
    // The listeners stay with the original.
    RectTransform(const RectTransform& other);

    Vector2 anchoredPosition() const;
    void setAnchoredPosition(Vector2 position);
    Vector2 sizeDelta() const { return m_SizeDelta; }
    void setSizeDelta(Vector2 size);
    Vector2 anchorMin() const { return m_AnchorMin; }
    void setAnchorMin(Vector2 anchor);
    Vector2 anchorMax() const { return m_AnchorMax; }
    void setAnchorMax(Vector2 anchor);
    Vector2 pivot() const { return m_Pivot; }
    void setPivot(Vector2 pivot);

    // Lower-left corner relative to the lower-left anchor.
    Vector2 offsetMin() const;
    void setOffsetMin(Vector2 offset);
    // Upper-right corner relative to the upper-right anchor.
    Vector2 offsetMax() const;
    void setOffsetMax(Vector2 offset);

    // Width and height inside a parent rectangle of that size.
    Vector2 sizeIn(Vector2 parentSize) const;
    // Its rectangle in its own space, relative to its pivot (the pivot is the origin).
    Rect rect() const;
    // The rectangle it is placed in: the parent's rect(), or the screen.
    Rect parentRect() const;
    // Corners of rect(): lower-left, upper-left, upper-right, lower-right; in its own space, or
    // through the transform (parents, rotation and scale) in world space.
    std::array<Vector3, 4> localCorners() const;
    std::array<Vector3, 4> worldCorners() const;

    // After its rectangle or its placement changed through it: one of its setters, or a parent's
    // rectangle changing shape (which moves, and may resize, what is placed in it).
    Sink<> changed() { return m_Changed; }

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Canvas;
    friend RectGeometry rectGeometry(const RectTransform& rect);
    // rectGeometry's last answer and what it was worked out from.
    struct KeptGeometry {
        Rect local;
        Matrix4x4 toScreen;
        uint64_t placedAt = 0;
        Vector2 screen;
        uint64_t setup = 0;
        bool valid = false;
    };

    // The pivot's point in the parent's rectangle when the anchored position is zero.
    Vector2 reference() const;
    // Takes a position the transform was given directly as the new anchored position.
    void syncFromTransform() const;
    // Writes the local position the anchored position asks for.
    void place();
    // Runs a change of the rectangle: what is placed in it keeps its anchored position.
    template <class F>
    void reshape(F&& change);
    void collectDependents(std::vector<RectTransform*>& out) const;
    bool stretches() const { return m_AnchorMin.x != m_AnchorMax.x || m_AnchorMin.y != m_AnchorMax.y; }

    mutable Vector2 m_AnchoredPosition;
    Vector2 m_SizeDelta{100, 100};
    Vector2 m_AnchorMin{0.5f, 0.5f};
    Vector2 m_AnchorMax{0.5f, 0.5f};
    Vector2 m_Pivot{0.5f, 0.5f};
    // The local position last written, to tell a direct move of the transform; unset until the
    // first placement.
    mutable Vector2 m_Placed;
    mutable bool m_HasPlaced = false;
    // Moves at every placement and every anchored position taken from the transform: what was
    // read from its values is current while it stays.
    mutable uint64_t m_Version = 0;
    Signal<> m_Changed;
    mutable KeptGeometry m_Kept;
};

}  // namespace engine
