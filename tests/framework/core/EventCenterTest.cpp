#include "framework/core/EventCenter.h"

#include "engine/core/ProcessRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

struct OnPingEvent : IEvent {};
struct OnOtherPingEvent : IEvent {};
struct OnScoreEvent : IEventWithData {
    int score = 0;
    bool answered = false;
};

std::string g_Trace;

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
        engine::ProcessRegistry::resetAll();
        g_Trace.clear();
    }
    void TearDown() override { engine::ProcessRegistry::resetAll(); }
};

TEST_F(EventCenterTest, PostingAnUnregisteredTypeDoesNothingAndCreatesNoEntry) {
    EventCenter::PostEvent<OnPingEvent>();
    EventCenter::PostEvent(OnScoreEvent{});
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
    EventCenter::RegisterEvent<OnPingEvent>(&FreePing);
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "F");
}

TEST_F(EventCenterTest, ListenersAreKeyedByOwnerAndOperationAndByExactType) {
    Recorder a("A"), b("B");
    EventCenter::RegisterEvent<OnPingEvent>(&a, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnPingEvent>(&b, &Recorder::OnPing);
    EventCenter::RegisterEvent<OnOtherPingEvent>(&FreePing);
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

    EXPECT_THROW(EventCenter::PostEvent(OnScoreEvent{{}, 7, false}), std::runtime_error);
    EXPECT_EQ(g_Trace, "B7");
    EXPECT_EQ(EventCenter::ListenerCount<OnScoreEvent>(), 3);  // the chain is unchanged
}

TEST_F(EventCenterTest, DataListenersShareThePostedObjectUnlessTheyTakeACopy) {
    Recorder r("R");
    int tag = 0;
    EventCenter::RegisterEvent<OnScoreEvent>(&r, &Recorder::Answer);
    EventCenter::RegisterEvent<OnScoreEvent>(
        EventCallbackWithData<OnScoreEvent>(&tag, &tag, [](OnScoreEvent copy) { copy.score = -1; g_Trace += std::to_string(copy.score); }));
    OnScoreEvent event;
    event.score = 3;
    EventCenter::PostEvent(event);
    EXPECT_TRUE(event.answered);
    EXPECT_EQ(event.score, 3);
    const OnScoreEvent frozen{{}, 1, false};
    EventCenter::PostEvent(frozen);
    EXPECT_FALSE(frozen.answered);
    EXPECT_EQ(g_Trace, "-1-1");
}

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
    EventCenter::UnregisterEvent<OnPingEvent>(&d, &Recorder::OnPing);
    EventCenter::UnregisterEvent<OnScoreEvent>(&d, &Recorder::OnScore);
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), 0);
    EXPECT_EQ(EventCenter::ListenerCount<OnScoreEvent>(), 0);
}

TEST_F(EventCenterTest, TestResetClearsEveryChain) {
    EventCenter::RegisterEvent<OnPingEvent>(&FreePing);
    engine::ProcessRegistry::resetAll();
    EventCenter::PostEvent<OnPingEvent>();
    EXPECT_EQ(g_Trace, "");
    EXPECT_EQ(EventCenter::ListenerCount<OnPingEvent>(), -1);
}

}  // namespace
}  // namespace Larkspan
