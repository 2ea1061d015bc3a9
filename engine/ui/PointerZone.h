#pragma once

#include "engine/event/Signal.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

// An invisible area that reports presses and releases on it: the game's full-screen press zone.
// It stretches over its parent's rectangle when created; `pressed()` and `released()` carry the
// pointer. Widgets in front of it take their own taps; a release after a press on the zone
// always reaches it, wherever the finger is then.
class PointerZone : public Graphic, public PointerDownHandler, public PointerUpHandler {
public:
    PointerZone() = default;
    PointerZone(const PointerZone& other) : Graphic(other) {}

    Sink<PointerEventData&> pressed() { return m_Pressed; }
    Sink<PointerEventData&> released() { return m_Released; }

    void onPointerDown(PointerEventData& event) override { m_Pressed.emit(event); }
    void onPointerUp(PointerEventData& event) override { m_Released.emit(event); }

protected:
    void onCreate() override;

private:
    Signal<PointerEventData&> m_Pressed;
    Signal<PointerEventData&> m_Released;
};

}  // namespace engine
