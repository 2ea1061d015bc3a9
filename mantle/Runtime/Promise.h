/*
 * Couples a value of type T with an atomic state and three callback lists, and keeps settling
 * apart from delivery. The settling methods store a value or an exception and move the state on; a
 * later MoveNext hands the outcome to the callbacks and empties the lists. While the state is
 * pending, MoveNext returns true, which keeps the Stepping routine or the AwaitBlocking loop
 * going. Reset makes the same object pending again, so one promise can serve several rounds. Just
 * the state is atomic: the value, the exception and the lists are plain members without a lock.
 */
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/routine/Routine.h"
#include "mantle/Objects/ActiveScene.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/TypeNames.h"
#include "mantle/Types/Exceptions.h"

namespace Larkspan::Mantle {

// A one-shot result that arrives later: a value, a failure, or nothing because the waiter gave
// up. Its callbacks run only when it is stepped (by the shared runner through AwaitCoroutine,
// by AwaitBlocking, or by Dispose); settling never runs a callback by itself. Held through
// std::shared_ptr, so the runner and the waiters share it.
template <typename T>
class Promise : public std::enable_shared_from_this<Promise<T>> {
public:
    enum class State : int { Pending = 0, Failed = 1, Forgotten = 2, Succeeded = 3 };

    using SuccessAction = std::function<void(const T&)>;
    using FailureAction = std::function<void(const std::exception_ptr&)>;
    using CompletionAction = std::function<void()>;
    // Identifies an added callback for its removal.
    using CallbackId = std::uint64_t;
    // Append numbers its callbacks from 1, which leaves 0 for the default action. The Add methods
    // also return 0 when they have stored nothing.
    static constexpr CallbackId DEFAULT_FAILURE_ACTION = 0;

    explicit Promise(bool squelchDefaultFailAction = false) {
        if (!squelchDefaultFailAction) AddDefaultFailureAction();
    }
    virtual ~Promise() = default;
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;

    static std::shared_ptr<Promise> Make(bool squelch = false) { return std::make_shared<Promise>(squelch); }
    static std::shared_ptr<Promise> ForgetOnArrival(bool squelch = false) {
        auto p = Make(squelch);
        p->Forget();
        return p;
    }
    // The failure is recorded but not yet delivered: the default logging, unless squelched, waits
    // until the returned promise is stepped. The flotsam is a value that travels with the failure
    // and stays readable through Value().
    static std::shared_ptr<Promise> FailOnArrival(T flotsam, bool squelch = false) {
        auto p = Make(squelch);
        p->FailWith(std::move(flotsam));
        return p;
    }
    static std::shared_ptr<Promise> FailOnArrival(std::exception_ptr ex, bool squelch = false) {
        auto p = Make(squelch);
        p->FailWith(std::move(ex));
        return p;
    }
    static std::shared_ptr<Promise> SucceedOnArrival(T value, bool squelch = false) {
        auto p = Make(squelch);
        p->CompleteWith(std::move(value));
        return p;
    }

    // --- queries ----------------------------------------------------------------------------
    const T& Value() const { return m_Value; }
    State GetState() const { return m_State.load(); }
    bool IsCompleted() const { return GetState() != State::Pending; }
    bool IsForgotten() const { return GetState() == State::Forgotten; }
    bool IsSucceeded() const { return GetState() == State::Succeeded; }
    bool IsFailed() const { return GetState() == State::Failed; }
    const std::exception_ptr& Exception() const { return m_Exception; }
    // Reads the value in any state. Before settling that is T's default, or whatever Maybe has put
    // there.
    operator const T&() const { return m_Value; }
    // An absent promise reads as T's default.
    static T ValueOf(const std::shared_ptr<Promise>& promise) { return promise ? promise->m_Value : T{}; }

    static const char* StateName(State state) {
        switch (state) {
            case State::Pending: return "Pending";
            case State::Failed: return "Failed";
            case State::Forgotten: return "Forgotten";
            case State::Succeeded: return "Succeeded";
        }
        return "Pending";
    }

    virtual std::string ToString() const {
        return TypeNames::Of<Promise>() + "(" + StateName(GetState()) + "): \"" + ValueText(m_Value) + "\"";
    }

