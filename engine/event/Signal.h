#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// One multicast signal for every event the engine and its modules raise (lifecycle, scene
// changes, clicks, value changes, triggers, animation events):
//   Signal<bool> changed;
//   ScopedConnection c = changed.connect([](bool on) { ... });
//   changed.connect(this, &Toggle::onChanged);   // skipped once `this` is destroyed
//   changed.emit(true);
// Handlers run in connection order. A handler connected during an emit waits for the next one;
// one disconnected during an emit is not called after that. Emitting allocates nothing, and a
// handler may destroy the signal itself (a close button destroying its popup).

namespace detail {

// The part of a signal that connection tokens reach. Tokens hold it weakly, so a token outliving
// its signal is harmless.
class SignalCore {
public:
    virtual ~SignalCore() = default;
    virtual void disconnect(uint64_t id) = 0;
    virtual bool connected(uint64_t id) const = 0;
};

}  // namespace detail

// A token for one connected handler. Copies name the same connection; dropping a token leaves
// the handler connected (use ScopedConnection to tie it to a scope).
class Connection {
public:
    Connection() = default;

    // Safe to call twice, after the signal is gone, and from inside a handler.
    void disconnect();
    bool connected() const;
    explicit operator bool() const { return connected(); }

private:
    template <class...>
    friend class Signal;
    Connection(std::weak_ptr<detail::SignalCore> core, uint64_t id) : m_Core(std::move(core)), m_Id(id) {}

    std::weak_ptr<detail::SignalCore> m_Core;
    uint64_t m_Id = 0;
};

// Disconnects its connection when it goes (or is given another one). Move-only.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection connection) : m_Connection(std::move(connection)) {}
    ~ScopedConnection() { m_Connection.disconnect(); }
    ScopedConnection(ScopedConnection&& other) noexcept : m_Connection(other.release()) {}
    ScopedConnection& operator=(ScopedConnection&& other) noexcept;
    ScopedConnection& operator=(Connection connection);
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    void disconnect() { m_Connection.disconnect(); }
    bool connected() const { return m_Connection.connected(); }
    explicit operator bool() const { return connected(); }
    // Hands the connection back without disconnecting it.
    Connection release() { return std::exchange(m_Connection, Connection{}); }

