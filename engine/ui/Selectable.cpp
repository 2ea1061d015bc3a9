/*
 * Turns pointer and selection events into one visible widget state. The handlers record flags,
 * then refreshState works out the state from them and from interactability, and runs
 * doStateTransition when it differs from m_State. The default transition fades the target graphic
 * to stateColor. Enabling, disabling and changing the colours or the graphic call the transition
 * directly, so the look is applied even when the state has not moved.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Copies settings only. The state and the pointer and selection flags start at their defaults, so
// a copy of a held widget is not itself pressed.
Selectable::Selectable(const Selectable& other)
    : Component(other),
      m_Interactable(other.m_Interactable),
      m_Transition(other.m_Transition),
      m_Colors(other.m_Colors),
      m_TargetGraphic(other.m_TargetGraphic) {}

void Selectable::onCreate() {
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
    // A widget tints the graphic on its own object unless told otherwise.
    if (m_TargetGraphic.empty()) m_TargetGraphic = Handle<Graphic>(getComponent<Graphic>());
}

void Selectable::onEnable() {
    m_State = evaluate();
    // Run without comparing states: a widget enabled as Normal already holds that state, and
    // refreshState would return before tinting it.
    doStateTransition(m_State, true);
}

void Selectable::onDisable() {
    m_PointerInside = false;
    m_PointerDown = false;
    if (EventSystem::selected() == &sceneObject()) EventSystem::setSelected(nullptr);
    // Cleared here too, so that the flag does not depend on onDeselect being called.
    m_HasSelection = false;
    // A widget switched off shows its normal look when it comes back.
    m_State = SelectionState::Normal;
    doStateTransition(m_State, true);
}

void Selectable::setInteractable(bool interactable) {
    if (m_Interactable == interactable) return;
    m_Interactable = interactable;
    if (!m_Interactable && EventSystem::selected() == &sceneObject()) EventSystem::setSelected(nullptr);
    refreshState(false);
}

bool Selectable::isInteractable() const {
    return m_Interactable && alive() && CanvasGroup::allowsInteraction(sceneObject());
}

void Selectable::setColors(const ColorBlock& colors) {
    m_Colors = colors;
    // The state is the same but its colour may differ, so refreshState would skip this.
    if (isActiveAndEnabled()) doStateTransition(m_State, true);
}

void Selectable::setTargetGraphic(Graphic* graphic) {
    m_TargetGraphic = Handle<Graphic>(graphic);
    if (isActiveAndEnabled()) doStateTransition(m_State, true);
}

void Selectable::select() {
    if (isActiveAndEnabled()) EventSystem::setSelected(&sceneObject());
}

Selectable::SelectionState Selectable::evaluate() const {
    // The first match wins: a selected widget held under the pointer shows Pressed, and after
    // release Selected, not Highlighted.
    if (!isInteractable()) return SelectionState::Disabled;
    if (m_PointerDown) return SelectionState::Pressed;
    if (m_HasSelection) return SelectionState::Selected;
    if (m_PointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::refreshState(bool instant) {
    if (!isActiveAndEnabled()) return;
    SelectionState now = evaluate();
    if (now == m_State) return;
    m_State = now;
    doStateTransition(now, instant);
}

Color Selectable::stateColor(SelectionState state) const {
    Color c{1, 1, 1, 1};
    switch (state) {
        case SelectionState::Normal: c = m_Colors.normalColor; break;
        case SelectionState::Highlighted: c = m_Colors.highlightedColor; break;
        case SelectionState::Pressed: c = m_Colors.pressedColor; break;
        case SelectionState::Selected: c = m_Colors.selectedColor; break;
        case SelectionState::Disabled: c = m_Colors.disabledColor; break;
        default: return c;
    }
    // Alpha is scaled too, and nothing is clamped here: a multiplier of 2 turns the default
    // disabled alpha 0.502 into 1.004.
    float m = m_Colors.colorMultiplier;
    return {c.r * m, c.g * m, c.b * m, c.a * m};
}

void Selectable::doStateTransition(SelectionState state, bool instant) {
    if (m_Transition != Transition::ColorTint) return;
    // The graphic may have been added after the widget.
    if (m_TargetGraphic.empty()) m_TargetGraphic = Handle<Graphic>(getComponent<Graphic>());
    if (Graphic* g = m_TargetGraphic.get())
        g->crossFadeColor(stateColor(state), instant ? 0 : m_Colors.fadeDuration, true, true);
}

void Selectable::onPointerDown(PointerEventData&) {
    if (!isInteractable()) return;
    select();
    m_PointerDown = true;
    refreshState(false);
}

void Selectable::onPointerUp(PointerEventData&) {
    // Cleared without asking isInteractable: a widget disabled while held would otherwise come
    // back as Pressed.
    m_PointerDown = false;
    refreshState(false);
}

void Selectable::onPointerEnter(PointerEventData&) {
    m_PointerInside = true;
    refreshState(false);
}

void Selectable::onPointerExit(PointerEventData&) {
    m_PointerInside = false;
    refreshState(false);
}

void Selectable::onSelect() {
    m_HasSelection = true;
    refreshState(false);
}

void Selectable::onDeselect() {
    m_HasSelection = false;
    refreshState(false);
}

}  // namespace engine
