/*
 * Pins down what a signal does when its handlers change it while it is emitting: they connect,
 * disconnect, emit again, throw, move on or destroy the signal itself. Most tests record calls in
 * a journal or counter and compare it with the expected order. Connection tokens are followed
 * through copies, moves and the end of their signal. Handlers tied to a scene object are checked
 * against deferred and immediate destruction, which needs a running TestApp.
 */
#include "engine/event/Signal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"
#include "tests/support/AllocationCount.h"


namespace engine {
namespace {

using Journal = std::vector<std::string>;

TEST(Signal, HandlersRunInConnectionOrderWithTheArguments) {
    Signal<int, const std::string&> signal;
    Journal j;
    signal.connect([&](int n, const std::string& s) { j.push_back("a" + std::to_string(n) + s); });
    signal.connect([&](int n, const std::string& s) { j.push_back("b" + std::to_string(n) + s); });
    signal.emit(1, "x");
    signal.emit(2, "y");
    EXPECT_EQ(j, (Journal{"a1x", "b1x", "a2y", "b2y"}));
    EXPECT_EQ(signal.size(), 2u);
}

TEST(Signal, ADisconnectedTokenStopsItsHandlerOnlyAndIsSafeToRepeat) {
    Signal<> signal;
    int a = 0, b = 0;
    Connection first = signal.connect([&] { ++a; });
    Connection copy = first;
    signal.connect([&] { ++b; });
    EXPECT_TRUE(first.connected());
    first.disconnect();
    first.disconnect();
    EXPECT_FALSE(first.connected());
    EXPECT_FALSE(copy.connected());  // copies name the same connection
    copy.disconnect();
    signal.emit();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(signal.size(), 1u);
}

TEST(Signal, EmptyHandlersAndDefaultTokensConnectNothing) {
    Signal<bool> signal;
    // A null std::function is refused at connect time and gives a disconnected token, so emit has
    // no empty function to call.
    Connection none = signal.connect(std::function<void(bool)>{});
    EXPECT_FALSE(none.connected());
    EXPECT_TRUE(signal.empty());
    Connection never;
    never.disconnect();
    EXPECT_FALSE(never);
    signal.emit(true);  // nothing connected, nothing to do
}

TEST(Signal, TokensOutliveTheirSignal) {
    Connection token;
    // Both tokens are declared outside the block so that they are still alive once the signal is
    // gone; disconnecting them then must do nothing.
    ScopedConnection scoped;
    {
        Signal<> signal;
        token = signal.connect([] {});
        scoped = signal.connect([] {});
        EXPECT_TRUE(token.connected());
    }
    EXPECT_FALSE(token.connected());
    EXPECT_FALSE(scoped.connected());
    token.disconnect();
    scoped.disconnect();
}

TEST(Signal, ScopedConnectionsDisconnectWhenTheyGoOrAreReplaced) {
    Signal<> signal;
    Journal j;
    {
        ScopedConnection scoped = signal.connect([&] { j.push_back("scoped"); });
        signal.emit();
        // Moving hands over the duty to disconnect. The handler stays connected through the move
        // and goes when "moved" leaves the block, so the third emit adds nothing.
        ScopedConnection moved = std::move(scoped);
        EXPECT_FALSE(scoped.connected());
        EXPECT_TRUE(moved.connected());
        signal.emit();
    }
    signal.emit();
    EXPECT_EQ(j, (Journal{"scoped", "scoped"}));

    ScopedConnection slot = signal.connect([&] { j.push_back("first"); });
    // Assigning a new connection first drops the one held before, so "first" is never called.
    slot = signal.connect([&] { j.push_back("second"); });
    // The temporary ScopedConnection dies at the end of this statement. Calling release() takes
    // the connection out of it, so its destructor leaves the handler connected.
    Connection kept = ScopedConnection(signal.connect([&] { j.push_back("released"); })).release();
    j.clear();
    signal.emit();
    EXPECT_EQ(j, (Journal{"second", "released"}));
    EXPECT_TRUE(kept.connected());
}

TEST(Signal, HandlersConnectedDuringAnEmitWaitForTheNextOne) {
    Signal<> signal;
    Journal j;
    signal.connect([&] {
        j.push_back("outer");
        // Each run of the outer handler connects one more. The second emit therefore calls the
        // "added" handler from the first emit, while the one it connects itself has to wait.
        signal.connect([&] { j.push_back("added"); });
    });
    signal.emit();
    EXPECT_EQ(j, (Journal{"outer"}));
    j.clear();
    signal.emit();
    EXPECT_EQ(j, (Journal{"outer", "added"}));
}

TEST(Signal, HandlersDisconnectedDuringAnEmitAreNotCalledAfter) {
    struct Case {
        const char* name;
        bool disconnectSelf;
        Journal expected;
    };
    // Either way one handler of two is left. Disconnecting the later handler keeps it from running
    // in this very emit, while a handler that disconnects itself does not stop the next one.
    for (const Case& c : {Case{"a later handler", false, {"first"}}, Case{"itself", true, {"first", "second"}}}) {
        SCOPED_TRACE(c.name);
        Signal<> signal;
        Journal j;
        Connection second;
        // The lambda refers to both tokens by reference. They are assigned only after connect
        // returns, which is in time because the handler first runs in emit.
        Connection first = signal.connect([&] {
            j.push_back("first");
            if (c.disconnectSelf)
                first.disconnect();
            else
                second.disconnect();
        });
        second = signal.connect([&] { j.push_back("second"); });
        signal.emit();
        EXPECT_EQ(j, c.expected);
        EXPECT_EQ(signal.size(), 1u);
    }
}

TEST(Signal, DisconnectAllDuringAnEmitStopsTheRestAndKeepsLaterConnections) {
    Signal<> signal;
    Journal j;
    signal.connect([&] {
        j.push_back("first");
        // The order matters: the new handler is connected after the clearing, so it survives, but
        // it has to wait for the second emit. "first" and "second" are gone by then.
        signal.disconnectAll();
        signal.connect([&] { j.push_back("after"); });
    });
    signal.connect([&] { j.push_back("second"); });
    signal.emit();
    signal.emit();
    EXPECT_EQ(j, (Journal{"first", "after"}));
}

TEST(Signal, NestedEmitsSeeWhatWasConnectedBeforeThem) {
    Signal<int> signal;
    Journal j;
    signal.connect([&](int depth) {
        j.push_back("a" + std::to_string(depth));
        // The depth check stops the recursion after one level. The inner emit runs through both
        // handlers before the outer one goes on, which puts "b0" last.
        if (depth == 0) signal.emit(1);
    });
    signal.connect([&](int depth) { j.push_back("b" + std::to_string(depth)); });
    signal.emit(0);
    EXPECT_EQ(j, (Journal{"a0", "a1", "b1", "b0"}));
}

TEST(Signal, AHandlerMayDestroyItsOwnSignal) {
    auto signal = std::make_unique<Signal<>>();
    Journal j;
    auto held = std::make_shared<int>(7);
    // The shared pointer is captured by value, so its count shows whether the handler object still
    // exists.
    signal->connect([&, held] {
        j.push_back("closing " + std::to_string(*held));
        // The signal is destroyed while this lambda is running. The lambda reads its own capture
        // on the next line, so its storage must last until the emit has unwound.
        signal.reset();
        j.push_back("still here " + std::to_string(*held));
    });
    signal->connect([&] { j.push_back("never"); });
    signal->emit();
    EXPECT_EQ(j, (Journal{"closing 7", "still here 7"}));
    EXPECT_EQ(held.use_count(), 1);  // the handler went once the emit was over
}

TEST(Signal, AHandlerThatThrowsLeavesTheSignalUsable) {
    Signal<> signal;
    int calls = 0;
    Connection thrower = signal.connect([&] {
        // The handler removes itself before throwing, otherwise the second emit would throw as
        // well.
        thrower.disconnect();
        throw std::runtime_error("handler failed");
    });
    signal.connect([&] { ++calls; });
    EXPECT_THROW(signal.emit(), std::runtime_error);
    signal.emit();
    // The exception ended the first emit before this handler was reached, so the one call comes
    // from the second emit.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(signal.size(), 1u);
}

TEST(Signal, DroppingAHandlerMayDisconnectAnotherFromItsCaptures) {
    Signal<> signal;
    int calls = 0;
    Connection other = signal.connect([&] { ++calls; });
    // The guard disconnects the first handler when its last owner goes, and that owner will be the
    // second handler's capture.
    auto guard = std::make_shared<ScopedConnection>(other);
    Connection owner = signal.connect([guard] {});
    guard.reset();  // the second handler now holds the only guard
    // Removing this handler destroys its capture, which calls back into the same signal to
    // disconnect another handler. The handler list must stay valid through that nested change.
    owner.disconnect();
    EXPECT_FALSE(other.connected());
    signal.emit();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(signal.empty());
}

TEST(Signal, MovedSignalsKeepTheirConnections) {
    Signal<> first;
    int calls = 0;
    Connection token = first.connect([&] { ++calls; });
    // The connections move along with the signal, so the token taken from "first" now controls a
    // handler in "second".
    Signal<> second = std::move(first);
    second.emit();
    EXPECT_TRUE(token.connected());
    Signal<> third;
    Connection replaced = third.connect([&] { calls += 100; });
    // Move assignment drops what "third" held before. If that handler had survived, the emit would
    // have added 100 and the total would not be 2.
    third = std::move(second);
    third.emit();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(replaced.connected());
    token.disconnect();
    third.emit();
    EXPECT_EQ(calls, 2);
}

// Needs j to be set before the first value arrives, since onValue writes through it without a
// check. The journal belongs to the test and has to outlive the calls.
struct Listener : Component {
    Journal* j = nullptr;
    void onValue(int v) { j->push_back(name() + " " + std::to_string(v)); }
};

TEST(Signal, HandlersOfADestroyedOwnerAreSkippedAndDropped) {
    testing::TestApp app;
    Signal<int> signal;
    Journal j;
    SceneObject* object = SceneObject::create("owner");
    Listener* listener = object->addComponent<Listener>();
    listener->j = &j;
    // An owner can be given as a component with a member function, as an object pointer with a
    // lambda, or as a handle. Once the owner is destroyed, its connections must end in each of
    // these forms.
    Connection method = signal.connect(listener, &Listener::onValue);
    Connection lambda = signal.connect(object, [&](int v) { j.push_back("lambda " + std::to_string(v)); });
    Connection handle = signal.connect(Handle<SceneObject>(object), [&](int) { j.push_back("handle"); });
    signal.connect([&](int v) { j.push_back("free " + std::to_string(v)); });
    signal.emit(1);
    EXPECT_EQ(j, (Journal{"owner 1", "lambda 1", "handle", "free 1"}));

    // The handle is taken while the listener is alive. After the frame step the raw pointer must
    // no longer be used, but the handle can still be passed to connect.
    Handle<Listener> kept(listener);
    Object::destroy(object);
    signal.emit(2);  // destroyed only at the end of the frame
    // Finishing the frame carries out the destruction. The journal is cleared afterwards, so what
    // the emit of 2 recorded is not compared.
    app.step();
    j.clear();
    EXPECT_FALSE(method.connected());
    EXPECT_FALSE(handle.connected());
    signal.emit(3);
    EXPECT_EQ(j, (Journal{"free 3"}));
    EXPECT_EQ(signal.size(), 1u);
    EXPECT_FALSE(signal.connect(kept, [](int) {}).connected());  // a dead owner connects nothing
    EXPECT_FALSE(signal.connect(Handle<SceneObject>(), [](int) {}).connected());
}

TEST(Signal, OwnersDestroyedByAHandlerAreSkippedInTheSameEmit) {
    testing::TestApp app;
    Signal<> signal;
    Journal j;
    SceneObject* popup = SceneObject::create("popup");
    signal.connect([&] {
        j.push_back("close");
        // This destruction takes effect at once and not at the end of the frame, so the popup's
        // handler, next in line, has lost its owner before its turn.
        Object::destroyImmediate(popup);
    });
    signal.connect(popup, [&] { j.push_back("popup"); });
    signal.emit();
    EXPECT_EQ(j, (Journal{"close"}));
}

TEST(Signal, ASinkConnectsToItsSignal) {
    Signal<bool> signal;
    // The sink refers to the signal and holds no handlers of its own, so a handler connected
    // through it is called by the signal's emit.
    Sink<bool> sink = signal;
    std::optional<bool> seen;
    ScopedConnection c = sink.connect([&](bool v) { seen = v; });
    EXPECT_EQ(sink.size(), 1u);
    signal.emit(true);
    EXPECT_EQ(seen, true);
}

TEST(Signal, EmittingAllocatesNothing) {
    if (!testing::AllocationCount::kAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    Signal<int, const std::string&> signal;
    int sum = 0;
    std::string big(100, 'x');  // captures beyond any small-buffer size
    for (int i = 0; i < 8; ++i) signal.connect([&sum, big](int n, const std::string& s) { sum += n + int(s.size() + big.size()); });
    // This handler disconnects itself in the first counted emit, so removing a handler during an
    // emit is covered by the allocation check too.
    Connection removed = signal.connect([&](int, const std::string&) { removed.disconnect(); });
    const std::string text = "text";
    int allocations = 0;
    {
        // The counter lives in its own block and its result is copied out, which keeps the
        // assertions below out of the count.
        testing::AllocationCount count;
        for (int i = 0; i < 100; ++i) signal.emit(1, text);
        allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0);
    // One call adds 1 + 4 + 100 = 105, and 8 handlers run in each of the 100 emits.
    EXPECT_EQ(sum, 100 * 8 * 105);
}

}  // namespace
}  // namespace engine