private:
    Connection m_Connection;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() = default;
    // Its handlers go with it; tokens read as disconnected afterwards.
    ~Signal() { close(); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    // The connections move along with the handlers.
    Signal(Signal&& other) noexcept : m_Core(std::move(other.m_Core)) {}
    Signal& operator=(Signal&& other) noexcept {
        if (this != &other) {
            close();
            m_Core = std::move(other.m_Core);
        }
        return *this;
    }

    // An empty handler connects nothing and gives a token that is not connected.
    Connection connect(Handler handler) { return add(std::move(handler), nullptr); }

    // Bound to an owner object: once the owner is destroyed its handler is skipped and dropped.
    // A destroyed (or null) owner connects nothing.
    Connection connect(const Object* owner, Handler handler) {
        if (!owner || !owner->alive()) return {};
        return add(std::move(handler), owner->lifeBlock());
    }
    template <class T>
    Connection connect(const Handle<T>& owner, Handler handler) {
        return connect(static_cast<const Object*>(owner.get()), std::move(handler));
    }
    // A member function of the owner: `clicked.connect(this, &Menu::onPlay)`.
    template <class T>
    Connection connect(T* owner, void (T::*method)(Args...)) {
        return connect(static_cast<const Object*>(owner), [owner, method](Args... args) { (owner->*method)(args...); });
    }
    template <class T>
    Connection connect(const T* owner, void (T::*method)(Args...) const) {
        return connect(static_cast<const Object*>(owner), [owner, method](Args... args) { (owner->*method)(args...); });
    }

    // Calls every handler connected before the call, in connection order.
    void emit(Args... args) {
        if (!m_Core) return;
        // Held for the whole emit: a handler may destroy this signal, and its slots must stay.
        std::shared_ptr<Core> core = m_Core;
        EmitScope scope(*core);
        const std::size_t count = core->slots.size();
        for (std::size_t i = 0; i < count && !core->closed; ++i) {
            Slot& slot = *core->slots[i];
            if (!slot.live) continue;
            if (slot.owner && !slot.owner->alive) {
                core->drop(slot);
                continue;
            }
            slot.handler(args...);
        }
    }

    void disconnectAll() {
        if (!m_Core) return;
        for (auto& slot : m_Core->slots) m_Core->drop(*slot);
        m_Core->compact();
    }

    // Connected handlers (those of destroyed owners count until the next emit drops them).
    std::size_t size() const {
        std::size_t n = 0;
        if (m_Core)
            for (const auto& slot : m_Core->slots) n += slot->live ? 1 : 0;
        return n;
    }
    bool empty() const { return size() == 0; }

private:
    struct Slot {
        uint64_t id = 0;
        Handler handler;
        std::shared_ptr<LifeBlock> owner;  // null when not bound to an owner
        bool live = true;
    };

    class Core final : public detail::SignalCore {
    public:
        // Each slot on its own, so a handler running while another connects does not move.
        std::vector<std::unique_ptr<Slot>> slots;
        uint64_t nextId = 1;
        int emitting = 0;
        bool dirty = false;
        bool closed = false;

        void drop(Slot& slot) {
            if (!slot.live) return;
            slot.live = false;
            dirty = true;
        }
        // Dead slots leave once no emit walks the list, one at a time so that nothing is
        // allocated: a dropped handler's captures may disconnect or connect in turn, and find
        // the list whole when they do.
        void compact() {
            if (emitting > 0 || !dirty) return;
            dirty = false;
            for (std::size_t i = 0; i < slots.size();) {
                if (slots[i]->live) {
                    ++i;
                    continue;
                }
                std::unique_ptr<Slot> dead = std::move(slots[i]);
                slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
                dead.reset();
            }
        }
        void disconnect(uint64_t id) override {
            for (auto& slot : slots)
                if (slot->id == id) {
                    drop(*slot);
                    break;
                }
            compact();
        }
        bool connected(uint64_t id) const override {
            for (const auto& slot : slots)
                if (slot->id == id) return slot->live && (!slot->owner || slot->owner->alive);
            return false;
        }
    };

    // Counts the emit in, and out again however the handlers leave (a throw included).
    struct EmitScope {
        Core& core;
        explicit EmitScope(Core& c) : core(c) { ++core.emitting; }
        ~EmitScope() {
            --core.emitting;
            core.compact();
        }
        EmitScope(const EmitScope&) = delete;
        EmitScope& operator=(const EmitScope&) = delete;
    };

    Connection add(Handler handler, std::shared_ptr<LifeBlock> owner) {
        if (!handler) return {};
        if (!m_Core) m_Core = std::make_shared<Core>();
        auto slot = std::make_unique<Slot>();
        slot->id = m_Core->nextId++;
        slot->handler = std::move(handler);
        slot->owner = std::move(owner);
        const uint64_t id = slot->id;
        m_Core->slots.push_back(std::move(slot));
        return Connection(m_Core, id);
    }

    void close() {
        if (!m_Core) return;
        m_Core->closed = true;
        disconnectAll();
        m_Core.reset();
    }

    std::shared_ptr<Core> m_Core;
};

// The connecting face of a signal, for a class that raises the signal itself and lets others
// only listen: `Sink<> clicked() { return m_Clicked; }`.
template <class... Args>
class Sink {
public:
    Sink(Signal<Args...>& signal) : m_Signal(&signal) {}

    template <class... A>
    Connection connect(A&&... args) {
        return m_Signal->connect(std::forward<A>(args)...);
    }
    std::size_t size() const { return m_Signal->size(); }
    bool empty() const { return m_Signal->empty(); }

private:
    Signal<Args...>* m_Signal;
};

}  // namespace engine
