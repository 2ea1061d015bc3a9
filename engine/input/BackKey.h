#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/event/Signal.h"

namespace engine {

// A screen's claim on the back key (Android's back, Escape on a desktop). While enabled it
// stands on one stack, the newest first; each frame in which the key is released, only the
// newest handler's `pressed` runs, in the input phase. A handler that throws is logged and the
// stack goes on working.
class BackKeyHandler : public Component {
public:
    BackKeyHandler() = default;
    BackKeyHandler(const BackKeyHandler& other) : Component(other) {}

    Signal<> pressed;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

class BackKey {
public:
    // The handler the next release goes to, or none.
    static BackKeyHandler* newest();
    static std::size_t handlerCount();
};

}  // namespace engine
