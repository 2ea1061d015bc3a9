/*
 * Runs coroutines step by step on behalf of components. startRoutine moves the coroutine into a
 * shared RoutineState, lists it with its host and runs the first step at once. During a step the
 * state owns itself through `self`; an awaiter calls schedule, which hands that ownership to one
 * of the scheduler's lists, and runList later takes it from there for the next step. Finishing,
 * failing and stopping go through endState, while resetRoutines drops what the lists hold without
 * calling back. Nothing here locks, so it all belongs on one thread.
 */
#include "engine/routine/Routine.h"

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Time.h"
#include "engine/loop/TimeState.h"
#include "engine/routine/RoutineState.h"

namespace engine {

namespace detail {

namespace {

using StatePtr = std::shared_ptr<RoutineState>;

// The three wait lists own the states waiting in them, and `processing` holds the batch runList is
// working through. `resumed` counts steps, `running` the routines started and not yet ended.
struct Scheduler {
    std::vector<StatePtr> frame;
    std::vector<StatePtr> fixed;
    std::vector<StatePtr> endOfFrame;
    std::vector<StatePtr> processing;
    int64_t resumed = 0;
    int running = 0;
};

Scheduler& scheduler() {
    // Kept to the end of the process for the same reason as the world.
    static Scheduler* s = new Scheduler();
    return *s;
}

void removeFromHost(RoutineState& s) {
    Component* host = s.host;
    if (!host) return;
    // Cleared first, so a second call for the same state returns at once.
    s.host = nullptr;
    auto& list = RoutineAccess::routines(*host);
    size_t i = s.hostIndex;
    if (i < list.size() && list[i] == &s) {
        // The last entry fills the gap, so removal needs no shifting but changes the order: taking
        // A out of [A, B, C] leaves [C, B], and C's hostIndex becomes 0.
        list[i] = list.back();
        list[i]->hostIndex = i;
        list.pop_back();
    }
}

void runOnEnd(RoutineState& s, RoutineEnd how) {
    // Both callbacks are moved out before either runs, so they run at most once even if one of
    // them reaches this state again. The local context keeps the object behind callWith alive
    // through the call.
    auto callback = std::move(s.onEnd);
    s.onEnd = nullptr;
    auto callWith = std::exchange(s.onEndWith, nullptr);
    std::shared_ptr<void> context = std::move(s.onEndContext);
    if (callback) callback(how);
    if (callWith) callWith(context.get(), how);
}

void destroyFrame(RoutineState& s) {
    // The handle is emptied before the frame goes, so a destructor inside the frame that leads
    // back here finds nothing left to destroy.
    if (s.root) std::exchange(s.root, {}).destroy();
    s.current = {};
}

// Ends a routine once, whatever the reason. The flag is set before anything else, so calls made
// from the callbacks or from destructors in the frame return at the top. The callbacks run last,
// when the state has already left its host.
void endState(RoutineState& s, RoutineEnd how) {
    if (s.ended) return;
    s.ended = true;
    --scheduler().running;
    removeFromHost(s);
    s.keepRunning = nullptr;
    // A coroutine may only be destroyed while suspended, so one that is stopped from inside its
    // own step keeps its frame until resume regains control.
    if (s.running)
        s.destroyPending = true;  // destroyed when the current step returns
    else
        destroyFrame(s);
    runOnEnd(s, how);
}

void finishState(RoutineState& s) {
    std::exception_ptr failure = s.root ? s.root.promise().m_Exception : nullptr;
    // Stopped during what turned out to be its last step: endState has already run, and only the
    // frame is left.
    if (s.ended) {
        destroyFrame(s);
        return;
    }
    if (failure) {
        // With a waiter the exception is kept for HandleAwaiter to rethrow there; without one the
        // log is the only place it shows. This comes before endState, which clears the host named
        // in the line.
        if (s.waiters > 0)
            s.failure = failure;
        else
            Log::exception("Routine " + s.kindName() + " failed: " + exceptionMessage(failure), s.host ? s.host->name() : "");
    }
    endState(s, failure ? RoutineEnd::Failed : RoutineEnd::Completed);
}

// Runs one step of the routine. `sp` owns it for the step; afterwards the scheduler list it
// registered with owns it, or nothing does when it ended.
void resume(StatePtr&& sp, bool guard) {
    RoutineState& s = *sp;
    s.self = std::move(sp);
    if (guard && s.keepRunning) {
        bool keep = false;
        try {
            keep = s.keepRunning();
        } catch (const std::exception& e) {
            Log::exception("Routine " + s.kindName() + " guard failed: " + e.what());
        }
        // A guard that throws counts as one that said no. The guard may also have ended the
        // routine itself, in which case endState below does nothing.
        if (!keep || s.ended) {
            // `self` points at the state that holds it, so leaving it set would keep the state
            // alive for good.
            StatePtr hold = std::move(s.self);
            endState(s, RoutineEnd::Stopped);
            return;
        }
    }
    s.running = true;
    ++scheduler().resumed;
    // `current` is the innermost coroutine that waited, not always the root.
    s.current.resume();
    s.running = false;
    StatePtr hold = std::move(s.self);  // null when the step registered a wait
    if (s.root && s.root.done())
        finishState(s);
    else if (s.destroyPending)
        destroyFrame(s);
}

bool ready(const RoutineState& s, int64_t frame, double scaled, double real) {
    // Allows for rounding in summed times: a wait until 2.0 is over at 1.9999999999 instead of a
    // frame later.
    constexpr double eps = 1e-9;
    const Wait& w = s.wait;
    switch (w.kind) {
        case WaitKind::Frame: return frame >= w.frame;
        // The timed and polled waits never end in the frame they began in, so even a wait of zero
        // seconds lasts until the next one.
        case WaitKind::ScaledTime: return frame > s.registeredFrame && scaled + eps >= w.until;
        case WaitKind::RealTime: return frame > s.registeredFrame && real + eps >= w.until;
        case WaitKind::Poll: return frame > s.registeredFrame && !w.keepWaiting(w.object);
        default: return true;
    }
}

void runList(std::vector<StatePtr>& list, bool checkWait) {
    Scheduler& sch = scheduler();
    std::vector<StatePtr>& batch = sch.processing;
    // The list is emptied into the batch first, so a routine that waits again during this pass
    // lands in the new list and isn't run twice in one pass.
    batch.swap(list);
    // Only the frame's list checks waits; the clocks are read once for all of them.
    const bool reads = checkWait && !batch.empty();
    const int64_t frame = reads ? timeState().frameCount : 0;
    const double scaled = reads ? timeState().time : 0;
    const double real = reads ? Time::realtimeSinceStartup() : 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        StatePtr& sp = batch[i];
        // Stopping a waiting routine leaves its entry in the list, and it is dropped here. This
        // must come before the wait check, whose object lay in the frame that is now destroyed.
        if (sp->ended) continue;
        if (checkWait) {
            bool go;
            try {
                go = ready(*sp, frame, scaled, real);
            } catch (const std::exception& e) {
                Log::exception("Routine " + sp->kindName() + " wait check failed: " + e.what());
                endState(*sp, RoutineEnd::Failed);
                continue;
            }
            if (!go) {
                // Still waiting: back into the list, with its registered frame unchanged.
                list.push_back(std::move(sp));
                continue;
            }
        }
        resume(std::move(sp), true);
    }
    batch.clear();
}

}  // namespace

std::string RoutineState::kindName() const {
    return kindOverride.empty() ? routineKindFromSignature(function) : kindOverride;
}

// Called by awaiters while their coroutine suspends. `resumeAt` may belong to a nested routine,
// and the next step then goes straight there.
void schedule(RoutineState& s, std::coroutine_handle<> resumeAt, const Wait& wait) {
    s.current = resumeAt;
    s.wait = wait;
    s.registeredFrame = timeState().frameCount;
    // `self` is set only during a step and is moved away by the first wait, so without it there is
    // no ownership to hand to a list.
    if (!s.self) {
        Log::error("Routine " + s.kindName() + " waited outside its own step; it will not resume");
        return;
    }
    Scheduler& sch = scheduler();
    switch (wait.kind) {
        case WaitKind::FixedStep: sch.fixed.push_back(std::move(s.self)); break;
        case WaitKind::EndOfFrame: sch.endOfFrame.push_back(std::move(s.self)); break;
        default: sch.frame.push_back(std::move(s.self)); break;
    }
}

int64_t currentFrame() { return timeState().frameCount; }
double currentScaledTime() { return timeState().time; }
double currentRealTime() { return Time::realtimeSinceStartup(); }

bool stateDone(const RoutineState& s) { return s.ended; }
void addWaiter(RoutineState& s, int delta) { s.waiters += delta; }
std::exception_ptr takeFailure(RoutineState& s) { return s.failure; }

void runFixedStepRoutines() { runList(scheduler().fixed, false); }
void runFrameRoutines() { runList(scheduler().frame, true); }
void runEndOfFrameRoutines() { runList(scheduler().endOfFrame, false); }

std::vector<RoutineState*>& RoutineAccess::routines(Component& c) { return c.m_Routines; }
bool RoutineAccess::attached(const Component& c) { return c.m_Owner != nullptr; }

void stopHostedRoutines(Component& host) {
    auto& routines = RoutineAccess::routines(host);
    if (routines.empty()) return;
    // A copy, since endState takes each routine out of the host's own list.
    std::vector<RoutineState*> copy = routines;
    // Hold each one: ending may drop the last owner of another.
    std::vector<StatePtr> held;
    for (RoutineState* s : copy) {
        if (s->self) held.push_back(s->self);
    }
    for (RoutineState* s : copy) endState(*s, RoutineEnd::Stopped);
}

void resetRoutines() {
    Scheduler& sch = scheduler();
    for (auto* list : {&sch.frame, &sch.fixed, &sch.endOfFrame, &sch.processing}) {
        std::vector<StatePtr> dead;
        // Swapped out first, so destructors that run below can't disturb the list being walked.
        dead.swap(*list);
        for (auto& s : dead) {
            if (!s->ended) {
                // Marked ended and stripped of its callbacks before the frame is destroyed, so a
                // stop() from a destructor in there does nothing.
                s->ended = true;
                s->host = nullptr;
                s->onEnd = nullptr;
                s->onEndWith = nullptr;
                s->onEndContext.reset();
                s->keepRunning = nullptr;
                destroyFrame(*s);
            }
        }
    }
    sch.running = 0;
    sch.resumed = 0;
}

}  // namespace detail

