/*
 * Drives coroutine routines on a host component through a test application whose frames pass when
 * a test calls step or runFrames, so a resume can be pinned to a frame number. startRoutine runs
 * the first step before it returns; later steps run inside the application's frames. The tests
 * follow progress through vectors and counters passed to the coroutine by reference, and its end
 * through the handle, the end callbacks or the captured log. Objects a routine refers to have to
 * stay alive for as long as it can still be resumed.
 */
#include "engine/routine/Routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// Adds nothing to Component; starting, stopping and counting routines all come from the base, so
// any component could take its place.
struct Host : Component {};

// Counts steps a frame at a time, like a small "wait n frames" helper of a library.
struct FrameCountdown {
    int start;
    int remaining;
    explicit FrameCountdown(int n) : start(n), remaining(n) {}
    // With n = 3 the calls return true, true, true, false. The table below expects a resume on
    // frame 3, which fits only if the first call is made by the co_await itself on frame 0. The
    // false answer also restores remaining from start, so the same object can be awaited again for
    // another full count.
    bool keepWaiting() {
        if (remaining-- > 0) return true;
        remaining = start;
        return false;
    }
};

// Members initialise in declaration order, so app is up before object and host are created.
// Teardown runs the other way: trace goes before app, so a routine still waiting at the end of a
// test must not write to trace while it is being destroyed.
class RoutineFixture : public ::testing::Test {
protected:
    testing::TestApp app;
    SceneObject* object = SceneObject::create("host");
    Host* host = object->addComponent<Host>();
    std::vector<std::string> trace;
};

// The callable is taken by value, which places it in the coroutine frame. A temporary passed by
// the caller is gone by the next frame, so a reference parameter would dangle at call().
template <class F>
Routine callAfterAFrame(F call) {
    co_await nextFrame();
    call();
}

// Leaves one entry before its single wait and one after it, so the trace shows which half has run.
// The vector is held by reference and has to outlive the wait.
Routine marks(std::vector<std::string>& trace) {
    trace.push_back("first");
    co_await nextFrame();
    trace.push_back("second");
}

TEST_F(RoutineFixture, FirstStepRunsInsideStartAndTheHandleTellsWhetherItEnded) {
    RoutineHandle h = host->startRoutine(marks(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"first"}));
    ASSERT_TRUE(h);
    EXPECT_FALSE(h.done());
    // The kind is the qualified name of the coroutine function, without return type or parameters.
    EXPECT_EQ(h.kindName(), "engine::{anonymous}::marks");
    app.step();
    EXPECT_EQ(trace.back(), "second");
    EXPECT_TRUE(h.done());

    // Lambda coroutines in these tests take their data as parameters. Parameters are copied into
    // the coroutine frame, whereas captures stay in the closure object and are lost when that
    // object dies before the routine does.
    auto instant = [](int& n) -> Routine {
        ++n;
        co_return;
    };
    int n = 0;
    RoutineHandle ended = host->startRoutine(instant(n));
    EXPECT_EQ(n, 1);
    // A routine that ends inside startRoutine still yields a non-empty handle; an empty one means
    // the start was refused. The host no longer counts it as running, and stopping it, even
    // repeatedly, changes nothing.
    EXPECT_TRUE(ended);
    EXPECT_TRUE(ended.done());
    EXPECT_EQ(host->runningRoutineCount(), 0);
    ended.stop();
    ended.stop();
}

// What one table row's routine can see: where to record its resume, a flag the frame loop raises,
// and an operation the loop completes. Each row gets a fresh context, so a flag or operation used
// up by one row can't release the wait of the next.
struct WaitContext {
    // -1 means not resumed yet. Frame 0 is a real result, left by a routine that didn't suspend at
    // all, so 0 can't serve as the marker.
    int resumed = -1;
    bool flag = false;
    std::shared_ptr<AsyncOperation> op = AsyncOperation::make();
    void mark() { resumed = static_cast<int>(Time::frameCount()); }
};

struct WaitCase {
    const char* name;
    std::function<Routine(WaitContext&)> make;
    double dt;
    float timeScale;
    int expectedFrame;  // frame on which the routine resumed; 0: no wait at all; -1: not within 30 frames
};