    // --- settling ---------------------------------------------------------------------------
    Promise& Maybe(T value) {
        // Stores a provisional value without settling, so a later Complete() can succeed with it.
        // Once the promise is settled the value is left alone.
        if (GetState() == State::Pending) m_Value = std::move(value);
        return *this;
    }
    Promise& Complete() {
        if (GetState() == State::Pending) m_State = State::Succeeded;
        return *this;
    }
    Promise& CompleteWith(T value) {
        const State s = GetState();
        // A second success may replace the value, but a failed or forgotten promise keeps its
        // outcome. After Forget(), a late CompleteWith(5) therefore changes nothing.
        if (s == State::Pending || s == State::Succeeded) {
            // The value goes in before the state, so a pending promise is not seen as succeeded
            // while its value is still missing.
            m_Value = std::move(value);
            m_State = State::Succeeded;
        }
        return *this;
    }
    Promise& Forget() {
        // Unconditional, unlike the other settling methods: even a succeeded promise becomes
        // forgotten. This is also the way round RefuseFailure, which turns down a failure only
        // while the state is Succeeded.
        m_State = State::Forgotten;
        return *this;
    }
    Promise& Fail() {
        if (RefuseFailure()) return *this;
        m_State = State::Failed;
        return *this;
    }
    Promise& FailWith(T flotsam) {
        if (RefuseFailure()) return *this;
        m_Value = std::move(flotsam);
        m_State = State::Failed;
        return *this;
    }
    Promise& FailWith(std::exception_ptr ex) {
        if (RefuseFailure()) {
            // The refused exception is not stored in the promise; it goes to the console so that
            // it does not vanish unseen.
            MConsole::NFE(Exceptions::Silenced(ex));
            return *this;
        }
        m_State = State::Failed;
        if (ex) {
            // Repeated failures add up. Failing with A keeps A, failing with the same A again
            // changes nothing, and failing with B after that leaves a MultiException made from A
            // and B. A null exception still fails the promise but adds nothing here.
            if (!m_Exception) m_Exception = std::move(ex);
            else if (m_Exception != ex) m_Exception = MultiException::Create(m_Exception, std::move(ex));
        }
        return *this;
    }
    Promise& FailWithBrief(std::string_view msg) {
        return FailWith(std::make_exception_ptr(FauxException(std::string(msg))));
    }

    // --- callbacks --------------------------------------------------------------------------
    CallbackId AddSucceeded(SuccessAction action) {
        // On a promise that has already succeeded the callback runs inside this call, even if no
        // step has happened yet, so it can run ahead of callbacks that were queued earlier. On a
        // failed or forgotten promise it is dropped, and the 0 returned tells that there is
        // nothing to remove.
        const State s = GetState();
        if (s == State::Pending) return Append(m_OnSucceeded, std::move(action));
        if (s == State::Succeeded && action) action(m_Value);
        return 0;
    }
    CallbackId AddFailed(FailureAction action) {
        const State s = GetState();
        if (s == State::Pending) return Append(m_OnFailed, std::move(action));
        if (s == State::Failed && action) action(m_Exception);
        return 0;
    }
    CallbackId AddCompleted(CompletionAction action) {
        if (GetState() == State::Pending) return Append(m_OnCompleted, std::move(action));
        // Completion covers any settled state, so a forgotten or failed promise runs this at once
        // too.
        if (action) action();
        return 0;
    }
    void RemoveSucceeded(CallbackId id) { Remove(m_OnSucceeded, id); }
    void RemoveFailed(CallbackId id) { Remove(m_OnFailed, id); }
    void RemoveCompleted(CallbackId id) { Remove(m_OnCompleted, id); }
    void SquelchDefaultFailureAction() { Remove(m_OnFailed, DEFAULT_FAILURE_ACTION); }

    // --- stepping ---------------------------------------------------------------------------
    // One step of the promise as a routine: true while it still waits (step again next frame),
    // false once settled, after delivering the callbacks.
    virtual bool MoveNext() {
        const State s = GetState();
        if (s == State::Pending) return true;
        if (s == State::Failed) {
            // The list is moved out before the loop, so a callback may add, remove or clear
            // callbacks without disturbing the iteration, and a nested step finds nothing to run
            // twice.
            auto failed = std::exchange(m_OnFailed, {});
            for (auto& [id, action] : failed) action(m_Exception);
        } else if (s == State::Succeeded) {
            auto succeeded = std::exchange(m_OnSucceeded, {});
            for (auto& [id, action] : succeeded) {
                action(m_Value);
                // Checked after each callback, since one of them may have changed the outcome for
                // those behind it.
                if (GetState() != State::Succeeded) break;
            }
            // A success callback that refused the value (forgotten, then failed) turns this step
            // into a failure: the later success callbacks are skipped and the failure callbacks,
            // the default logging one among them, hear it.
            if (GetState() == State::Failed) {
                auto failed = std::exchange(m_OnFailed, {});
                for (auto& [id, action] : failed) action(m_Exception);
            }
        }
        // A forgotten promise comes straight here, so its success and failure callbacks are
        // dropped unheard while the completion callbacks below still run. The exception is let go
        // as well: after this step Exception() reads null, though the state stays as it was.
        m_Exception = nullptr;
        m_OnSucceeded.clear();
        m_OnFailed.clear();
        auto completed = std::exchange(m_OnCompleted, {});
        for (auto& [id, action] : completed) action();
        return false;
    }

