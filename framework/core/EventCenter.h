#pragma once

#include "engine/core/Object.h"
#include "framework/core/IEvent.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace Larkspan {

// Identity of a listener: the owner object together with the operation. Two registrations of
// the same operation on the same owner compare equal; the same operation on another owner does not.
class ListenerIdentity {
public:
    ListenerIdentity() = default;

    template <class Fn>
        requires std::is_function_v<Fn>
    static ListenerIdentity ofFunction(Fn* fn) {
        ListenerIdentity id;
        id.m_Kind = std::type_index(typeid(Fn*));
        static_assert(sizeof(Fn*) <= sizeof(id.m_Operation));
        std::memcpy(id.m_Operation.data(), &fn, sizeof(Fn*));
        return id;
    }

    template <class C, class M>
    static ListenerIdentity ofMethod(const C* owner, M C::*method) {
        ListenerIdentity id;
        id.m_Owner = owner;
        id.m_Kind = std::type_index(typeid(M C::*));
        static_assert(sizeof(method) <= sizeof(id.m_Operation));
        std::memcpy(id.m_Operation.data(), &method, sizeof(method));
        return id;
    }

    // For lambdas: the caller names the operation with a tag that is unique for its owner.
    static ListenerIdentity ofTag(const void* owner, const void* tag) {
        ListenerIdentity id;
        id.m_Owner = owner;
        id.m_Kind = std::type_index(typeid(void));
        std::memcpy(id.m_Operation.data(), &tag, sizeof(tag));
        return id;
    }

    friend bool operator==(const ListenerIdentity& a, const ListenerIdentity& b) {
        return a.m_Owner == b.m_Owner && a.m_Kind == b.m_Kind && a.m_Operation == b.m_Operation;
    }
    const void* owner() const { return m_Owner; }

private:
    const void* m_Owner = nullptr;
    std::type_index m_Kind = std::type_index(typeid(std::nullptr_t));
    std::array<unsigned char, 2 * sizeof(void*)> m_Operation{};
};

// The owner a listener was registered with, as given: what EventCenter::UnregisterAll matches.
// An owner that is a scene object or component also lends its liveness, so the listener is
// skipped once the owner is destroyed, even by a post that was running when it went.
class ListenerBinding {
public:
    ListenerBinding() = default;
    template <class O>
    explicit ListenerBinding(const O* owner) : m_Owner(owner) {
        if constexpr (std::derived_from<O, engine::Object>)
            if (owner) m_Life = owner->lifeBlock();
    }

    bool gone() const { return m_Life && !m_Life->alive; }
    const void* owner() const { return m_Owner; }

private:
    const void* m_Owner = nullptr;
    std::shared_ptr<engine::LifeBlock> m_Life;
};

// A parameterless listener of an IEvent type.
class EventCallback {
public:
    EventCallback() = default;
    EventCallback(void (*fn)()) : m_Id(ListenerIdentity::ofFunction(fn)), m_Call(fn) {}

    // The owner may be of a class derived from the method's class.
    template <class O, class C>
        requires std::derived_from<O, C>
    EventCallback(O* owner, void (C::*method)())
        : EventCallback(static_cast<C*>(owner), method, 0) {
        m_Binding = ListenerBinding(static_cast<const O*>(owner));
    }

    EventCallback(const void* owner, const void* tag, std::function<void()> call)
        : m_Id(ListenerIdentity::ofTag(owner, tag)), m_Binding(owner), m_Call(std::move(call)) {}
    template <class O>
    EventCallback(const O* owner, const void* tag, std::function<void()> call)
        : m_Id(ListenerIdentity::ofTag(owner, tag)), m_Binding(owner), m_Call(std::move(call)) {}

    void operator()() const { m_Call(); }
    explicit operator bool() const { return static_cast<bool>(m_Call); }
    const ListenerIdentity& identity() const { return m_Id; }
    const ListenerBinding& binding() const { return m_Binding; }
    friend bool operator==(const EventCallback& a, const EventCallback& b) { return a.m_Id == b.m_Id; }

private:
    template <class C>
    EventCallback(C* owner, void (C::*method)(), int)
        : m_Id(ListenerIdentity::ofMethod(owner, method)), m_Call([owner, method] { (owner->*method)(); }) {}

    ListenerIdentity m_Id;
    ListenerBinding m_Binding;
    std::function<void()> m_Call;
};

