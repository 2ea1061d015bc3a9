/*
 * These tests check the event bus by what its listeners write. Listeners append short marks to the
 * shared string g_Trace, and a test compares that string after a post, which shows both who ran
 * and in what order. Whoever reuses the string within a test has to clear it before the post under
 * test. Tests with plain owners run on a fixture that resets the process registry, while tests
 * about owners with a lifetime boot a TestApp, so that listeners can be components and be
 * destroyed at chosen moments.
 */
#include "framework/core/EventCenter.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// The two ping types have the same empty shape on purpose: a listener of one must not hear the
// other, so the bus has to tell them apart by type alone.
struct OnPingEvent : IEvent {};
struct OnOtherPingEvent : IEvent {};
// Listeners get this event by reference, so answered can carry a reply back to the poster. It is
// an aggregate with a base class, which is why the initialisers below start with an empty pair of
// braces: {{}, 7, false} fills the base, then score, then answered.
struct OnScoreEvent : IEventWithData {
    int score = 0;
    bool answered = false;
};

// Global because FreePing is a free function and has no object in which it could keep a result.
std::string g_Trace;

// A plain owner with no tie to the engine's object lifetime. The tests keep recorders as locals,
// so a registration can outlive its recorder until the registry is reset.
class Recorder {
public:
    explicit Recorder(std::string name) : m_Name(std::move(name)) {}
    void OnPing() { g_Trace += m_Name; }
    void OnScore(OnScoreEvent& e) { g_Trace += m_Name + std::to_string(e.score); }
    void Answer(OnScoreEvent& e) { e.answered = true; }

private:
    std::string m_Name;
};

void FreePing() { g_Trace += "F"; }

class EventCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives the test a bus without entries, which matters where a ListenerCount of -1 is
        // expected.
        engine::ProcessRegistry::resetAll();
        g_Trace.clear();
    }
    // A test's locals are gone by the time this runs, and many tests leave their listeners
    // registered. The reset drops those chains before a later test could post to a dead recorder.
    void TearDown() override { engine::ProcessRegistry::resetAll(); }
};

TEST_F(EventCenterTest, PostingAnUnregisteredTypeDoesNothingAndCreatesNoEntry) {
    EventCenter::PostEvent<OnPingEvent>();
    EventCenter::PostEvent(OnScoreEvent{});
    // -1 means that the type has no entry at all. An entry whose chain has become empty gives 0
    // instead, so this proves that posting did not create one.
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), -1);
    EXPECT_EQ(EventCenter::ListenerCount<OnScoreEvent>(), -1);
    // Unregistering from a type without entry creates none either.
    EventCenter::UnregisterEvent<OnPingEvent>(&FreePing);
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), -1);
}

TEST_F(EventCenterTest, UnregisterRemovesTheLastEqualRegistrationOnly) {
    Recorder a("A"), b("B");
    EventCenter::RegisterEvent<OnPingEvent>(&a, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&b, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&a, &Recorder::OnPing);

    struct Step {
        bool unregisterA;
        const char* expected;
    };
    // The chain starts as A, B, A. The first step just posts and gets "ABA". Removing a takes the
    // later A and leaves "AB", removing it again takes the first A and leaves "B", and the third
    // removal finds no equal registration and changes nothing.
    const Step steps[] = {{false, "ABA"}, {true, "AB"}, {true, "B"}, {true, "B"}};
    for (const auto& step : steps) {
        if (step.unregisterA) EventCenter::UnregisterEvent<OnPingEvent>(&a, &Recorder::OnPing);
        g_Trace.clear();
        EventCenter::PostEvent<OnPingEvent>();
        EXPECT_EQ(g_Trace, step.expected);
    }
    EventCenter::UnregisterEvent<OnPingEvent>(&b, &Recorder::OnPing);
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), 0);  // the entry stays, empty
    g_Trace.clear();
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "");
    // An entry that was emptied can be filled again. The trace was cleared before the silent post,
    // so "F" comes from this listener alone.
    EventCenter::RegisterEvent<OnPingEvent>(&FreePing);
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "F");
}

