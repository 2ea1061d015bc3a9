#pragma once

#include <memory>
#include <vector>

#include "mantle/Abstract/MComponent.h"
#include "mantle/Runtime/DelayedEvent.h"

namespace Larkspan::Mantle {

// Fires lists of delayed events when its scene object is enabled or disabled.
class OnEnableRunner : public MComponent {
public:
    OnEnableRunner() = default;
    // The events belong to the object they were set on: a copy of a template starts without them.
    OnEnableRunner(const OnEnableRunner& other) : MComponent(other) {}
    OnEnableRunner& operator=(const OnEnableRunner&) = delete;

    std::vector<std::unique_ptr<DelayedEvent>> m_OnEnabled;
    std::vector<std::unique_ptr<DelayedEvent>> m_OnDisabled;

protected:
    void onEnable() override { Fire(m_OnEnabled); }
    // While being disabled this component no longer counts as active and enabled, so a local
    // event of the disable list fires only when its delay is under a frame.
    void onDisable() override { Fire(m_OnDisabled); }

private:
    void Fire(std::vector<std::unique_ptr<DelayedEvent>>& events) {
        for (auto& e : events) {
            if (!e) continue;
            if (e->RunsGlobally()) e->TryInvokeOnActiveScene();
            else e->TryInvokeOn(this);
        }
    }
};

}  // namespace Larkspan::Mantle
