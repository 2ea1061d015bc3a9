#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Larkspan::Mantle {

// A parameterless event that can be switched off. Made by code it starts disabled: nothing
// runs until IsEnabled is set.
class VoidEvent {
public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint64_t;

    VoidEvent() = default;
    explicit VoidEvent(bool isEnabled) : m_IsEnabled(isEnabled) {}
    VoidEvent(Listener listener, bool isEnabled) : m_IsEnabled(isEnabled) { AddListener(std::move(listener)); }
    virtual ~VoidEvent() = default;
    VoidEvent(const VoidEvent&) = default;
    VoidEvent& operator=(const VoidEvent&) = default;

    virtual bool IsEnabled() const { return m_IsEnabled; }
    virtual void SetEnabled(bool enabled) { m_IsEnabled = enabled; }

    // Returns 0 for an empty listener (nothing added).
    ListenerId AddListener(Listener listener);
    void RemoveListener(ListenerId id);
    void RemoveAllListeners() { m_Listeners.clear(); }
    std::size_t ListenerCount() const { return m_Listeners.size(); }

    // While enabled, runs every listener; a listener's exception reaches the caller.
    void Invoke();
    // Disabled: false. Else runs the listeners; an exception is logged as non-fatal and
    // answers false.
    bool TryInvoke();

    // `event + listener`: an absent event becomes a new enabled one with the listener.
    static ListenerId Add(std::unique_ptr<VoidEvent>& event, Listener listener);
    static void Remove(VoidEvent* event, ListenerId id) {
        if (event) event->RemoveListener(id);
    }

protected:
    // Runs the listeners whatever the enabled flag says.
    void InvokeListeners();

    bool m_IsEnabled = false;

private:
    std::vector<std::pair<ListenerId, Listener>> m_Listeners;
    ListenerId m_NextId = 0;
};

}  // namespace Larkspan::Mantle
