#include "mantle/Runtime/VoidEvent.h"

#include <algorithm>

#include "mantle/Objects/MConsole.h"

namespace Larkspan::Mantle {

VoidEvent::ListenerId VoidEvent::AddListener(Listener listener) {
    if (!listener) return 0;
    m_Listeners.emplace_back(++m_NextId, std::move(listener));
    return m_NextId;
}

void VoidEvent::RemoveListener(ListenerId id) {
    std::erase_if(m_Listeners, [id](const auto& l) { return l.first == id; });
}

void VoidEvent::InvokeListeners() {
    // A listener may add or remove listeners while it runs; this invocation sees the list as
    // it was when it began.
    auto listeners = m_Listeners;
    for (auto& [id, listener] : listeners) listener();
}

void VoidEvent::Invoke() {
    if (IsEnabled()) InvokeListeners();
}

bool VoidEvent::TryInvoke() {
    if (!IsEnabled()) return false;
    try {
        InvokeListeners();
        return true;
    } catch (...) {
        MConsole::NFE(std::current_exception());
        return false;
    }
}

VoidEvent::ListenerId VoidEvent::Add(std::unique_ptr<VoidEvent>& event, Listener listener) {
    if (!event) event = std::make_unique<VoidEvent>(true);
    return event->AddListener(std::move(listener));
}

}  // namespace Larkspan::Mantle
