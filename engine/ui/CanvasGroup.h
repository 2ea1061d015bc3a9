#pragma once

#include "engine/core/Component.h"

namespace engine {

class SceneObject;

// Groups the widgets below it: their alpha is multiplied by the group's, they take input only
// while every group above them is interactable, and they are hit by the pointer only while
// every group above them blocks pointer input. A group that ignores its parent groups starts
// the chain afresh.
class CanvasGroup : public Component {
public:
    CanvasGroup() = default;
    CanvasGroup(const CanvasGroup&) = default;
    // Freed without a last onDisable when the whole world is cleared.
    ~CanvasGroup() override;
    float alpha() const { return m_Alpha; }
    // Clamped to 0..1; not a number keeps the old value.
    void setAlpha(float alpha);
    bool interactable() const { return m_Interactable; }
    void setInteractable(bool interactable);
    bool blocksRaycasts() const { return m_BlocksRaycasts; }
    void setBlocksRaycasts(bool blocks) { m_BlocksRaycasts = blocks; }
    bool ignoreParentGroups() const { return m_IgnoreParentGroups; }
    void setIgnoreParentGroups(bool ignore);

    // What the groups on the object and above it say, enabled groups only.
    static float effectiveAlpha(const SceneObject& object);
    static bool allowsInteraction(const SceneObject& object);
    static bool allowsRaycasts(const SceneObject& object);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    // Widgets below re-check their interactable state (a button greys out with its panel).
    void notifyWidgets();

    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

}  // namespace engine