TEST_F(EventCenterTest, ListenersAreKeyedByOwnerAndOperationAndByExactType) {
    Recorder a("A"), b("B");
    EventCenter::RegisterEvent<OnPingEvent>(&a, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&b, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnOtherPingEvent>(&FreePing);
    // Both recorders use the same method, so the owner has to be part of the key: taking out a
    // must leave b in place.
    EventCenter::UnregisterEvent<OnPingEvent>(&a, &Recorder::OnPing);
    // A free function that was never registered for this type changes nothing.
    EventCenter::UnregisterEvent<OnPingEvent>(&FreePing);
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "B");
    g_Trace.clear();
    EventCenter::PostEvent<OnOtherPingEvent>();
    EXPECT_EQ(g_Trace, "F");
}

TEST_F(EventCenterTest, ChangesDuringAPostTakeEffectFromTheNextPost) {
    Recorder late("L");
    int selfCalls = 0;
    int tag = 0;
    // Declared before it is assigned so that the lambda can capture it by reference and later
    // unregister a callback equal to itself. A lambda cannot be compared, so the two pointers give
    // the callback its identity; the first of them is the owner, which UnregisterAll goes by.
    EventCallback self;
    self = EventCallback(&tag, &tag, [&] {
        ++selfCalls;
        g_Trace += "S";
        EventCenter::UnregisterEvent<OnPingEvent>(self);
        EventCenter::RegisterEvent<OnPingEvent>(&late, &Recorder::OnPing);
    });
    Recorder after("A");
    EventCenter::RegisterEvent<OnPingEvent>(self);
    EventCenter::RegisterEvent<OnPingEvent>(&after, &Recorder::OnPing);

    // The running post works through the listeners it started with. S removes itself and appends
    // L, yet the next one called is still A, giving "SA". The second post sees the changed chain
    // A, L and gives "AL", with selfCalls staying at 1.
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "SA");  // the new listener is not called yet
    g_Trace.clear();
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "AL");
    EXPECT_EQ(selfCalls, 1);
}

TEST_F(EventCenterTest, AListenerRemovedByAnEarlierOneIsStillCalledByTheRunningPost) {
    Recorder victim("V");
    int tag = 0;
    EventCenter::RegisterEvent<OnPingEvent>(
        EventCallback(&tag, &tag, [&] { EventCenter::UnregisterEvent<OnPingEvent>(&victim, &Recorder::OnPing); }));
    EventCenter::RegisterEvent<OnPingEvent>(&victim, &Recorder::OnPing);
    // Unregistering does not reach into a running post: V is removed before its turn and still
    // gets called. The second post finds just the lambda, which writes nothing. A destroyed
    // component is treated differently and is skipped at once, as the owner tests show.
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "V");
    g_Trace.clear();
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "");
}

TEST_F(EventCenterTest, NestedPostsAreDeliveredBeforeTheOuterPostGoesOn) {
    int tag = 0;
    EventCenter::RegisterEvent<OnPingEvent>(EventCallback(&tag, &tag, [] {
        g_Trace += "1";
        // Posting is synchronous and not queued: F is written inside this call, between "1" and
        // "2".
        EventCenter::PostEvent<OnOtherPingEvent>();
    }));
    EventCenter::RegisterEvent<OnOtherPingEvent>(&FreePing);
    Recorder second("2");
    EventCenter::RegisterEvent<OnPingEvent>(&second, &Recorder::OnPing);
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "1F2");
}

TEST_F(EventCenterTest, AThrowingListenerStopsTheDeliveryAndReachesThePoster) {
    Recorder before("B"), after("A");
    int tag = 0;
    EventCenter::RegisterEvent<OnScoreEvent>(&before, &Recorder::OnScore);
    EventCenter::RegisterEvent<OnScoreEvent>(EventCallbackWithData<OnScoreEvent>(
        &tag, &tag, [](OnScoreEvent&) { throw std::runtime_error("listener failed"); }));
    EventCenter::RegisterEvent<OnScoreEvent>(&after, &Recorder::OnScore);

    // The listeners run in the order of registration: the first writes "B7", the second throws,
    // and the third is not reached. The exception leaves PostEvent unchanged in type, so a poster
    // has to expect whatever its listeners throw.
    EXPECT_THROW(EventCenter::PostEvent(OnScoreEvent{{}, 7, false}), std::runtime_error);
    EXPECT_EQ(g_Trace, "B7");
    EXPECT_EQ(EventCenter::ListenerCount<OnScoreEvent>(), 3);  // the chain is unchanged
}