// A listener of an IEventWithData type. Listeners get the posted value by reference: one that
// wants its own copy takes the event by value.
template <class T>
class EventCallbackWithData {
public:
    EventCallbackWithData() = default;
    EventCallbackWithData(void (*fn)(T&)) : m_Id(ListenerIdentity::ofFunction(fn)), m_Call(fn) {}
    EventCallbackWithData(void (*fn)(const T&)) : m_Id(ListenerIdentity::ofFunction(fn)), m_Call(fn) {}
    EventCallbackWithData(void (*fn)(T)) : m_Id(ListenerIdentity::ofFunction(fn)), m_Call(fn) {}

    template <class O, class C, class Arg>
        requires std::same_as<std::remove_cvref_t<Arg>, T> && std::derived_from<O, C>
    EventCallbackWithData(O* owner, void (C::*method)(Arg))
        : m_Id(ListenerIdentity::ofMethod(static_cast<C*>(owner), method)),
          m_Binding(static_cast<const O*>(owner)),
          m_Call([owner = static_cast<C*>(owner), method](T& e) { (owner->*method)(e); }) {}

    EventCallbackWithData(const void* owner, const void* tag, std::function<void(T&)> call)
        : m_Id(ListenerIdentity::ofTag(owner, tag)), m_Binding(owner), m_Call(std::move(call)) {}
    template <class O>
    EventCallbackWithData(const O* owner, const void* tag, std::function<void(T&)> call)
        : m_Id(ListenerIdentity::ofTag(owner, tag)), m_Binding(owner), m_Call(std::move(call)) {}

    void operator()(T& e) const { m_Call(e); }
    explicit operator bool() const { return static_cast<bool>(m_Call); }
    const ListenerIdentity& identity() const { return m_Id; }
    const ListenerBinding& binding() const { return m_Binding; }
    friend bool operator==(const EventCallbackWithData& a, const EventCallbackWithData& b) { return a.m_Id == b.m_Id; }

private:
    ListenerIdentity m_Id;
    ListenerBinding m_Binding;
    std::function<void(T&)> m_Call;
};

template <class T>
concept PlainEvent = std::derived_from<T, IEvent>;
template <class T>
concept DataEvent = std::derived_from<T, IEventWithData>;

// The process-wide bus keyed by the exact event type. Delivery is immediate, in registration
// order, with no queue. Chains are immutable: a post walks the chain it read when it began, so
// changes made by a listener take effect from the next post. A listener whose owner is a scene
// object or component is bound to it: once the owner is destroyed no post calls it (a running
// one included), and it leaves the chain. UnregisterAll(owner) removes every registration an
// owner made, of every type, under the same rules as UnregisterEvent.
class EventCenter {
public:
    template <class T>
    using EventCallbackWithData = Larkspan::EventCallbackWithData<T>;

    template <PlainEvent T>
    static void RegisterEvent(EventCallback callback) {
        registerIn(plainSubscribers(), typeid(T), std::move(callback));
    }
    template <PlainEvent T, class O, class C>
    static void RegisterEvent(O* owner, void (C::*method)()) {
        RegisterEvent<T>(EventCallback(owner, method));
    }

    template <DataEvent T>
    static void RegisterEvent(EventCallbackWithData<T> callback) {
        registerIn(dataSubscribers(), typeid(T), std::move(callback));
    }
    template <DataEvent T, class O, class C, class Arg>
    static void RegisterEvent(O* owner, void (C::*method)(Arg)) {
        RegisterEvent<T>(EventCallbackWithData<T>(owner, method));
    }

    template <PlainEvent T>
    static void UnregisterEvent(const EventCallback& callback) {
        unregisterIn<EventCallback>(plainSubscribers(), typeid(T), callback);
    }
    template <PlainEvent T, class O, class C>
    static void UnregisterEvent(O* owner, void (C::*method)()) {
        UnregisterEvent<T>(EventCallback(owner, method));
    }

    template <DataEvent T>
    static void UnregisterEvent(const EventCallbackWithData<T>& callback) {
        unregisterIn<EventCallbackWithData<T>>(dataSubscribers(), typeid(T), callback);
    }
    template <DataEvent T, class O, class C, class Arg>
    static void UnregisterEvent(O* owner, void (C::*method)(Arg)) {
        UnregisterEvent<T>(EventCallbackWithData<T>(owner, method));
    }

