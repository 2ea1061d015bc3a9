#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Graphic;

// The colours of a widget's states, multiplied by `colorMultiplier`, reached over `fadeDuration`
// seconds of real time.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

// Base of the widgets the player operates (button, toggle, slider, input field). Its state
// follows the pointer and the selection: normal, highlighted (pointer over it), pressed (held on
// it), selected (the event system's selection), disabled (not interactable itself, or inside a
// canvas group that is not). Each change of state runs doStateTransition, which by default tints
// the target graphic with the state's colour.
class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public SelectHandler {
public:
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
    enum class Transition { None, ColorTint };

    Selectable() = default;
    Selectable(const Selectable& other);

    bool interactable() const { return m_Interactable; }
    void setInteractable(bool interactable);
    // Interactable itself and allowed by its canvas groups, and active.
    bool isInteractable() const;

    Transition transition() const { return m_Transition; }
    void setTransition(Transition transition) { m_Transition = transition; }
    const ColorBlock& colors() const { return m_Colors; }
    void setColors(const ColorBlock& colors);
    Graphic* targetGraphic() const { return m_TargetGraphic.get(); }
    void setTargetGraphic(Graphic* graphic);

    SelectionState currentState() const { return m_State; }
    // Makes it the event system's selection.
    void select();

    // Re-evaluates the state (a canvas group above changed); runs the transition when it moved.
    void refreshState(bool instant);

    void onPointerDown(PointerEventData& event) override;
    void onPointerUp(PointerEventData& event) override;
    void onPointerEnter(PointerEventData& event) override;
    void onPointerExit(PointerEventData& event) override;
    void onSelect() override;
    void onDeselect() override;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

    // Shows a state. The default tints the target graphic; widgets that tint several graphics
    // override it. `instant` skips the fade.
    virtual void doStateTransition(SelectionState state, bool instant);
    // The colour of a state with the multiplier applied (white for a state it does not know).
    Color stateColor(SelectionState state) const;

private:
    SelectionState evaluate() const;

    bool m_Interactable = true;
    Transition m_Transition = Transition::ColorTint;
    ColorBlock m_Colors;
    Handle<Graphic> m_TargetGraphic;
    SelectionState m_State = SelectionState::Normal;
    bool m_PointerInside = false;
    bool m_PointerDown = false;
    bool m_HasSelection = false;
};

}  // namespace engine