TEST_F(EventCenterTest, DataListenersShareThePostedObjectUnlessTheyTakeACopy) {
    Recorder r("R");
    int tag = 0;
    EventCenter::RegisterEvent<OnScoreEvent>(&r, &Recorder::Answer);
    // This listener takes the event by value, so its score of -1 stays in its own copy and the
    // poster still reads 3. The Answer listener takes a reference and does change the posted
    // object.
    EventCenter::RegisterEvent<OnScoreEvent>(
        EventCallbackWithData<OnScoreEvent>(&tag, &tag, [](OnScoreEvent copy) { copy.score = -1; g_Trace += std::to_string(copy.score); }));
    OnScoreEvent event;
    event.score = 3;
    EventCenter::PostEvent(event);
    EXPECT_TRUE(event.answered);
    EXPECT_EQ(event.score, 3);
    // A const event can be posted too, but then the reply from Answer does not show up in the
    // poster's object. The by-value listener runs in both posts and adds "-1" each time, hence
    // "-1-1".
    const OnScoreEvent frozen{{}, 1, false};
    EventCenter::PostEvent(frozen);
    EXPECT_FALSE(frozen.answered);
    EXPECT_EQ(g_Trace, "-1-1");
}

// Adds no method of its own, so a pointer to OnPing has the base class type while the owner
// pointer has the derived type.
class DerivedRecorder : public Recorder {
public:
    DerivedRecorder() : Recorder("D") {}
};

TEST_F(EventCenterTest, AnInheritedMethodRegistersAndUnregistersOnTheDerivedOwner) {
    DerivedRecorder d;
    EventCenter::RegisterEvent<OnPingEvent>(&d, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnScoreEvent>(&d, &Recorder::OnScore);
    EventCenter::PostEvent<OnPingEvent>();
    EventCenter::PostEvent(OnScoreEvent{{}, 4, false});
    EXPECT_EQ(g_Trace, "DD4");
    // Unregistering has to build the same key from a derived owner and a base method as
    // registering did. If the two differed, the listener would silently stay and the count would
    // be 1.
    EventCenter::UnregisterEvent<OnPingEvent>(&d, &Recorder::OnPing);
    EventCenter::UnregisterEvent<OnScoreEvent>(&d, &Recorder::OnScore);
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), 0);
    EXPECT_EQ(EventCenter::ListenerCount<OnScoreEvent>(), 0);
}

// A listener that is a component: its registrations are bound to its life.
class Watcher : public engine::Component {
public:
    std::string label = "W";
    std::function<void()> onPing;  // runs after the trace is written
    // The label is written before onPing runs, so the trace shows the call even when onPing throws
    // or destroys this very watcher.
    void OnPing() {
        g_Trace += label;
        if (onPing) onPing();
    }
    void OnScore(OnScoreEvent& e) { g_Trace += label + std::to_string(e.score); }
};

// Boots an app because Watcher is a component and needs scene objects and frames. The trace is
// cleared after the boot, so nothing written during it can leak into a test.
class EventCenterOwnerTest : public ::testing::Test {
protected:
    EventCenterOwnerTest() {
        app.boot();
        g_Trace.clear();
    }
    // Puts each watcher on a scene object of its own, so destroying that object takes no other
    // watcher with it. The test never deletes the returned pointer; it goes through the engine's
    // destroy calls.
    Watcher* watcher(const std::string& label) {
        auto* w = engine::SceneObject::create("Watcher " + label)->addComponent<Watcher>();
        w->label = label;
        return w;
    }
    engine::testing::TestApp app;
};