using detail::RoutineState;

std::string Routine::kindName() const { return m_Coro ? routineKindFromSignature(m_Coro.promise().m_Function) : ""; }

const char* Routine::signature() const { return m_Coro ? m_Coro.promise().m_Function : ""; }

std::string routineKindFromSignature(std::string_view sig) {
    // "engine::Routine Game::Ball::fall(int) const" -> "Game::Ball::fall". The parameter list is
    // the last bracketed group; the name starts after the last blank outside brackets before it.
    // Lambdas keep their compiler-given name ("main()::<lambda()>").
    auto afterReturnType = [](std::string_view text) {
        // Blanks inside brackets don't count: in "std::map<int, int> f" the one after the comma is
        // at depth 1, and the result is "f".
        int depth = 0;
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '<' || c == '(')
                ++depth;
            else if (c == '>' || c == ')')
                --depth;
            else if (c == ' ' && depth == 0)
                start = i + 1;
        }
        return text.substr(start);
    };
    // A template's arguments follow in a trailing "[with T = ...]" (or "[T = ...]") that may hold
    // brackets of its own; the name is in front of it.
    if (!sig.empty() && sig.back() == ']') {
        int depth = 0;
        // Read backwards to the bracket that pairs with the last one: "Routine f() [with T = int
        // [3]]" passes over "[3]" at depth 2 and is cut to "Routine f()".
        for (size_t i = sig.size(); i-- > 0;) {
            if (sig[i] == ']')
                ++depth;
            else if (sig[i] == '[' && --depth == 0) {
                sig = sig.substr(0, i);
                while (!sig.empty() && sig.back() == ' ') sig.remove_suffix(1);
                break;
            }
        }
    }
    // Handled before the parameter search, which would take the lambda's own brackets for the
    // parameter list and cut the name short.
    if (sig.find("<lambda") != std::string_view::npos) {
        size_t space = sig.find(' ');
        return std::string(space == std::string_view::npos ? sig : sig.substr(space + 1));
    }
    size_t close = sig.rfind(')');
    if (close == std::string_view::npos) return std::string(afterReturnType(sig));
    int depth = 0;
    size_t open = std::string_view::npos;
    // Pairing brackets from the right copes with parameters that have their own: "run(void
    // (*)(int))" is cut at the first bracket. Starting at the last ')' also drops a trailing
    // "const".
    for (size_t i = close + 1; i-- > 0;) {
        if (sig[i] == ')')
            ++depth;
        else if (sig[i] == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos) return std::string(sig);
    return std::string(afterReturnType(sig.substr(0, open)));
}

