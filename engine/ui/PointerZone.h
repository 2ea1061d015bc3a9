#pragma once

#include "engine/event/Signal.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

// An invisible area that reports presses and releases on it: the game's full-screen press zone.
// It stretches over its parent's rectangle when created; `pressed` and `released` carry the
// pointer. Widgets in front of it take their own taps; a release after a press on the zone
// always reaches it, wherever the finger is then.
class PointerZone : public Graphic, public PointerDownHandler, public PointerUpHandler {
public:
    PointerZone() = default;
    PointerZone(const PointerZone& other) : Graphic(other) {}

    Signal<PointerEventData&> pressed;
    Signal<PointerEventData&> released;

    void onPointerDown(PointerEventData& event) override { pressed.emit(event); }
    void onPointerUp(PointerEventData& event) override { released.emit(event); }

protected:
    void onCreate() override;
};

}  // namespace engine
