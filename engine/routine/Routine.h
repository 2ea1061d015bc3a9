#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"
#include "engine/routine/AsyncOperation.h"
#include "engine/core/BlockPool.h"

namespace engine {

class Component;
class Routine;
class RoutineHandle;

namespace detail {
struct RoutineState;

enum class WaitKind : uint8_t { Frame, ScaledTime, RealTime, FixedStep, EndOfFrame, Poll };

// What a suspended routine waits for. Polls answer "keep waiting" for their object.
struct Wait {
    WaitKind kind = WaitKind::Frame;
    int64_t frame = 0;
    double until = 0;
    bool (*keepWaiting)(void*) = nullptr;
    void* object = nullptr;
};

// Registers the routine with the frame loop until the wait is over. Defined with the scheduler.
void schedule(RoutineState& state, std::coroutine_handle<> resumeAt, const Wait& wait);
int64_t currentFrame();
double currentScaledTime();
double currentRealTime();
// For awaiting a started routine through its handle.
bool stateDone(const RoutineState& state);
void addWaiter(RoutineState& state, int delta);
std::exception_ptr takeFailure(RoutineState& state);
}  // namespace detail

// Waits. Each is a small value; keeping one and awaiting it again re-arms it from that moment,
// so a routine looping on a stored wait allocates nothing per frame.
struct NextFrame {};
struct WaitFrames {
    int count = 1;
};
// Seconds of scaled time (stops while the time scale is 0).
struct WaitSeconds {
    double seconds = 0;
};
// Seconds of real time, ignoring the time scale.
struct WaitRealSeconds {
    double seconds = 0;
};
struct NextFixedStep {};
struct EndOfFrame {};
// Checked at the await (no wait when already true) and then once per frame after the updates.
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

inline NextFrame nextFrame() { return {}; }
inline WaitFrames waitFrames(int count) { return {count}; }
inline WaitSeconds waitSeconds(double seconds) { return {seconds}; }
inline WaitRealSeconds waitRealSeconds(double seconds) { return {seconds}; }
inline NextFixedStep nextFixedStep() { return {}; }
inline EndOfFrame endOfFrame() { return {}; }
namespace detail {
// GCC 12 copies a lambda (or aggregate) temporary of a co_await expression bit for bit and
// destroys both copies, so what such a lambda owns is released twice. A predicate that owns
// something (a shared pointer, a handle, a string) is named before the await and passed by name.
template <class F>
concept SafeAwaitedPredicate = std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;
}  // namespace detail

template <class F>
    requires std::constructible_from<std::function<bool()>, F> && detail::SafeAwaitedPredicate<F>
WaitUntil waitUntil(F&& p) {
    return {std::function<bool()>(std::forward<F>(p))};
}
template <class F>
    requires std::constructible_from<std::function<bool()>, F> && detail::SafeAwaitedPredicate<F>
WaitWhile waitWhile(F&& p) {
    return {std::function<bool()>(std::forward<F>(p))};
}

// Anything with `bool keepWaiting()` can be awaited: checked at the await and then once per frame.
template <class T>
concept KeepWaiting = requires(T& t) {
    { t.keepWaiting() } -> std::convertible_to<bool>;
};

// How a started routine ended, for RoutineOptions::onEnd.
enum class RoutineEnd { Completed, Stopped, Failed };

// A resumable routine: a coroutine function returning Routine. It does nothing until started
// on a host component (Component::startRoutine), which runs its first step inside the call.
// Inside, `co_await` one of the waits above, another Routine (nested: runs at once, resumes the
// caller when it ends, and hands its exception to the caller), a RoutineHandle (waits until that
// started routine ends), an AsyncOperation, or any KeepWaiting object.
class Routine {
public:
    struct promise_type;
    using Coro = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : m_Coro(std::exchange(o.m_Coro, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            m_Coro = std::exchange(o.m_Coro, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    explicit operator bool() const { return static_cast<bool>(m_Coro); }
    // The name of the function that made this routine ("Game::Ball::fall"); routines made by the
    // same function share it, so code can key routines by kind.
    std::string kindName() const;
    // The compiler's signature of that function, from which the kind name is made.
    const char* signature() const;

    Coro release() { return std::exchange(m_Coro, {}); }

private:
    friend struct NestedAwaiter;
    explicit Routine(Coro coro) : m_Coro(coro) {}
    void destroy() {
        if (m_Coro) std::exchange(m_Coro, {}).destroy();
    }
    Coro m_Coro;
};

// Turns a compiler-provided function signature into the routine's kind name.
std::string routineKindFromSignature(std::string_view signature);

struct ScheduledAwaiter {
    detail::RoutineState* state;
    detail::Wait wait;
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> h) { detail::schedule(*state, h, wait); }
    void await_resume() const noexcept {}
};

struct NestedAwaiter {
    Routine child;
    detail::RoutineState* state;
    bool await_ready() const noexcept { return !child.m_Coro; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent);
    void await_resume();
};

template <class Pred, bool Until>
struct PredicateAwaiter {
    detail::RoutineState* state;
    Pred predicate;
    static bool keepWaiting(void* self) {
        auto& p = static_cast<PredicateAwaiter*>(self)->predicate;
        return Until ? !p() : static_cast<bool>(p());
    }
    bool await_ready() { return !keepWaiting(this); }
    void await_suspend(std::coroutine_handle<> h) {
        detail::Wait w;
        w.kind = detail::WaitKind::Poll;
        w.keepWaiting = &PredicateAwaiter::keepWaiting;
        w.object = this;
        detail::schedule(*state, h, w);
    }
    void await_resume() const noexcept {}
};

template <class T>
struct ObjectAwaiter {
    detail::RoutineState* state;
    T* object;
    static bool keepWaiting(void* o) { return static_cast<bool>(static_cast<T*>(o)->keepWaiting()); }
    bool await_ready() { return !keepWaiting(object); }
    void await_suspend(std::coroutine_handle<> h) {
        detail::Wait w;
        w.kind = detail::WaitKind::Poll;
        w.keepWaiting = &ObjectAwaiter::keepWaiting;
        w.object = object;
        detail::schedule(*state, h, w);
    }
    void await_resume() const noexcept {}
};

struct AsyncAwaiter {
    detail::RoutineState* state;
    std::shared_ptr<AsyncOperation> op;
    static bool keepWaiting(void* self) {
        auto& o = static_cast<AsyncAwaiter*>(self)->op;
        return o && !o->isDone();
    }
    bool await_ready() { return !keepWaiting(this); }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};

struct HandleAwaiter {
    detail::RoutineState* state;
    std::shared_ptr<detail::RoutineState> awaited;
    bool registered = false;
    HandleAwaiter(detail::RoutineState* s, std::shared_ptr<detail::RoutineState> a)
        : state(s), awaited(std::move(a)) {}
    HandleAwaiter(const HandleAwaiter&) = delete;
    ~HandleAwaiter();
    static bool keepWaiting(void* self);
    bool await_ready() { return !awaited || detail::stateDone(*awaited); }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume();
};

struct Routine::promise_type {
    // The default argument is evaluated where the coroutine is called, so it names the routine
    // function itself: that is the routine's kind. Compilers without source_location (the fuzz
    // build's clang) give the bare function name.
#if defined(__cpp_lib_source_location)
    promise_type(std::source_location where = std::source_location::current()) noexcept
        : m_Function(where.function_name()) {}
#else
    struct FunctionName {
        explicit FunctionName(const char* n) : name(n) {}
        const char* name;
    };
    promise_type(FunctionName where = FunctionName(__builtin_FUNCTION())) noexcept : m_Function(where.name) {}
#endif

    // Frames come from the block pool: routines are started and dropped by the thousand.
    static void* operator new(std::size_t bytes) { return BlockPool::allocate(bytes, BlockPool::Shelf::RoutineFrames); }
    static void operator delete(void* frame, std::size_t bytes) noexcept {
        BlockPool::deallocate(frame, bytes, BlockPool::Shelf::RoutineFrames);
    }

    Routine get_return_object() { return Routine(Coro::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Coro h) noexcept;
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { m_Exception = std::current_exception(); }

    ScheduledAwaiter await_transform(NextFrame) { return frames(1); }
    ScheduledAwaiter await_transform(WaitFrames w) { return frames(w.count); }
    ScheduledAwaiter await_transform(WaitSeconds w) {
        return timed(detail::WaitKind::ScaledTime, detail::currentScaledTime() + w.seconds);
    }
    ScheduledAwaiter await_transform(WaitRealSeconds w) {
        return timed(detail::WaitKind::RealTime, detail::currentRealTime() + w.seconds);
    }
    ScheduledAwaiter await_transform(NextFixedStep) { return kind(detail::WaitKind::FixedStep); }
    ScheduledAwaiter await_transform(EndOfFrame) { return kind(detail::WaitKind::EndOfFrame); }
    PredicateAwaiter<std::function<bool()>, true> await_transform(WaitUntil w) {
        return {m_State, std::move(w.predicate)};
    }
    PredicateAwaiter<std::function<bool()>, false> await_transform(WaitWhile w) {
        return {m_State, std::move(w.predicate)};
    }
    NestedAwaiter await_transform(Routine&& child) { return {std::move(child), m_State}; }
    HandleAwaiter await_transform(const RoutineHandle& handle);
    AsyncAwaiter await_transform(std::shared_ptr<AsyncOperation> op) { return {m_State, std::move(op)}; }
    template <KeepWaiting T>
    ObjectAwaiter<std::remove_reference_t<T>> await_transform(T&& object) {
        return {m_State, &object};
    }

    const char* m_Function;
    // The started routine this coroutine runs in (shared by nested routines).
    detail::RoutineState* m_State = nullptr;
    std::coroutine_handle<> m_Parent;
    std::exception_ptr m_Exception;

private:
    ScheduledAwaiter frames(int count) {
        detail::Wait w;
        w.kind = detail::WaitKind::Frame;
        w.frame = detail::currentFrame() + count;
        return {m_State, w, count <= 0};
    }
    ScheduledAwaiter timed(detail::WaitKind k, double until) {
        detail::Wait w;
        w.kind = k;
        w.until = until;
        return {m_State, w, false};
    }
    ScheduledAwaiter kind(detail::WaitKind k) {
        detail::Wait w;
        w.kind = k;
        return {m_State, w, false};
    }
};

// Options for a start: a kind name in place of the function's, a guard checked before every
// later step (false stops the routine for good), and a callback run once when it ends.
struct RoutineOptions {
    std::string kindName;
    // In place of a kind name: the signature of another routine's function (Routine::signature),
    // whose name becomes the kind, worked out only when asked for. A wrapper passes the one of
    // the routine it runs, at no cost per start.
    const char* kindSignature = nullptr;
    std::function<bool()> keepRunning;
    std::function<void(RoutineEnd)> onEnd;
    // An end callback that allocates nothing, for callers that start routines by the thousand:
    // a plain function, run once when the routine ends (after onEnd), with the context object,
    // which the routine holds until then.
    void (*onEndWith)(void* context, RoutineEnd) = nullptr;
    std::shared_ptr<void> onEndContext;
};

// The handle of a started routine. A default handle (a refused start) is none. Stopping twice,
// or stopping one that already ended, is safe.
class RoutineHandle {
public:
    RoutineHandle() = default;
    // A component copied from a template does not share the template's routines.
    RoutineHandle(const RoutineHandle& o) : m_State(detail::t_CopySession ? nullptr : o.m_State) {}
    RoutineHandle& operator=(const RoutineHandle& o) {
        m_State = detail::t_CopySession ? nullptr : o.m_State;
        return *this;
    }
    RoutineHandle(RoutineHandle&&) noexcept = default;
    RoutineHandle& operator=(RoutineHandle&&) noexcept = default;

    // Set: the start was accepted (the routine may already have ended).
    explicit operator bool() const { return m_State != nullptr; }
    bool empty() const { return m_State == nullptr; }
    // Ended, failed or stopped (true for none).
    bool done() const;
    bool running() const { return !done(); }
    void stop();
    // Drops the reference without stopping.
    void reset() { m_State.reset(); }
    std::string kindName() const;
    // The host it was started on, null once the host is gone or for none.
    Component* host() const;

    bool operator==(const RoutineHandle& o) const { return m_State == o.m_State; }

private:
    friend struct Routine::promise_type;
    friend RoutineHandle startRoutine(Component&, Routine, RoutineOptions);
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : m_State(std::move(s)) {}
    std::shared_ptr<detail::RoutineState> m_State;
};

// Starts a routine on a host and runs its first step before returning. Refused (none, with an
// error in the log) when the host is destroyed or its object is inactive; a disabled component
// on an active object may host routines, until its next disable.
RoutineHandle startRoutine(Component& host, Routine routine, RoutineOptions options = {});

// Counters for the frame loop's summary.
struct RoutineStats {
    int64_t resumed = 0;
    int running = 0;
};
RoutineStats routineStats();

}  // namespace engine