TEST_F(EventCenterOwnerTest, ADestroyedListenerIsNeverCalledAndLeavesTheChain) {
    enum class Goes { ComponentAtOnce, ObjectAtOnce, AtTheEndOfTheFrame, ByAnEarlierListener, ByItself };
    struct Case {
        const char* label;
        Goes how;
        const char* firstPost;  // the post that runs while (or after) it goes
    };
    // The ping chain is A, V, v, B and the score chain is V, B, where V and v both belong to the
    // watcher that goes. If it goes at once, the ping gives "AB" and the score "B4". With a
    // delayed destroy all of them still run: "AVvB", then "V4B4". If it destroys itself, V has
    // already been written but v is skipped within the same post, giving "AVB" and then "B4".
    const Case cases[] = {
        {"component destroyed at once", Goes::ComponentAtOnce, "ABB4"},
        {"its object destroyed at once", Goes::ObjectAtOnce, "ABB4"},
        // Destroy waits for the end of the frame: until then it is alive and listens.
        {"destroyed at the end of the frame", Goes::AtTheEndOfTheFrame, "AVvBV4B4"},
        {"destroyed by an earlier listener mid-post", Goes::ByAnEarlierListener, "ABB4"},
        {"destroying itself from its own listener", Goes::ByItself, "AVBB4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        g_Trace.clear();
        Watcher* a = watcher("A");
        Watcher* v = watcher("V");
        Watcher* b = watcher("B");
        EventCenter::RegisterEvent<OnPingEvent>(a, &Watcher::OnPing);
        EventCenter::RegisterEvent<OnPingEvent>(v, &Watcher::OnPing);
        int tag = 0;
        // A second registration with the same owner but another operation. It shows that the
        // owner's death silences all its callbacks, including one that is a lambda and not a
        // method of the watcher.
        EventCenter::RegisterEvent<OnPingEvent>(EventCallback(v, &tag, [] { g_Trace += "v"; }));
        EventCenter::RegisterEvent<OnPingEvent>(b, &Watcher::OnPing);
        EventCenter::RegisterEvent<OnScoreEvent>(v, &Watcher::OnScore);
        EventCenter::RegisterEvent<OnScoreEvent>(b, &Watcher::OnScore);
        // Held weakly so that the test does not itself keep the block alive. Once the frame has
        // passed, it can expire only if the chains have released it too.
        std::weak_ptr<engine::LifeBlock> life = v->lifeBlock();

        switch (c.how) {
            case Goes::ComponentAtOnce: engine::Object::destroyImmediate(v); break;
            case Goes::ObjectAtOnce: engine::Object::destroyImmediate(&v->sceneObject()); break;
            case Goes::AtTheEndOfTheFrame: engine::Object::destroy(v); break;
            case Goes::ByAnEarlierListener: a->onPing = [v] { engine::Object::destroyImmediate(v); }; break;
            case Goes::ByItself: v->onPing = [v] { engine::Object::destroyImmediate(&v->sceneObject()); }; break;
        }
        EventCenter::PostEvent<OnPingEvent>();
        EventCenter::PostEvent(OnScoreEvent{{}, 4, false});
        EXPECT_EQ(g_Trace, c.firstPost);

        // Finishes the frame, so the delayed destroy takes effect as well. From here on all five
        // cases must look the same.
        app.step();
        // In the case of the earlier listener this function holds a raw pointer to the destroyed
        // watcher. It must be dropped before the next post, which would otherwise destroy that
        // watcher a second time.
        a->onPing = nullptr;
        g_Trace.clear();
        EventCenter::PostEvent<OnPingEvent>();
        EventCenter::PostEvent(OnScoreEvent{{}, 5, false});
        EXPECT_EQ(g_Trace, "ABB5");
        EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), 2);
        EXPECT_EQ(EventCenter::ListenerCount<OnScoreEvent>(), 1);
        // Nothing of it is kept: the chains let go of its liveness block too.
        EXPECT_TRUE(life.expired());
        // The cases share one bus, so the survivors have to go as well. Otherwise the next case
        // would start its trace with the old A and B.
        engine::Object::destroyImmediate(&a->sceneObject());
        engine::Object::destroyImmediate(&b->sceneObject());
    }
}

