#pragma once

#include "engine/event/Signal.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A click target: `onClick()` runs when the player taps it (down and up on it) while it is
// interactable, and when code or the back key clicks it. A listener may destroy the button or
// its whole panel.
class Button : public Selectable, public PointerClickHandler {
public:
    Button() = default;
    // A copy starts without listeners: they belong to the code that connected them.
    Button(const Button& other) : Selectable(other) {}

    Sink<> onClick() { return m_OnClick; }

    // Clicks it as a tap would: nothing unless it is active and interactable.
    void click();

    void onPointerClick(PointerEventData& event) override;

private:
    Signal<> m_OnClick;
};

}  // namespace engine
