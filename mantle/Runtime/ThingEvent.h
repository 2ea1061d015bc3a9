/*
 * Keeps two callback lists, one whose listeners receive a value and one whose listeners take no
 * arguments, behind a single on/off flag. Invoking runs the value listeners first and the
 * parameterless ones after them, each list in the order it was filled. Both lists draw their ids
 * from one counter, so one removal call serves either. The static adders create the event on
 * demand, already enabled.
 */
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Scene.h"
#include "mantle/Objects/MConsole.h"

namespace Larkspan::Mantle {

// A one-argument event that can be switched off, with a second list of parameterless
// listeners. Made by code it starts disabled.
template <typename T = std::any>
class ThingEvent {
public:
    using Listener = std::function<void(const T&)>;
    using VoidListener = std::function<void()>;
    using ListenerId = std::uint64_t;

    ThingEvent() = default;
    explicit ThingEvent(bool isEnabled) : m_IsEnabled(isEnabled) {}
    ThingEvent(Listener listener, bool isEnabled) : m_IsEnabled(isEnabled) { AddListener(std::move(listener)); }
    ThingEvent(VoidListener listener, bool isEnabled) : m_IsEnabled(isEnabled) {
        AddVoidListener(std::move(listener));
    }
    virtual ~ThingEvent() = default;

    virtual bool IsEnabled() const { return m_IsEnabled; }
    virtual void SetEnabled(bool enabled) { m_IsEnabled = enabled; }

    ListenerId AddListener(Listener listener) {
        if (!listener) return 0;
        m_Listeners.emplace_back(++m_NextId, std::move(listener));
        return m_NextId;
    }
    // `owner`, when given, is the engine object the listener belongs to: once it is destroyed
    // the parameterless list it owns is skipped.
    ListenerId AddVoidListener(VoidListener listener, engine::Handle<engine::Object> owner = {}) {
        if (!listener) return 0;
        m_VoidListeners.push_back({++m_NextId, std::move(listener), std::move(owner)});
        return m_NextId;
    }
    // Ids start at 1 and are shared by both lists, so an id matches at most one entry; 0, the
    // answer for an empty listener, matches none.
    void RemoveListener(ListenerId id) {
        std::erase_if(m_Listeners, [id](const auto& l) { return l.first == id; });
        std::erase_if(m_VoidListeners, [id](const auto& l) { return l.id == id; });
    }

    void Invoke(const T& thing) {
        if (!m_IsEnabled) return;
        // The copy lets a listener add or remove listeners while the loop runs. The parameterless
        // list is read only afterwards, so changes a value listener makes to it already count in
        // this call.
        auto typed = m_Listeners;
        for (auto& [id, listener] : typed) listener(thing);
        // back() below needs a non-empty list.
        if (m_VoidListeners.empty()) return;
        // Like a multicast callback, the list answers for the owner of its last listener.
        const auto& owner = m_VoidListeners.back().owner;
        // An empty handle means that no owner was given, so the list runs.
        if (!owner.empty() && !owner.alive()) return;
        auto untyped = m_VoidListeners;
        for (auto& l : untyped) l.listener();
    }

    bool TryInvoke() {
        if (!m_IsEnabled) return false;
        try {
            // Value listeners get a default-constructed T. A throw skips the listeners still
            // waiting, while those that already ran keep their effects.
            Invoke(T{});
            return true;
        } catch (...) {
            MConsole::NFE(std::current_exception());
            return false;
        }
    }

    static ListenerId Add(std::unique_ptr<ThingEvent>& event, Listener listener) {
        // The event is created even when the listener is empty and nothing gets added.
        if (!event) event = std::make_unique<ThingEvent>(true);
        return event->AddListener(std::move(listener));
    }
    static ListenerId Add(std::unique_ptr<ThingEvent>& event, VoidListener listener) {
        if (!event) event = std::make_unique<ThingEvent>(true);
        return event->AddVoidListener(std::move(listener));
    }

    std::size_t ListenerCount() const { return m_Listeners.size() + m_VoidListeners.size(); }

protected:
    bool m_IsEnabled = false;

private:
    struct VoidEntry {
        ListenerId id;
        VoidListener listener;
        engine::Handle<engine::Object> owner;
    };
    std::vector<std::pair<ListenerId, Listener>> m_Listeners;
    std::vector<VoidEntry> m_VoidListeners;
    ListenerId m_NextId = 0;
};

using SceneEvent = ThingEvent<engine::Scene>;

}  // namespace Larkspan::Mantle