    // Settled: one step now (the callbacks run at once). Pending: stepped once per frame on the
    // shared runner until settled.
    void AwaitCoroutine() {
        // The pending branch needs the promise to be owned by a shared_ptr, as Make provides,
        // because shared_from_this throws without one.
        if (IsCompleted()) MoveNext();
        else ActiveScene::Coroutines().Run(Stepping(this->shared_from_this()));
    }
    void AwaitCoroutine(std::string_view key) {
        if (IsCompleted()) MoveNext();
        else ActiveScene::Coroutines().Run(Stepping(this->shared_from_this()), CoroutineKey(key));
    }
    // Pending: runs under a fresh unique key, returned in key. Settled: steps now, key "".
    void AwaitCoroutineWithKey(std::string& key) {
        if (IsCompleted()) {
            MoveNext();
            key.clear();
        } else {
            ActiveScene::Coroutines().RunWithGuid(Stepping(this->shared_from_this()), key);
        }
    }

    // Steps until settled; callers settle first and use it to deliver the callbacks now.
    void AwaitBlocking() {
        // Nothing in the loop sleeps or yields, so a pending promise keeps the thread busy until
        // another thread settles it.
        while (MoveNext()) {
        }
    }

    virtual void Reset() {
        // Values with a Dispose method get it called before being overwritten. Callbacks still
        // waiting are then dropped without being run.
        if constexpr (requires(T& v) { v.Dispose(); }) m_Value.Dispose();
        m_Value = T{};
        m_State = State::Pending;
        m_Exception = nullptr;
        m_OnSucceeded.clear();
        m_OnCompleted.clear();
        m_OnFailed.clear();
        AddDefaultFailureAction();
    }

    // Delivers a settled outcome before wiping it. On a pending promise the step does nothing, so
    // its callbacks are discarded by Reset.
    virtual void Dispose() {
        MoveNext();
        Reset();
    }

private:
    // Takes the pointer by value so that the routine's frame owns a share: the promise stays alive
    // while it is being stepped, even if the other holders let go.
    static engine::Routine Stepping(std::shared_ptr<Promise> promise) {
        while (promise->MoveNext()) co_await engine::nextFrame();
    }

    template <typename F>
    using List = std::vector<std::pair<CallbackId, F>>;

    template <typename F>
    CallbackId Append(List<F>& list, F action) {
        if (!action) return 0;
        // Incremented before use, so the first id is 1.
        const CallbackId id = ++m_NextId;
        list.emplace_back(id, std::move(action));
        return id;
    }
    template <typename F>
    static void Remove(List<F>& list, CallbackId id) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->first == id) {
                list.erase(it);
                return;
            }
        }
    }

    void AddDefaultFailureAction() {
        m_OnFailed.emplace_back(DEFAULT_FAILURE_ACTION, [](const std::exception_ptr& ex) { MConsole::NFE(ex); });
    }

    bool RefuseFailure() {
        // Failed and Forgotten pass, which lets failures accumulate and lets a forgotten promise
        // still fail.
        if (GetState() != State::Succeeded) return false;
        MConsole::Warn<Promise>("Cannot fail a Promise once it's already completed!");
        return true;
    }

    static std::string ValueText(const T& value) {
        // The order of the tests matters: text is taken as it is, and bool comes before streaming,
        // which would print 1 or 0. A type that fits none of them shows its type name.
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            return value ? "True" : "False";
        } else if constexpr (requires(std::ostream& os, const T& v) { os << v; }) {
            std::ostringstream os;
            os << value;
            return os.str();
        } else {
            return TypeNames::Of<T>();
        }
    }

    T m_Value{};
    std::atomic<State> m_State{State::Pending};
    std::exception_ptr m_Exception;
    List<SuccessAction> m_OnSucceeded;
    List<FailureAction> m_OnFailed;
    List<CompletionAction> m_OnCompleted;
    // Not set back by Reset, so an id from an earlier round cannot match a callback added later.
    CallbackId m_NextId = 0;
};

}  // namespace Larkspan::Mantle