    // Every registration made with this owner (the pointer given to RegisterEvent, or the object
    // whose method it is), of every event type. A running post still calls those after it, as
    // it would after UnregisterEvent; entries stay. A null owner removes nothing.
    static void UnregisterAll(const void* owner);

    // Whether T's chain holds a registration equal to this one (same owner and operation) whose
    // owner is not destroyed: for code that registers from a set-up that may run again.
    template <PlainEvent T, class O, class C>
    static bool IsRegistered(O* owner, void (C::*method)()) {
        return holds(plainSubscribers(), typeid(T), EventCallback(owner, method));
    }
    template <DataEvent T, class O, class C, class Arg>
    static bool IsRegistered(O* owner, void (C::*method)(Arg)) {
        return holds(dataSubscribers(), typeid(T), EventCallbackWithData<T>(owner, method));
    }

    template <PlainEvent T>
    static void PostEvent() {
        auto chain = chainOf<EventCallback>(plainSubscribers(), typeid(T));
        if (!chain) return;
        bool sawGone = false;
        for (const auto& listener : *chain) {
            if (listener.binding().gone()) {
                sawGone = true;
                continue;
            }
            listener();
        }
        if (sawGone) {
            chain.reset();
            dropGoneIn<EventCallback>(plainSubscribers(), typeid(T));
        }
    }

    // Posting a temporary or a named value: every listener sees the same object.
    template <class E>
        requires DataEvent<std::remove_cvref_t<E>>
    static void PostEvent(E&& postedEvent) {
        using T = std::remove_cvref_t<E>;
        auto chain = chainOf<EventCallbackWithData<T>>(dataSubscribers(), typeid(T));
        if (!chain) return;
        bool sawGone = false;
        auto deliver = [&](T& event) {
            for (const auto& listener : *chain) {
                if (listener.binding().gone()) {
                    sawGone = true;
                    continue;
                }
                listener(event);
            }
        };
        if constexpr (std::is_const_v<std::remove_reference_t<E>>) {
            // A const event is never handed out for writing: the listeners share a copy.
            T event = postedEvent;
            deliver(event);
        } else {
            deliver(postedEvent);
        }
        if (sawGone) {
            chain.reset();
            dropGoneIn<EventCallbackWithData<T>>(dataSubscribers(), typeid(T));
        }
    }

    // Number of listeners in a type's chain whose owner is not destroyed, -1 when the type has
    // no entry (for tests).
    template <class T>
    static int ListenerCount() {
        if constexpr (std::derived_from<T, IEvent>) {
            return countIn<EventCallback>(plainSubscribers(), typeid(T));
        } else {
            return countIn<EventCallbackWithData<T>>(dataSubscribers(), typeid(T));
        }
    }

private:
    struct Entry {
        // A std::shared_ptr<const std::vector<Listener>> behind a void pointer; empty for an empty chain.
        std::shared_ptr<const void> chain;
        // Set by the first registration, which knows the listener type.
        void (*dropOwner)(Entry& entry, const void* owner) = nullptr;
        // Size at which a registration next sweeps out the listeners of destroyed owners.
        std::size_t sweepAt = kFirstSweep;
    };
    struct Map;
    static constexpr std::size_t kFirstSweep = 16;

    static Map& plainSubscribers();
    static Map& dataSubscribers();
    static Entry* find(Map& map, std::type_index type);
    static Entry& findOrCreate(Map& map, std::type_index type);
    static void dropOwnerIn(Map& map, const void* owner);

    template <class L>
    static std::shared_ptr<const std::vector<L>> chainOf(Map& map, std::type_index type) {
        Entry* entry = find(map, type);
        if (!entry || !entry->chain) return nullptr;
        auto chain = std::static_pointer_cast<const std::vector<L>>(entry->chain);
        if (chain->empty()) return nullptr;
        return chain;
    }

    template <class L>
    static int countIn(Map& map, std::type_index type) {
        Entry* entry = find(map, type);
        if (!entry) return -1;
        if (!entry->chain) return 0;
        int n = 0;
        for (const L& listener : *std::static_pointer_cast<const std::vector<L>>(entry->chain))
            n += listener.binding().gone() ? 0 : 1;
        return n;
    }