TEST(Routine, EachWaitResumesOnTheExpectedFrameOfTheVirtualClock) {
    using C = WaitContext;
    // Expected frames follow from dt and timeScale. For 0.5 scaled seconds at dt 0.1, scale 1 adds
    // 0.1 a frame and is due on frame 5; scale 2 adds 0.2, so 0.4 after frame 2 is short and 0.6
    // after frame 3 is enough; scale 0 adds nothing. The fixed step row uses dt 0.01 so that one
    // frame is too short for a step and the second completes it.
    const std::vector<WaitCase> cases = {
        {"next frame", [](C& c) -> Routine { co_await nextFrame(); c.mark(); }, 0.1, 1, 1},
        {"three frames", [](C& c) -> Routine { co_await waitFrames(3); c.mark(); }, 0.1, 1, 3},
        {"zero frames", [](C& c) -> Routine { co_await waitFrames(0); c.mark(); }, 0.1, 1, 0},
        {"scaled seconds", [](C& c) -> Routine { co_await waitSeconds(0.5); c.mark(); }, 0.1, 1, 5},
        {"scaled seconds at double speed", [](C& c) -> Routine { co_await waitSeconds(0.5); c.mark(); }, 0.1, 2, 3},
        {"scaled seconds stopped by scale 0", [](C& c) -> Routine { co_await waitSeconds(0.5); c.mark(); }, 0.1, 0, -1},
        {"real seconds ignore scale 0", [](C& c) -> Routine { co_await waitRealSeconds(0.5); c.mark(); }, 0.1, 0, 5},
        {"fixed step", [](C& c) -> Routine { co_await nextFixedStep(); c.mark(); }, 0.01, 1, 2},
        {"fixed step never at scale 0", [](C& c) -> Routine { co_await nextFixedStep(); c.mark(); }, 0.1, 0, -1},
        {"end of frame", [](C& c) -> Routine { co_await endOfFrame(); c.mark(); }, 0.1, 1, 1},
        {"until", [](C& c) -> Routine { co_await waitUntil([] { return Time::frameCount() >= 4; }); c.mark(); }, 0.1, 1, 4},
        {"while", [](C& c) -> Routine { co_await waitWhile([] { return Time::frameCount() < 6; }); c.mark(); }, 0.1, 1, 6},
        {"until already true", [](C& c) -> Routine { co_await waitUntil([] { return true; }); c.mark(); }, 0.1, 1, 0},
        {"keep-waiting object", [](C& c) -> Routine { co_await FrameCountdown(3); c.mark(); }, 0.1, 1, 3},
        {"flag set before frame 2", [](C& c) -> Routine { co_await waitUntil([&c] { return c.flag; }); c.mark(); }, 0.1, 1, 2},
        {"async operation completed on frame 3", [](C& c) -> Routine { co_await c.op; c.mark(); }, 0.1, 1, 3},
        {"async operation by reference", [](C& c) -> Routine { co_await *c.op; c.mark(); }, 0.1, 1, 3},
        {"nested routine of two frames", [](C& c) -> Routine {
             // The inner lambda captures nothing, so its coroutine doesn't depend on the temporary
             // closure. The outer routine resumes in the same frame in which the inner one ends:
             // two frames in all, not three.
             co_await [](C&) -> Routine { co_await waitFrames(2); }(c);
             c.mark();
         }, 0.1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application per row starts the clock at frame 0 again, which the absolute frame
        // numbers in the table rely on.
        testing::TestApp app;
        Host* h = SceneObject::create("h")->addComponent<Host>();
        Time::setTimeScale(c.timeScale);
        WaitContext ctx;
        h->startRoutine(c.make(ctx));
        // Checked before any frame has passed: a wait that is already satisfied must not suspend,
        // so the routine has recorded frame 0 by now, while the other rows still hold -1.
        EXPECT_EQ(ctx.resumed, c.expectedFrame == 0 ? 0 : -1);
        // Stops at the first resume. Rows that expect -1 run through all 30 frames, which is what
        // "never" amounts to here.
        for (int frame = 1; frame <= 30 && ctx.resumed < 0; ++frame) {
            // Both triggers are set ahead of the step for their frame, so the waits on them are
            // due in that very frame. They fire in every row and matter only to the rows that use
            // them.
            if (frame == 2) ctx.flag = true;
            // Completion goes through the main thread queue instead of being called here, so it
            // happens within frame 3. The lambda holds its own shared pointer to the operation.
            if (frame == 3) MainThreadQueue::post([op = ctx.op] { op->complete(); });
            app.step(c.dt);
        }
        EXPECT_EQ(ctx.resumed, c.expectedFrame);
    }
}

TEST_F(RoutineFixture, AStoredRealTimeWaitRearmsEachTimeItIsAwaited) {
    std::vector<int> frames;
    auto loop = [](std::vector<int>& out) -> Routine {
        // One wait object lives in the coroutine frame and is awaited three times. At 0.05 a
        // frame, 0.25 seconds take 5 frames, giving 5, 10 and 15. If it kept the deadline of its
        // first use, the second and third awaits would be over at once and frame 5 would appear
        // three times.
        WaitRealSeconds wait{0.25};
        for (int i = 0; i < 3; ++i) {
            co_await wait;
            out.push_back(static_cast<int>(Time::frameCount()));
        }
    };
    host->startRoutine(loop(frames));
    app.runFrames(20, 0.05);
    EXPECT_EQ(frames, (std::vector<int>{5, 10, 15}));
}

TEST(Routine, StopsForGoodWhenTheHostIsDisabledDeactivatedOrDestroyed) {
    // Each row ends the same endless routine in a different way. An empty act stands for stopping
    // through the handle, because the handle doesn't exist yet when the table is built.
    struct Case {
        const char* name;
        std::function<void(Host*, SceneObject*)> act;
        int ticksAfter = 3;  // a deferred destroy lets the routine run once more in that frame
    };
    const std::vector<Case> cases = {
        {"stop through the handle", nullptr},
        {"host disabled", [](Host* h, SceneObject*) { h->setEnabled(false); }},
        {"object deactivated", [](Host*, SceneObject* o) { o->setActive(false); }},
        {"parent deactivated", [](Host*, SceneObject* o) { o->parent()->setActive(false); }},
        {"host destroyed at the end of the frame", [](Host* h, SceneObject*) { Object::destroy(h); }, 4},
        {"host destroyed at once", [](Host* h, SceneObject*) { Object::destroyImmediate(h); }},
        {"object destroyed", [](Host*, SceneObject* o) { Object::destroyImmediate(o); }},
        {"stop all", [](Host* h, SceneObject*) { h->stopAllRoutines(); }},
        {"stop by kind", [](Host* h, SceneObject*) { h->stopRoutine("ticks"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestApp fresh;
        SceneObject* parent = SceneObject::create("parent");
        SceneObject* o = SceneObject::create("o", parent);
        Host* h = o->addComponent<Host>();
        // The raw pointer h dangles in the rows that destroy the host. This handle turns false
        // then and is what decides below whether h and o may be touched again.
        Handle<Host> hostHandle(h);
        int ticks = 0;
        std::vector<RoutineEnd> ends;
        // The function's own name is enough for stopRoutine("ticks"), although the full kind name
        // also carries the enclosing scopes.
        struct Ticker {
            static Routine ticks(int& n) {
                for (;;) {
                    ++n;
                    co_await nextFrame();
                }
            }
        };
        RoutineOptions options;
        options.onEnd = [&ends](RoutineEnd e) { ends.push_back(e); };
        RoutineHandle handle = h->startRoutine(Ticker::ticks(ticks), options);
        fresh.runFrames(2);
        // One tick inside startRoutine and one for each of the two frames.
        EXPECT_EQ(ticks, 3);
        if (c.act)
            c.act(h, o);
        else
            handle.stop();
        fresh.runFrames(3);
        EXPECT_EQ(ticks, c.ticksAfter);
        EXPECT_TRUE(handle.done());
        // Exactly one entry: neither the frames that follow nor the way of stopping may report the
        // end a second time.
        EXPECT_EQ(ends, std::vector<RoutineEnd>{RoutineEnd::Stopped});
        handle.stop();  // twice is safe
        // Undoes the parent row's deactivation, so that the check below finds the object active
        // again. The parent itself is destroyed in none of the rows.
        parent->setActive(true);
        if (hostHandle) {
            o->setActive(true);
            h->setEnabled(true);
            fresh.runFrames(2);
            EXPECT_EQ(ticks, c.ticksAfter) << "re-enabling does not revive it";
        }
    }
}

TEST_F(RoutineFixture, StartIsRefusedOnAnInactiveOrDestroyedHost) {
    LogCapture log;
    object->setActive(false);
    RoutineHandle h = host->startRoutine(marks(trace));
    // A refused start gives an empty handle, which is false and yet reports done, so code that
    // polls done() doesn't wait forever. The empty trace shows that calling marks() alone runs
    // none of its body; only a successful start does.
    EXPECT_FALSE(h);
    EXPECT_TRUE(h.done());
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(log.contains("is inactive"));
    object->setActive(true);
    // Disabling a host stops the routines it is running, but it doesn't block a new start. Only
    // the inactive object does.
    host->setEnabled(false);
    EXPECT_TRUE(host->startRoutine(marks(trace))) << "a disabled component on an active object may host";
}

// Throws after its wait, not before it, so the exception arises in a later frame and not inside
// startRoutine.
Routine child(std::vector<std::string>& trace, bool fail) {
    trace.push_back("child start");
    co_await nextFrame();
    if (fail) throw std::runtime_error("child broke");
    trace.push_back("child end");
}

// The try block spans the co_await, so the child's exception surfaces here as if child were an
// ordinary call.
Routine parent(std::vector<std::string>& trace, bool fail) {
    trace.push_back("parent start");
    try {
        co_await child(trace, fail);
        trace.push_back("parent after child");
    } catch (const std::runtime_error& e) {
        trace.push_back(std::string("caught ") + e.what());
    }
}

TEST_F(RoutineFixture, NestedRoutinesRunAtOnceResumeTheCallerAndHandItTheirException) {
    host->startRoutine(parent(trace, false));
    // The child's first step has already run within the parent's start. One step then finishes the
    // child and continues the parent in the same frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start"}));
    app.step();
    EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child"}));

    trace.clear();
    LogCapture log;
    RoutineHandle h = host->startRoutine(parent(trace, true));
    app.step();
    EXPECT_EQ(trace.back(), "caught child broke");
    EXPECT_TRUE(h.done());
    // The parent caught the exception, so it counts as handled and neither routine is logged as
    // failed.
    EXPECT_EQ(log.count("failed"), 0);
}

TEST_F(RoutineFixture, AnExceptionNobodyAwaitsIsLoggedWithTheKindAndOthersGoOn) {
    LogCapture log;
    std::vector<RoutineEnd> ends;
    RoutineOptions options;
    options.onEnd = [&](RoutineEnd e) { ends.push_back(e); };
    RoutineHandle bad = host->startRoutine(child(trace, true), options);
    RoutineHandle good = host->startRoutine(marks(trace));
    app.step();
    EXPECT_TRUE(bad.done());
    EXPECT_EQ(ends, std::vector<RoutineEnd>{RoutineEnd::Failed});
    EXPECT_EQ(log.count("Routine engine::{anonymous}::child failed: child broke"), 1);
    // child adds nothing after its throw, so "second" at the back proves that the other routine on
    // the same host was still resumed in the failing frame.
    EXPECT_EQ(trace.back(), "second");
}

TEST_F(RoutineFixture, AwaitingAStartedRoutineWaitsForItsEndAndReceivesItsFailure) {
    // Unlike a nested routine, the worker runs on its own and the waiter merely holds its handle.
    // Having a waiter is enough to change where the failure goes: it is thrown out of co_await w
    // and not logged.
    RoutineHandle worker = host->startRoutine(child(trace, true));
    auto waiter = [](RoutineHandle w, std::vector<std::string>& t) -> Routine {
        try {
            co_await w;
            t.push_back("no failure");
        } catch (const std::runtime_error& e) {
            t.push_back(std::string("waiter got ") + e.what());
        }
    };
    LogCapture log;
    host->startRoutine(waiter(worker, trace));
    app.runFrames(3);
    EXPECT_EQ(trace.back(), "waiter got child broke");
    EXPECT_EQ(log.count("failed"), 0);
}

TEST_F(RoutineFixture, StopIsSafeFromInsideTheRoutineAndFromItsOwnGuard) {
    // Passed to the routine by reference because it is still empty during the first step, which
    // runs before startRoutine returns. By the second step, on frame 1, it refers to the running
    // routine.
    RoutineHandle self;
    auto selfStopper = [](RoutineHandle& me, int& steps) -> Routine {
        for (;;) {
            ++steps;
            // stop() is called while the coroutine is executing, so its frame can't be released on
            // the spot. The step still reaches the co_await below and isn't resumed from there,
            // which leaves steps at 2.
            if (steps == 2) me.stop();
            co_await nextFrame();
        }
    };
    int steps = 0;
    self = host->startRoutine(selfStopper(self, steps));
    app.runFrames(4);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(self.done());

    int guarded = 0;
    bool allow = true;
    RoutineOptions options;
    // Asked before a step is resumed: guarded is 1 after the start and 3 after two frames, and
    // once allow is false no further step runs.
    options.keepRunning = [&] { return allow; };
    auto ticking = [](int& n) -> Routine {
        for (;;) {
            ++n;
            co_await nextFrame();
        }
    };
    RoutineHandle g = host->startRoutine(ticking(guarded), options);
    app.runFrames(2);
    allow = false;
    app.runFrames(2);
    EXPECT_EQ(guarded, 3);
    EXPECT_TRUE(g.done());
}

TEST_F(RoutineFixture, KindNamesComeFromTheMakingFunctionOrTheStartOptions) {
    struct Cases {
        std::string signature;
        std::string kind;
    };
    // Return type, parameter list, trailing const and template bindings are dropped. Cutting at
    // the last "(" would fail on std::function<void(bool)>, so brackets have to be matched;
    // cutting at the first would lose "f()::Ticker::ticks". The bindings contain parentheses of
    // their own, as in int(char), and have to go before the parameter list is looked for.
    for (const auto& c : std::vector<Cases>{
             {"engine::Routine Game::Ball::fall(int)", "Game::Ball::fall"},
             {"engine::Routine freeRoutine()", "freeRoutine"},
             {"engine::Routine Pool<Ring>::spawn(std::vector<int>)", "Pool<Ring>::spawn"},
             {"engine::Routine Loader::load(std::function<void(bool)>)", "Loader::load"},
             {"static engine::Routine game::{anonymous}::f()::Ticker::ticks(int&)", "game::{anonymous}::f()::Ticker::ticks"},
             {"engine::Routine Menu::open() const", "Menu::open"},
             {"engine::Routine Game::runAfter(F) [with F = std::function<void()>]", "Game::runAfter"},
             {"engine::Routine Pool<T>::spawn(U, int) [with U = double; T = std::function<int(char)>]",
              "Pool<T>::spawn"},
             {"engine::Routine Game::runAfter(F) [F = std::function<void ()>]", "Game::runAfter"},
         })
        EXPECT_EQ(routineKindFromSignature(c.signature), c.kind);
    RoutineHandle templated = host->startRoutine(callAfterAFrame(std::function<void()>([] {})));
    EXPECT_EQ(templated.kindName(), "engine::{anonymous}::callAfterAFrame");
    RoutineOptions options;
    // An explicit kind name replaces the one taken from the signature, for stopRoutine as well.
    options.kindName = "LoadSequence";
    RoutineHandle h = host->startRoutine(marks(trace), options);
    EXPECT_EQ(h.kindName(), "LoadSequence");
    host->stopRoutine("LoadSequence");
    EXPECT_TRUE(h.done());

    // Another routine's signature names the kind too, and is only parsed when asked.
    Routine maker = marks(trace);
    // maker is never started, so it writes nothing to trace; it is there for its signature alone.
    // The started routine is a child() that goes by the name of marks.
    RoutineOptions borrowed;
    borrowed.kindSignature = maker.signature();
    RoutineHandle named = host->startRoutine(child(trace, false), borrowed);
    EXPECT_EQ(named.kindName(), "engine::{anonymous}::marks");
    host->stopRoutine("marks");
    EXPECT_TRUE(named.done());
}

// The allocation-free end callback runs once, after onEnd, with its context alive; the routine
// lets go of the context afterwards. Table: how the routine ends.
TEST_F(RoutineFixture, EndCallbackWithContextRunsOnceAfterOnEnd) {
    struct Case {
        const char* name;
        bool stop;
        const char* expected;
    };
    for (const Case& c : {Case{"completed", false, "with:completed"}, Case{"stopped", true, "with:stopped"}}) {
        SCOPED_TRACE(c.name);
        struct Context {
            std::vector<std::string>* calls;
        };
        std::vector<std::string> calls;
        auto context = std::make_shared<Context>(Context{&calls});
        // Observes the context without keeping it alive, so expired() tells when the last owner
        // let go.
        std::weak_ptr<Context> watch = context;
        RoutineOptions options;
        options.onEnd = [&calls](RoutineEnd) { calls.push_back("onEnd"); };
        options.onEndContext = std::move(context);
        // Captures nothing, so its state arrives through raw. The cast has to name the very type
        // stored in onEndContext, because void* carries no type to check.
        options.onEndWith = [](void* raw, RoutineEnd how) {
            static_cast<Context*>(raw)->calls->push_back(how == RoutineEnd::Completed ? "with:completed"
                                                         : how == RoutineEnd::Stopped  ? "with:stopped"
                                                                                       : "with:failed");
        };
        // Moved, not copied: a copy left in options would keep the context alive and the expired()
        // check at the end would fail.
        RoutineHandle h = host->startRoutine(marks(trace), std::move(options));
        ASSERT_FALSE(watch.expired()) << "the routine holds the context";
        if (c.stop) {
            // The second stop checks that the callbacks aren't repeated.
            h.stop();
            h.stop();
        } else {
            app.step();
        }
        ASSERT_TRUE(h.done());
        EXPECT_EQ(calls, (std::vector<std::string>{"onEnd", c.expected}));
        EXPECT_TRUE(watch.expired()) << "released once the callback ran";
    }
}



// A lambda that owns what it captures cannot be awaited as a temporary (the compiler releases its
// captures twice there); by name it can, and what it holds is released once however the routine
// ends. Table: how the waiting routine ends.
template <class F>
concept AwaitableUntil = requires(F&& f) { waitUntil(std::forward<F>(f)); };
template <class F>
concept AwaitableWhile = requires(F&& f) { waitWhile(std::forward<F>(f)); };

TEST_F(RoutineFixture, AWaitsPredicateReleasesWhatItOwnsOnceHoweverTheRoutineEnds) {
    auto owning = [token = std::make_shared<int>(1)] { return *token > 0; };
    auto pointing = [raw = static_cast<int*>(nullptr)] { return raw == nullptr; };
    // The shared_ptr capture needs releasing, so that lambda is refused as a temporary and
    // accepted by name, const or not. A raw pointer capture has nothing to release and passes as a
    // temporary too.
    static_assert(!AwaitableUntil<decltype(owning)> && !AwaitableWhile<decltype(owning)>);
    static_assert(AwaitableUntil<decltype(owning)&> && AwaitableWhile<const decltype(owning)&>);
    static_assert(AwaitableUntil<decltype(pointing)> && AwaitableWhile<std::function<bool()>&>);

    struct Waiter {
        // token is copied into the coroutine frame and again into each predicate, so its use count
        // shows whether all of them are gone. Setting go satisfies both waits: ready becomes true
        // and held false.
        static Routine waits(std::shared_ptr<int> token, bool& go) {
            auto ready = [token, &go] { return go && *token == 7; };
            co_await waitUntil(ready);
            auto held = [token, &go] { return !go; };
            co_await waitWhile(held);
        }
    };
    struct Case {
        const char* name;
        std::function<void(RoutineHandle&, Host*, bool&)> end;
    };
    const Case cases[] = {
        {"completes", [](RoutineHandle&, Host*, bool& go) { go = true; }},
        {"stopped", [](RoutineHandle& h, Host*, bool&) { h.stop(); }},
        {"host destroyed", [](RoutineHandle&, Host* h, bool&) { Object::destroyImmediate(h); }},
        {"host's routines stopped", [](RoutineHandle&, Host* h, bool&) { h->stopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each row, because one row destroys its host while object is shared by
        // all of them.
        Host* h = object->addComponent<Host>();
        auto token = std::make_shared<int>(7);
        bool go = false;
        RoutineHandle handle = h->startRoutine(Waiter::waits(token, go));
        app.runFrames(2);
        ASSERT_FALSE(handle.done());
        EXPECT_GT(token.use_count(), 1) << "the waiting predicate holds it";
        c.end(handle, h, go);
        app.runFrames(2);
        EXPECT_TRUE(handle.done());
        // Only the local pointer is left. A missed release would leave the count above 1.
        EXPECT_EQ(token.use_count(), 1);
    }
}

}  // namespace
}  // namespace engine