// The child shares the parent's state, so a wait inside it suspends the whole chain. Returning its
// handle starts it at once, within the same step.
std::coroutine_handle<> NestedAwaiter::await_suspend(std::coroutine_handle<> parent) {
    auto& p = child.m_Coro.promise();
    p.m_Parent = parent;
    p.m_State = state;
    state->current = child.m_Coro;
    return child.m_Coro;
}

void NestedAwaiter::await_resume() {
    // Brings the child's exception out at the parent's co_await, where the parent can catch it.
    if (child.m_Coro && child.m_Coro.promise().m_Exception) std::rethrow_exception(child.m_Coro.promise().m_Exception);
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Coro h) noexcept {
    auto& p = h.promise();
    // A finished child passes control back to its parent in the same step. Without a parent the
    // no-op handle returns control to detail::resume, which then finds the root done.
    if (p.m_Parent) {
        p.m_State->current = p.m_Parent;
        return p.m_Parent;
    }
    return std::noop_coroutine();
}

void AsyncAwaiter::await_suspend(std::coroutine_handle<> h) {
    detail::Wait w;
    w.kind = detail::WaitKind::Poll;
    w.keepWaiting = &AsyncAwaiter::keepWaiting;
    // The awaiter lives in the suspended coroutine's frame, so the pointer holds for as long as
    // the wait does.
    w.object = this;
    detail::schedule(*state, h, w);
}