TEST_F(EventCenterOwnerTest, ListenersOfDestroyedOwnersOfATypeNobodyPostsDoNotPileUp) {
    std::vector<std::weak_ptr<engine::LifeBlock>> lives;
    // The event is never posted here, so clean-up cannot depend on a post walking the chain. A
    // frame passes at i = 0, 50, 100 and so on, which leaves up to 50 dead owners between two
    // frames.
    for (int i = 0; i < 1000; ++i) {
        Watcher* w = watcher("R");
        EventCenter::RegisterEvent<OnPingEvent>(w, &Watcher::OnPing);
        lives.push_back(w->lifeBlock());
        engine::Object::destroyImmediate(&w->sceneObject());
        if (i % 50 == 0) app.step();
    }
    app.step();
    int kept = 0;
    for (const auto& life : lives) kept += life.expired() ? 0 : 1;
    // The bound leaves room for clean-up that happens in batches; without any clean-up, kept would
    // be 1000. It is counted before ListenerCount is asked, so that call cannot influence the
    // result.
    EXPECT_LT(kept, 100);
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), 0);
}

TEST_F(EventCenterOwnerTest, UnregisterAllRemovesEveryRegistrationOfTheOwnerOnly) {
    Recorder plain("P"), other("O");
    DerivedRecorder derived;
    Watcher* w = watcher("W");
    int tag = 0;
    EventCenter::RegisterEvent<OnPingEvent>(&plain, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&other, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&plain, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(EventCallback(&plain, &tag, [] { g_Trace += "p"; }));
    EventCenter::RegisterEvent<OnPingEvent>(&derived, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(w, &Watcher::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&FreePing);
    EventCenter::RegisterEvent<OnOtherPingEvent>(&plain, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnScoreEvent>(&plain, &Recorder::OnScore);
    EventCenter::RegisterEvent<OnScoreEvent>(
        EventCallbackWithData<OnScoreEvent>(&plain, &tag, [](OnScoreEvent&) { g_Trace += "q"; }));
    EventCenter::RegisterEvent<OnScoreEvent>(&other, &Recorder::OnScore);
    EventCenter::RegisterEvent<OnScoreEvent>(w, &Watcher::OnScore);

    // Posts the three types in a fixed order with bars between them, so a trace shows which chain
    // a mark came from. It returns a copy of the trace, since the next call clears the global.
    auto postAll = [] {
        g_Trace.clear();
        EventCenter::PostEvent<OnPingEvent>();
        g_Trace += "|";
        EventCenter::PostEvent<OnOtherPingEvent>();
        g_Trace += "|";
        EventCenter::PostEvent(OnScoreEvent{{}, 1, false});
        return g_Trace;
    };
    struct Step {
        const char* label;
        const void* owner;
        const char* expected;
    };
    // The steps build on each other. At first the chains give "POPpDWF", "P" and "P1qO1W1". A null
    // owner removes nothing, not even F, which belongs to no object. Removing plain takes both its
    // P, its lambdas p and q, its other ping and its P1, leaving "ODWF||O1W1". Then D goes, then W
    // and W1, and repeating the last owner changes nothing.
    const Step steps[] = {
        {"nothing removed yet", nullptr, "POPpDWF|P|P1qO1W1"},
        {"an owner that never registered", &tag + 1, "POPpDWF|P|P1qO1W1"},
        {"a plain owner, of every type and form", &plain, "ODWF||O1W1"},
        {"a derived owner registered with a base method", &derived, "OWF||O1W1"},
        {"a component", w, "OF||O1"},
        {"the same owner again", w, "OF||O1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        EventCenter::UnregisterAll(step.owner);
        EXPECT_EQ(postAll(), step.expected);
    }
    // Entries stay, empty, as after UnregisterEvent.
    EXPECT_EQ(EventCenter::ListenerCount<OnOtherPingEvent>(), 0);
    // The component itself still works and may register again.
    EventCenter::RegisterEvent<OnOtherPingEvent>(w, &Watcher::OnPing);
    EXPECT_EQ(postAll(), "OF|W|O1");
}

TEST_F(EventCenterOwnerTest, IsRegisteredSeesOnlyALiveEqualRegistrationOfThatType) {
    Watcher* w = watcher("W");
    Watcher* other = watcher("O");
    // These helpers fix the operation and vary the owner, so a false answer can come from a
    // different owner, a different type or a registration that has ended.
    auto pings = [&](Watcher* x) { return EventCenter::IsRegistered<OnPingEvent>(x, &Watcher::OnPing); };
    auto scores = [&](Watcher* x) { return EventCenter::IsRegistered<OnScoreEvent>(x, &Watcher::OnScore); };
    EXPECT_FALSE(pings(w));  // no entry yet
    EventCenter::RegisterEvent<OnPingEvent>(w, &Watcher::OnPing);
    EventCenter::RegisterEvent<OnScoreEvent>(other, &Watcher::OnScore);
    EXPECT_TRUE(pings(w));
    EXPECT_FALSE(pings(other));  // the same operation on another owner
    EXPECT_FALSE(EventCenter::IsRegistered<OnOtherPingEvent>(w, &Watcher::OnPing));
    EXPECT_TRUE(scores(other));
    EXPECT_FALSE(scores(w));
    EventCenter::UnregisterEvent<OnPingEvent>(w, &Watcher::OnPing);
    EXPECT_FALSE(pings(w));
    engine::Object::destroyImmediate(other);  // its storage stays until the frame ends
    // The frame has not ended and nobody unregistered, so the answer must come from whether the
    // owner is alive and not from whether the registration is still stored.
    EXPECT_FALSE(scores(other));
}

TEST_F(EventCenterOwnerTest, UnregisterAllDuringAPostTakesEffectFromTheNextPost) {
    Watcher* first = watcher("1");
    Watcher* later = watcher("L");
    Watcher* added = watcher("N");
    Recorder plain("P");
    // Empties the running chain, its own registration included, and appends a new listener. The
    // running post must get through this unharmed and still call L and P; the next one finds just
    // N.
    first->onPing = [&] {
        EventCenter::UnregisterAll(later);
        EventCenter::UnregisterAll(&plain);
        EventCenter::UnregisterAll(first);
        EventCenter::RegisterEvent<OnPingEvent>(added, &Watcher::OnPing);
    };
    EventCenter::RegisterEvent<OnPingEvent>(first, &Watcher::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(later, &Watcher::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&plain, &Recorder::OnPing);

    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "1LP");  // removed ones later in the chain are still called; the new one is not
    g_Trace.clear();
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "N");
}

TEST_F(EventCenterOwnerTest, BoundListenersKeepTheBusOrderNestingAndFailures) {
    Watcher* a = watcher("A");
    Watcher* c = watcher("C");
    Recorder b("B");
    // Runs inside a's ping listener, so each call of a also posts a score, which c answers with
    // "C9".
    a->onPing = [] { EventCenter::PostEvent(OnScoreEvent{{}, 9, false}); };
    EventCenter::RegisterEvent<OnPingEvent>(a, &Watcher::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&b, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&FreePing);
    EventCenter::RegisterEvent<OnPingEvent>(c, &Watcher::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(a, &Watcher::OnPing);  // twice is called twice
    EventCenter::RegisterEvent<OnScoreEvent>(c, &Watcher::OnScore);

    // The chain is A, B, F, C, A. The first A writes "A" and its nested post "C9", then come B, F
    // and C, and the second A again gives "AC9".
    EventCenter::PostEvent<OnPingEvent>();
    // The nested post is delivered whole before the outer one goes on.
    EXPECT_EQ(g_Trace, "AC9BFCAC9");

    g_Trace.clear();
    a->onPing = nullptr;
    // The watcher c writes its mark before it throws, so the trace ends in "C" and the second A is
    // not reached. The failure removes nobody: all five registrations remain.
    c->onPing = [] { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(EventCenter::PostEvent<OnPingEvent>(), std::runtime_error);
    EXPECT_EQ(g_Trace, "ABFC");
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), 5);
}

TEST_F(EventCenterTest, TestResetClearsEveryChain) {
    EventCenter::RegisterEvent<OnPingEvent>(&FreePing);
    engine::ProcessRegistry::resetAll();
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "");
    // The reset drops the entries themselves and not just their listeners, so the count is -1 and
    // not 0.
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), -1);
}

}  // namespace
}  // namespace Larkspan
