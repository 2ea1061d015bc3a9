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
    void setPadding(Padding padding) { m_Padding = padding; }
    float spacing() const { return m_Spacing; }
    void setSpacing(float spacing) { m_Spacing = spacing; }
    TextAnchor childAlignment() const { return m_Alignment; }
    void setChildAlignment(TextAnchor alignment) { m_Alignment = alignment; }
    void setChildControlSize(bool width, bool height) { m_Control[0] = width, m_Control[1] = height; }
    void setChildForceExpand(bool width, bool height) { m_Expand[0] = width, m_Expand[1] = height; }

    // The children's sizes along an axis (0 horizontal, 1 vertical), with padding and spacing.
    float minSize(int axis) const;
    float preferredSize(int axis) const;

    // Sizes and places the children inside the group's current rectangle along one axis.
    void arrange(int axis);

protected:
    explicit LayoutGroup(bool vertical) : m_Vertical(vertical) {}
    void onCreate() override;

private:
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
    void setHorizontalFit(Fit fit) { m_Fit[0] = fit; }
    void setVerticalFit(Fit fit) { m_Fit[1] = fit; }

    void fit(int axis);

protected:
    void onCreate() override;

private:
    Fit m_Fit[2] = {Fit::Unconstrained, Fit::Unconstrained};
};

// The layout pass: fitters and groups from the root down. The frame runs it for every canvas
// before it draws; Canvas::forceUpdateCanvases runs it at once.
class LayoutRebuilder {
public:
    static void rebuild(SceneObject& root);
};

// The child objects a group lays out, in sibling order.
bool takesPartInLayout(const SceneObject& child);

}  // namespace engine