HandleAwaiter Routine::promise_type::await_transform(const RoutineHandle& handle) {
    return HandleAwaiter(m_State, handle.m_State);
}

bool HandleAwaiter::keepWaiting(void* self) {
    auto* a = static_cast<HandleAwaiter*>(self);
    return !detail::stateDone(*a->awaited);
}

void HandleAwaiter::await_suspend(std::coroutine_handle<> h) {
    // Counted before the wait begins, so that finishState knows somebody will receive a failure.
    // `registered` makes sure the count is taken back once, by await_resume or by the destructor.
    registered = true;
    detail::addWaiter(*awaited, +1);
    detail::Wait w;
    w.kind = detail::WaitKind::Poll;
    w.keepWaiting = &HandleAwaiter::keepWaiting;
    w.object = this;
    detail::schedule(*state, h, w);
}

void HandleAwaiter::await_resume() {
    if (registered) {
        registered = false;
        detail::addWaiter(*awaited, -1);
    }
    if (awaited && awaited->failure) std::rethrow_exception(awaited->failure);
}

// Does its work only when the waiting coroutine is destroyed before await_resume. Of two waiters,
// the first to go lowers the count from 2 to 1 and leaves the failure to the other.
HandleAwaiter::~HandleAwaiter() {
    if (registered && awaited) {
        detail::addWaiter(*awaited, -1);
        // The only waiter went away before it could receive the failure: report it after all.
        if (awaited->waiters == 0 && awaited->failure) {
            Log::exception("Routine " + awaited->kindName() + " failed: " + exceptionMessage(awaited->failure));
            awaited->failure = nullptr;
        }
    }
}

