#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/event/Signal.h"

namespace engine {

namespace detail {
struct SharedSignalTokens;
}  // namespace detail

// Tokens of shared signals are the plain signals' Connection; this specialisation, a friend of
// Connection like every Signal, is the one place that makes them.
template <>
class Signal<detail::SharedSignalTokens> {
public:
    static Connection make(std::weak_ptr<detail::SignalCore> core, uint64_t id) { return Connection(std::move(core), id); }
};

// A signal whose handlers may be connected, disconnected and called from any thread: for events
// that an SDK raises on its own callback thread while the main thread subscribes. The handler
// list is an immutable snapshot replaced in one atomic step (compare and swap, retried), so an
// emit on one thread sees the old or the new list, never a torn one.
//   SharedSignal<const Info&> paid;
//   ScopedConnection c = paid.connect([](const Info& i) { ... });
//   paid.emit(info);   // any thread
// Handlers run in connection order on the emitting thread. One connected during an emit waits for
// the next emit; one disconnected before its turn in an emit is not called after (on another
// thread a handler already running finishes). Emitting allocates nothing; a handler may destroy
// the signal. Handlers are not bound to owner objects: hold the token for as long as they listen.
template <class... Args>
class SharedSignal {
public:
    using Handler = std::function<void(Args...)>;

    SharedSignal() : m_Core(std::make_shared<Core>()) {}
    ~SharedSignal() { m_Core->clear(); }
    SharedSignal(const SharedSignal&) = delete;
    SharedSignal& operator=(const SharedSignal&) = delete;

    // An empty handler connects nothing and gives a token that is not connected.
    Connection connect(Handler handler) {
        if (!handler) return {};
        auto slot = std::make_shared<Slot>();
        slot->id = m_Core->nextId.fetch_add(1, std::memory_order_relaxed);
        slot->handler = std::move(handler);
        const uint64_t id = slot->id;
        m_Core->update([&](List& list) { list.push_back(slot); });
        return Signal<detail::SharedSignalTokens>::make(m_Core, id);
    }

    void emit(Args... args) const {
        // Held for the whole emit: a handler may destroy this signal.
        std::shared_ptr<Core> core = m_Core;
        std::shared_ptr<const List> list = core->slots.load(std::memory_order_acquire);
        for (const auto& slot : *list)
            if (slot->live.load(std::memory_order_acquire)) slot->handler(args...);
    }

    void disconnectAll() { m_Core->clear(); }
    std::size_t size() const { return m_Core->slots.load(std::memory_order_acquire)->size(); }
    bool empty() const { return size() == 0; }

private:
    struct Slot {
        uint64_t id = 0;
        Handler handler;
        std::atomic<bool> live{true};
    };
    using List = std::vector<std::shared_ptr<Slot>>;

    class Core final : public detail::SignalCore {
    public:
        std::atomic<std::shared_ptr<const List>> slots{std::make_shared<const List>()};
        std::atomic<uint64_t> nextId{1};

        // Builds the next list from the current one and swaps it in, again when another thread
        // swapped first.
        template <class Change>
        void update(Change&& change) {
            std::shared_ptr<const List> current = slots.load(std::memory_order_acquire);
            for (;;) {
                auto next = std::make_shared<List>(*current);
                change(*next);
                std::shared_ptr<const List> replacement = std::move(next);
                if (slots.compare_exchange_weak(current, replacement, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
                    return;
            }
        }
        void disconnect(uint64_t id) override {
            update([id](List& list) {
                for (auto it = list.begin(); it != list.end(); ++it)
                    if ((*it)->id == id) {
                        (*it)->live.store(false, std::memory_order_release);
                        list.erase(it);
                        return;
                    }
            });
        }
        bool connected(uint64_t id) const override {
            for (const auto& slot : *slots.load(std::memory_order_acquire))
                if (slot->id == id) return true;
            return false;
        }
        void clear() {
            std::shared_ptr<const List> old = slots.exchange(std::make_shared<const List>(), std::memory_order_acq_rel);
            for (const auto& slot : *old) slot->live.store(false, std::memory_order_release);
        }
    };

    std::shared_ptr<Core> m_Core;
};

// The connecting face of a shared signal, for a class that raises it itself.
template <class... Args>
class SharedSink {
public:
    SharedSink(SharedSignal<Args...>& signal) : m_Signal(&signal) {}

    Connection connect(typename SharedSignal<Args...>::Handler handler) { return m_Signal->connect(std::move(handler)); }
    std::size_t size() const { return m_Signal->size(); }
    bool empty() const { return m_Signal->empty(); }

private:
    SharedSignal<Args...>* m_Signal;
};

}  // namespace engine
