#include "engine/ui/Button.h"

namespace engine {

void Button::click() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    // The signal outlives its emit, so a listener may destroy this button.
    m_OnClick.emit();
}

void Button::onPointerClick(PointerEventData&) { click(); }

}  // namespace engine