// An empty handle counts as done.
bool RoutineHandle::done() const { return !m_State || m_State->ended; }

void RoutineHandle::stop() {
    if (m_State && !m_State->ended) detail::endState(*m_State, RoutineEnd::Stopped);
}

std::string RoutineHandle::kindName() const { return m_State ? m_State->kindName() : ""; }

Component* RoutineHandle::host() const { return m_State ? m_State->host : nullptr; }

// Refuses, with a logged error and an empty handle, when there is no routine or the host is dying,
// unattached or inactive. Otherwise the first step has run by the time this returns, so the handle
// may already be done.
RoutineHandle startRoutine(Component& host, Routine routine, RoutineOptions options) {
    if (!routine) {
        Log::error("startRoutine: no routine given", host.name());
        return {};
    }
    // The kind is only named in a refusal's line, so a start that goes ahead never works it out.
    auto kind = [&] {
        if (!options.kindName.empty()) return options.kindName;
        return options.kindSignature ? routineKindFromSignature(options.kindSignature) : routine.kindName();
    };
    if (!host.alive() || detail::RoutineAccess::dying(host) || !detail::RoutineAccess::attached(host)) {
        Log::error("Routine " + kind() + " couldn't be started because its host is destroyed");
        return {};
    }
    if (!host.sceneObject().activeInHierarchy()) {
        Log::error("Routine " + kind() + " couldn't be started because the object '" + host.name() + "' is inactive",
                   host.name());
        return {};
    }
    auto sp = std::allocate_shared<RoutineState>(PoolAllocator<RoutineState>{});
    RoutineState& s = *sp;
    // From here the state owns the coroutine. The refusals above come earlier because their
    // message may still need the name from `routine`.
    s.root = routine.release();
    s.current = s.root;
    s.function = options.kindSignature ? options.kindSignature : s.root.promise().m_Function;
    s.kindOverride = std::move(options.kindName);
    s.keepRunning = std::move(options.keepRunning);
    s.onEnd = std::move(options.onEnd);
    s.onEndWith = options.onEndWith;
    s.onEndContext = std::move(options.onEndContext);
    // Must be set before the first step, since awaiters get the state they schedule from the
    // promise.
    s.root.promise().m_State = &s;
    s.host = &host;
    auto& hosted = detail::RoutineAccess::routines(host);
    s.hostIndex = hosted.size();
    // A host seldom runs more than a few at once: one reservation, not one per doubling, and
    // none in the middle of play when a second one starts.
    if (hosted.capacity() == 0) hosted.reserve(4);
    hosted.push_back(&s);
    // Raised before the first step, which may already end the routine and lower it again.
    ++detail::scheduler().running;
    // Made before resume, which moves `sp` away. The first step runs without asking the guard.
    RoutineHandle handle(sp);
    detail::resume(std::move(sp), false);
    return handle;
}

// Stops every routine of this component whose kind is the given name or ends in it after "::". For
// "Game::Ball::fall", "fall" matches at position 12 with "::" just before it, while "all" has ":f"
// there and doesn't.
void Component::stopRoutine(std::string_view kindName) {
    std::vector<RoutineState*> copy = m_Routines;
    for (RoutineState* s : copy) {
        std::string kind = s->kindName();
        bool match = kind == kindName;
        if (!match && kind.size() > kindName.size() + 2) {
            size_t at = kind.size() - kindName.size();
            match = kind.compare(at, std::string::npos, kindName) == 0 && kind.compare(at - 2, 2, "::") == 0;
        }
        if (match) detail::endState(*s, RoutineEnd::Stopped);
    }
}

void Component::stopAllRoutines() { detail::stopHostedRoutines(*this); }

RoutineStats routineStats() {
    auto& s = detail::scheduler();
    return {s.resumed, s.running};
}

}  // namespace engine
