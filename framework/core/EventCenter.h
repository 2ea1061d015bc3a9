#pragma once

#include "framework/core/IEvent.h"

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

private:
    const void* m_Owner = nullptr;
    std::type_index m_Kind = std::type_index(typeid(std::nullptr_t));
    std::array<unsigned char, 2 * sizeof(void*)> m_Operation{};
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
        : EventCallback(static_cast<C*>(owner), method, 0) {}

    EventCallback(const void* owner, const void* tag, std::function<void()> call)
        : m_Id(ListenerIdentity::ofTag(owner, tag)), m_Call(std::move(call)) {}

    void operator()() const { m_Call(); }
    explicit operator bool() const { return static_cast<bool>(m_Call); }
    const ListenerIdentity& identity() const { return m_Id; }
    friend bool operator==(const EventCallback& a, const EventCallback& b) { return a.m_Id == b.m_Id; }

private:
    template <class C>
    EventCallback(C* owner, void (C::*method)(), int)
        : m_Id(ListenerIdentity::ofMethod(owner, method)), m_Call([owner, method] { (owner->*method)(); }) {}

    ListenerIdentity m_Id;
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
          m_Call([owner = static_cast<C*>(owner), method](T& e) { (owner->*method)(e); }) {}

    EventCallbackWithData(const void* owner, const void* tag, std::function<void(T&)> call)
        : m_Id(ListenerIdentity::ofTag(owner, tag)), m_Call(std::move(call)) {}

    void operator()(T& e) const { m_Call(e); }
    explicit operator bool() const { return static_cast<bool>(m_Call); }
    const ListenerIdentity& identity() const { return m_Id; }
    friend bool operator==(const EventCallbackWithData& a, const EventCallbackWithData& b) { return a.m_Id == b.m_Id; }

private:
    ListenerIdentity m_Id;
    std::function<void(T&)> m_Call;
};

template <class T>
concept PlainEvent = std::derived_from<T, IEvent>;
template <class T>
concept DataEvent = std::derived_from<T, IEventWithData>;

// The process-wide bus keyed by the exact event type. Delivery is immediate, in registration
// order, with no queue. Chains are immutable: a post walks the chain it read when it began, so
// changes made by a listener take effect from the next post.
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

    template <PlainEvent T>
    static void PostEvent() {
        auto chain = chainOf<EventCallback>(plainSubscribers(), typeid(T));
        if (!chain) return;
        for (const auto& listener : *chain) listener();
    }

    // Posting a temporary or a named value: every listener sees the same object.
    template <class E>
        requires DataEvent<std::remove_cvref_t<E>>
    static void PostEvent(E&& postedEvent) {
        using T = std::remove_cvref_t<E>;
        auto chain = chainOf<EventCallbackWithData<T>>(dataSubscribers(), typeid(T));
        if (!chain) return;
        if constexpr (std::is_const_v<std::remove_reference_t<E>>) {
            // A const event is never handed out for writing: the listeners share a copy.
            T event = postedEvent;
            for (const auto& listener : *chain) listener(event);
        } else {
            T& event = postedEvent;
            for (const auto& listener : *chain) listener(event);
        }
    }

    // Number of listeners in a type's chain, -1 when the type has no entry (for tests).
    template <class T>
    static int ListenerCount() {
        if constexpr (std::derived_from<T, IEvent>) {
            auto chain = chainOf<EventCallback>(plainSubscribers(), typeid(T));
            return chain ? static_cast<int>(chain->size()) : (hasEntry(plainSubscribers(), typeid(T)) ? 0 : -1);
        } else {
            auto chain = chainOf<EventCallbackWithData<T>>(dataSubscribers(), typeid(T));
            return chain ? static_cast<int>(chain->size()) : (hasEntry(dataSubscribers(), typeid(T)) ? 0 : -1);
        }
    }

private:
    struct Entry {
        // A std::shared_ptr<const std::vector<Listener>> behind a void pointer; empty for an empty chain.
        std::shared_ptr<const void> chain;
    };
    struct Map;

    static Map& plainSubscribers();
    static Map& dataSubscribers();
    static Entry* find(Map& map, std::type_index type);
    static Entry& findOrCreate(Map& map, std::type_index type);
    static bool hasEntry(Map& map, std::type_index type) { return find(map, type) != nullptr; }

    template <class L>
    static std::shared_ptr<const std::vector<L>> chainOf(Map& map, std::type_index type) {
        Entry* entry = find(map, type);
        if (!entry || !entry->chain) return nullptr;
        auto chain = std::static_pointer_cast<const std::vector<L>>(entry->chain);
        if (chain->empty()) return nullptr;
        return chain;
    }

    template <class L>
    static void registerIn(Map& map, std::type_index type, L callback) {
        Entry& entry = findOrCreate(map, type);
        // A chain no running post holds is changed in place: copying it for each of many
        // listeners registering in a row (a level's rings) costs a copy of every listener each time.
        if (std::vector<L>* own = unshared<L>(entry)) {
            own->push_back(std::move(callback));
            return;
        }
        auto next = std::make_shared<std::vector<L>>();
        if (entry.chain) *next = *std::static_pointer_cast<const std::vector<L>>(entry.chain);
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
