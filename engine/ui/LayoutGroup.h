#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class SceneObject;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Places its active children one after another along an axis (left to right, or top to bottom),
// with padding and spacing. When it controls a child's size the child gets its preferred size
// (plus a share of the space left when it is flexible or expansion is forced); otherwise the
// child keeps its own size and is only moved. Children with a layout element that ignores layout
// are left alone.
class LayoutGroup : public Component {
public:
    Padding padding() const { return m_Padding; }
    void setPadding(Padding padding) {
        m_Padding = padding;
        layoutChanged();
    }
    float spacing() const { return m_Spacing; }
    void setSpacing(float spacing) {
        m_Spacing = spacing;
        layoutChanged();
    }
    TextAnchor childAlignment() const { return m_Alignment; }
    void setChildAlignment(TextAnchor alignment) {
        m_Alignment = alignment;
        layoutChanged();
    }
    void setChildControlSize(bool width, bool height) {
        m_Control[0] = width, m_Control[1] = height;
        layoutChanged();
    }
    void setChildForceExpand(bool width, bool height) {
        m_Expand[0] = width, m_Expand[1] = height;
        layoutChanged();
    }

    // The children's sizes along an axis (0 horizontal, 1 vertical), with padding and spacing.
    float minSize(int axis) const;
    float preferredSize(int axis) const;

    // Sizes and places the children inside the group's current rectangle along one axis.
    void arrange(int axis);

protected:
    explicit LayoutGroup(bool vertical) : m_Vertical(vertical) {}
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    void layoutChanged();
    float childSize(const SceneObject& child, int axis, bool preferred) const;
    float total(int axis, bool preferred) const;

    bool m_Vertical;
    Padding m_Padding;
    float m_Spacing = 0;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    bool m_Control[2] = {true, true};
    bool m_Expand[2] = {true, true};
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(false) {}
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(true) {}
};

// Sizes its own rectangle to what its content asks: the preferred or minimum size along each
// fitted axis (a list that grows with its rows, a label that grows with its text).
class ContentSizeFitter : public Component {
public:
    enum class Fit { Unconstrained, MinSize, PreferredSize };

    Fit horizontalFit() const { return m_Fit[0]; }
    Fit verticalFit() const { return m_Fit[1]; }
    void setHorizontalFit(Fit fit) {
        m_Fit[0] = fit;
        layoutChanged();
    }
    void setVerticalFit(Fit fit) {
        m_Fit[1] = fit;
        layoutChanged();
    }

    void fit(int axis);

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    void layoutChanged();
    Fit m_Fit[2] = {Fit::Unconstrained, Fit::Unconstrained};
};

// The layout pass: fitters and groups from a root down. It runs only where something changed:
// a rectangle transform changing shape, coming or going, or moving to another parent; a label's
// text or font; an image's sprite; a group's, fitter's or layout element's settings. Each marks
// the top of the chain of groups above it (or itself, when it holds a group or a fitter), and the
// frame arranges what was marked once, after the late-update callbacks (FramePoint::Layout), or
// at once through Canvas::forceUpdateCanvases. A steady frame arranges nothing.
class LayoutRebuilder {
public:
    // Arranges the fitters and groups at and below `root` now: widths first, then heights.
    static void rebuild(SceneObject& root);
    // Tells the layout that the sizes the object gives, or its rectangle, changed. The widgets do
    // it themselves; a component of one's own that gives sizes (a LayoutSource) calls it.
    static void markForRebuild(SceneObject& object);

private:
    friend class Canvas;
    // Arranges what was marked since the last pass.
    static void rebuildMarked();
};

// The child objects a group lays out, in sibling order.
bool takesPartInLayout(const SceneObject& child);

}  // namespace engine
