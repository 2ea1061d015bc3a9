#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/event/Signal.h"
#include "engine/platform/PlatformBackend.h"

namespace engine {

// A screen's claim on the back key (Android's back, Escape on a desktop). While enabled it
// stands on one stack, the newest first; each frame in which the key is released, only the
// newest handler's `pressed()` runs, in the input phase. A handler that throws is logged and the
// stack goes on working.
class BackKeyHandler : public Component {
public:
    BackKeyHandler() = default;
    BackKeyHandler(const BackKeyHandler& other) : Component(other) {}

    Sink<> pressed() { return m_Pressed; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class BackKey;
    Signal<> m_Pressed;
};

class BackKey {
public:
    // The handler the next release goes to, or none.
    static BackKeyHandler* newest();
    static std::size_t handlerCount();

private:
    friend class BackKeyHandler;
    // A key event from the platform: a release goes to the newest handler.
    static void onKey(const KeyEvent& event);
};

}  // namespace engine
