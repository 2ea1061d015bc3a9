#pragma once

#include "engine/core/Component.h"

namespace engine {

class SceneObject;

// What a widget says about its own size to layout groups and fitters (text from its font,
// images from their sprite). -1 means "no opinion".
class LayoutSource {
public:
    virtual float minWidth() const { return 0; }
    virtual float preferredWidth() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return 0; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleHeight() const { return -1; }

protected:
    ~LayoutSource() = default;
};

// Overrides the sizes the object's other components give (any value ≥ 0 wins), or takes the
// object out of its parent's layout group.
class LayoutElement : public Component, public LayoutSource {
public:
    bool ignoreLayout() const { return m_IgnoreLayout; }
    void setIgnoreLayout(bool ignore) { set(m_IgnoreLayout, ignore); }
    void setMinWidth(float v) { set(m_MinWidth, v); }
    void setMinHeight(float v) { set(m_MinHeight, v); }
    void setPreferredWidth(float v) { set(m_PreferredWidth, v); }
    void setPreferredHeight(float v) { set(m_PreferredHeight, v); }
    void setFlexibleWidth(float v) { set(m_FlexibleWidth, v); }
    void setFlexibleHeight(float v) { set(m_FlexibleHeight, v); }

    float minWidth() const override { return m_MinWidth; }
    float preferredWidth() const override { return m_PreferredWidth; }
    float flexibleWidth() const override { return m_FlexibleWidth; }
    float minHeight() const override { return m_MinHeight; }
    float preferredHeight() const override { return m_PreferredHeight; }
    float flexibleHeight() const override { return m_FlexibleHeight; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    template <class T>
    void set(T& field, T value) {
        if (field == value) return;
        field = value;
        layoutChanged();
    }
    void layoutChanged();

    bool m_IgnoreLayout = false;
    float m_MinWidth = -1, m_MinHeight = -1;
    float m_PreferredWidth = -1, m_PreferredHeight = -1;
    float m_FlexibleWidth = -1, m_FlexibleHeight = -1;
};

// The sizes of an object along one axis (0 horizontal, 1 vertical) from all its layout sources:
// the largest given value wins, a layout element's set values win over everything, and a layout
// group's preferred size is its children's.
struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};
LayoutSizes layoutSizes(const SceneObject& object, int axis);

}  // namespace engine