    template <class L>
    static bool holds(Map& map, std::type_index type, const L& callback) {
        Entry* entry = find(map, type);
        if (!entry || !entry->chain) return false;
        const auto& chain = *static_cast<const std::vector<L>*>(entry->chain.get());
        return std::any_of(chain.begin(), chain.end(), [&](const L& l) { return !l.binding().gone() && l == callback; });
    }

    // Keeps the chain's listeners for which `keep` holds, as a new chain when a running post
    // holds the current one and in place otherwise. Returns whether any went.
    template <class L, class Keep>
    static bool filterChain(Entry& entry, Keep keep) {
        if (!entry.chain) return false;
        auto current = std::static_pointer_cast<const std::vector<L>>(entry.chain);
        auto first = std::find_if(current->begin(), current->end(), [&](const L& l) { return !keep(l); });
        if (first == current->end()) return false;
        const auto at = first - current->begin();
        current.reset();
        if (std::vector<L>* own = unshared<L>(entry)) {
            own->erase(std::remove_if(own->begin() + at, own->end(), [&](const L& l) { return !keep(l); }), own->end());
            return true;
        }
        const auto& chain = *static_cast<const std::vector<L>*>(entry.chain.get());
        auto next = std::make_shared<std::vector<L>>();
        next->reserve(chain.size() - 1);
        for (const L& l : chain)
            if (keep(l)) next->push_back(l);
        entry.chain = std::move(next);
        return true;
    }

    template <class L>
    static void dropGoneIn(Map& map, std::type_index type) {
        if (Entry* entry = find(map, type)) filterChain<L>(*entry, [](const L& l) { return !l.binding().gone(); });
    }

    template <class L>
    static void dropOwnerOf(Entry& entry, const void* owner) {
        filterChain<L>(entry, [owner](const L& l) {
            return l.binding().owner() != owner && l.identity().owner() != owner;
        });
    }

    template <class L>
    static void registerIn(Map& map, std::type_index type, L callback) {
        Entry& entry = findOrCreate(map, type);
        entry.dropOwner = &dropOwnerOf<L>;
        // A chain no running post holds is changed in place: copying it for each of many
        // listeners registering in a row (a level's rings) costs a copy of every listener each time.
        if (std::vector<L>* own = unshared<L>(entry)) {
            // Listeners of destroyed owners that no post has met yet leave once the chain has
            // doubled since the last sweep, so a type that is seldom posted does not grow for good.
            if (own->size() >= entry.sweepAt) {
                own->erase(std::remove_if(own->begin(), own->end(), [](const L& l) { return l.binding().gone(); }),
                           own->end());
                entry.sweepAt = std::max(kFirstSweep, 2 * own->size());
            }
            own->push_back(std::move(callback));
            return;
        }
        auto next = std::make_shared<std::vector<L>>();
        if (entry.chain)
            for (const L& l : *std::static_pointer_cast<const std::vector<L>>(entry.chain))
                if (!l.binding().gone()) next->push_back(l);
        next->push_back(std::move(callback));
        entry.chain = std::move(next);
    }

    // The chain itself when nothing but the entry holds it. Chains are always made as mutable
    // vectors, so writing through the entry's pointer is sound.
    template <class L>
    static std::vector<L>* unshared(Entry& entry) {
        if (!entry.chain || entry.chain.use_count() != 1) return nullptr;
        return const_cast<std::vector<L>*>(static_cast<const std::vector<L>*>(entry.chain.get()));
    }

    template <class L>
    static void unregisterIn(Map& map, std::type_index type, const L& callback) {
        Entry* entry = find(map, type);
        if (!entry || !entry->chain) return;
        auto current = std::static_pointer_cast<const std::vector<L>>(entry->chain);
        for (auto it = current->rbegin(); it != current->rend(); ++it) {
            // A destroyed owner's listener is gone already: a new object at its address is another.
            if (it->binding().gone()) continue;
            if (*it == callback) {
                const auto at = std::distance(it, current->rend()) - 1;
                current.reset();
                if (std::vector<L>* own = unshared<L>(*entry)) {
                    own->erase(own->begin() + at);
                    return;
                }
                auto chain = std::static_pointer_cast<const std::vector<L>>(entry->chain);
                auto next = std::make_shared<std::vector<L>>(*chain);
                next->erase(next->begin() + at);
                entry->chain = std::move(next);
                return;
            }
        }
    }
};

}  // namespace Larkspan
