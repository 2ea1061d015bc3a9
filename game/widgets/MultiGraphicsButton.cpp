/*
 * Passes each state change of the button on to a whole list of graphics. The list is copied afresh
 * from its component at every change, so graphics added there later join in from the next one.
 */
#include "game/widgets/MultiGraphicsButton.h"

bool MultiGraphicsButton::GetGraphics() {
    if (!targetGraphics) targetGraphics = getComponent<MultiTargetGraphics>();
    MultiTargetGraphics* targets = targetGraphics.get();
    if (!targets) return false;
    graphics = targets->TargetGraphics();
    return !graphics.empty();
}

void MultiGraphicsButton::doStateTransition(SelectionState state, bool instant) {
    if (!GetGraphics()) return;
    const engine::Color color = stateColor(state);
    const float duration = instant ? 0.0f : colors().fadeDuration;
    // Graphics that are gone are skipped and the rest still fade.
    for (const auto& handle : graphics)
        if (engine::Graphic* graphic = handle.get()) graphic->crossFadeColor(color, duration, true, true);
}
