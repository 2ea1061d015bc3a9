/*
 * Keeps a graphic's alpha in step with an on/off state: clicks go through setIsOn(), and both
 * setters end in showGraphic().
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"

namespace engine {

void Toggle::onEnable() {
    Selectable::onEnable();
    showGraphic();
}

void Toggle::setIsOn(bool on) {
    if (m_IsOn == on) return;
    setIsOnWithoutNotify(on);
    // Emitted last, so listeners calling isOn() already read the new state.
    m_OnValueChanged.emit(on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    m_IsOn = on;
    showGraphic();
}

void Toggle::setGraphic(Graphic* graphic) {
    m_Graphic = Handle<Graphic>(graphic);
    showGraphic();
}

void Toggle::showGraphic() {
    // Without a graphic, only the state changes.
    if (Graphic* g = m_Graphic.get()) g->crossFadeAlpha(m_IsOn ? 1.0f : 0.0f, 0, true);
}

void Toggle::onPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    setIsOn(!m_IsOn);
}

}  // namespace engine
