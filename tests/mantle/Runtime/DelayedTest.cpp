/*
 * Checks work that is put off to a later frame or time: single actions through MInvoke, routines
 * stepped by hand or by a runner, events with one pending delivery, lists fired when a component
 * is enabled or disabled, and promises awaited on the runner. A test schedules something, steps
 * the app with `Frames` and looks at what ran and when. The scene's coroutine runner carries the
 * waiting, so the fixture brings it up before a test starts. Owners, conditions and cancelling
 * decide whether the work still happens once it is due.
 */
#include "mantle/Runtime/DelayedEvent.h"
#include "mantle/Runtime/DelayedRoutine.h"
#include "mantle/Runtime/MInvoke.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mantle/Objects/CoroutineRunner.h"
#include "mantle/Objects/OnEnableRunner.h"
#include "mantle/Runtime/Promise.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

// Gives the tests a running app and a record of when payloads ran, counted from the frame on which
// the runner was ready.
class DelayedTest : public Testing::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        RunUntilRunner();
        // Taken last, because waiting for the runner can use up frames that would otherwise shift
        // the expected numbers.
        start = Frame();
    }
    // Frames since the runner came up, when each payload ran.
    std::vector<std::int64_t> ran;
    std::int64_t start = 0;
    // The returned action writes to this fixture through `this`, so it must not run after the test
    // has ended. An action run inside the scheduling call records 0.
    MInvoke::Action Mark() {
        return [this] { ran.push_back(Frame() - start); };
    }
};

TEST_F(DelayedTest, AfterDelayOfZeroRunsInsideTheCall) {
    MInvoke::AfterDelay(Mark(), TimeInterval::Zero);
    EXPECT_EQ(ran, std::vector<std::int64_t>{0});
    // A delay below zero does not get round the condition: it answers false, so no second entry
    // appears.
    MInvoke::AfterDelay(Mark(), TimeInterval(-5), [] { return false; });
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(DelayedTest, DelaysCountFramesOrRealTime) {
    MInvoke::NextFrame(Mark());
    MInvoke::AfterDelay(Mark(), TimeInterval::OfFrames(3));
    MInvoke::AfterDelay(Mark(), TimeInterval::OfSeconds(0.04));  // 2.4 frames of a sixtieth
    // The recorded order is the order of running. 0.04 seconds is 2.4 frames, so that action waits
    // for the first whole frame past it, the third, and shares it with the three-frame delay.
    Frames(5);
    EXPECT_EQ(ran, (std::vector<std::int64_t>{1, 3, 3}));
}

TEST_F(DelayedTest, OwnerDestroyedBeforeTheFrameCancelsTheAction) {
    auto* owner = engine::SceneObject::create("Owner");
    MInvoke::NextFrame(Mark(), owner);
    MInvoke::AfterDelay(Mark(), TimeInterval::OfFrames(2), owner);
    engine::Object::destroyImmediate(owner);
    Frames(3);
    EXPECT_TRUE(ran.empty());
    // An owner given as null counts as gone and cancels the action, whereas leaving the owner out,
    // as in the tests above, lets it run. The cast makes the argument an owner rather than a bare
    // null.
    MInvoke::NextFrame(Mark(), static_cast<engine::Object*>(nullptr));
    Frames(1);
    EXPECT_TRUE(ran.empty());
}

TEST_F(DelayedTest, ConditionIsAskedWhenDueAndSkipsForGood) {
    bool allowed = false;
    auto* runner = dynamic_cast<CoroutineRunner*>(&ActiveScene::Coroutines());
    ASSERT_NE(runner, nullptr);
    runner->Run(DelayedRoutine(Mark(), 2, [&] { return allowed; }).Routine(), "cond");
    // This unconditional twin is the source of the one entry expected below, and shows that frame
    // 2 was the moment when the conditional routine was due.
    runner->Run(DelayedRoutine(Mark(), 2).Routine());
    Frames(1);
    allowed = false;
    Frames(1);
    // Turned on one frame too late: the condition was asked at frame 2, and the three further
    // frames show that it is not asked again.
    allowed = true;
    Frames(3);
    EXPECT_EQ(ran, std::vector<std::int64_t>{2}) << "skipped, not postponed";
    EXPECT_FALSE(runner->IsRunning("cond"));
}

TEST_F(DelayedTest, DelayedRoutinePayloadFailureIsLogged) {
    // With a delay of 0 the first step runs the payload. The exception ends up in the log instead
    // of reaching the caller, and the payload is let go, so a further step has nothing to run.
    DelayedRoutine r([] { throw std::runtime_error("payload broke"); }, 0);
    EXPECT_FALSE(r.MoveNext());
    EXPECT_FALSE(r.HasPayload());
    EXPECT_TRUE(capture->contains("payload broke"));
    EXPECT_FALSE(r.MoveNext());
    EXPECT_THROW(r.Reset(), std::logic_error);
}

// A new event is disabled and refuses to be scheduled. While a delivery is pending further
// requests are refused, and both delivery and cancelling free the event to be scheduled again.
TEST_F(DelayedTest, DelayedEventHasOnePendingInvocation) {
    DelayedEvent event;
    int fired = 0;
    event.AddListener([&] { ++fired; });
    EXPECT_FALSE(event.TryInvokeOnActiveScene()) << "disabled";
    event.SetEnabled(true);
    EXPECT_TRUE(event.TryInvokeOnActiveScene());
    EXPECT_FALSE(event.TryInvokeOnActiveScene()) << "already pending";
    EXPECT_TRUE(event.IsPending());
    Frames(2);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(event.IsPending());

    EXPECT_TRUE(event.TryInvokeOnActiveScene());
    EXPECT_TRUE(event.TryCancelInvoke());
    EXPECT_FALSE(event.TryCancelInvoke());
    Frames(2);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(event.TryInvokeOnActiveScene());
    event.SetEnabled(false);  // disabling after scheduling does not stop the delivery
    Frames(2);
    EXPECT_EQ(fired, 2);
}

// With nothing to wait for, the event needs neither a context nor a routine: it fires inside the
// call and is not pending afterwards.
TEST_F(DelayedTest, DelayUnderAFrameFiresAtOnce) {
    DelayedEvent event(TimeInterval::Zero, false);
    event.SetEnabled(true);
    int fired = 0;
    event.AddListener([&] { ++fired; });
    EXPECT_TRUE(event.TryInvoke());
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(event.IsPending());
}

// A delayed local event waits on its context, so it is refused when there is none or when the
// component is disabled. `TryInvokeOn` takes the host for one call, and a null host is refused
// even though a context was set earlier.
TEST_F(DelayedTest, LocalEventsNeedALiveEnabledContext) {
    DelayedEvent event;
    event.SetEnabled(true);
    int fired = 0;
    event.AddListener([&] { ++fired; });
    EXPECT_FALSE(event.TryInvoke()) << "no context";

    auto* host = engine::SceneObject::create("Host")->addComponent<OnEnableRunner>();
    event.SetContext(host);
    host->setEnabled(false);
    EXPECT_FALSE(event.TryInvoke());
    host->setEnabled(true);
    EXPECT_TRUE(event.TryInvoke());
    Frames(2);
    EXPECT_EQ(fired, 1);

    EXPECT_TRUE(event.TryInvokeOn(host));
    EXPECT_TRUE(event.TryCancelInvoke());
    Frames(2);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(event.TryInvokeOn(nullptr));
}

// The event runs on the scene's runner under its context, and cancelling stops what runs there for
// that context. The unrelated `Mark` action has the same owner and is therefore lost too: `ran`
// stays empty past its third frame.
TEST_F(DelayedTest, CancellingByContextHaltsTheContextsOtherRoutines) {
    auto* owner = engine::SceneObject::create("Owner")->addComponent<OnEnableRunner>();
    DelayedEvent event;
    event.SetEnabled(true);
    event.SetRunsGlobally(true);
    event.SetContext(owner);
    int fired = 0;
    event.AddListener([&] { ++fired; });
    MInvoke::AfterDelay(Mark(), TimeInterval::OfFrames(3), owner);
    EXPECT_TRUE(event.TryInvoke());
    EXPECT_TRUE(ActiveScene::Coroutines().IsRunning(owner));
    EXPECT_TRUE(event.TryCancelInvoke());
    EXPECT_FALSE(ActiveScene::Coroutines().IsRunning(owner));
    Frames(4);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(DelayedTest, ScaledEventsWaitInGameTime) {
    // Six frames of a sixtieth are 0.1 seconds, or 1'000'000 ticks. The second argument makes the
    // wait follow game time.
    DelayedEvent event(TimeInterval::OfFrames(6), true);
    EXPECT_EQ(event.Delay(), TimeInterval(1'000'000)) << "frames kept as time ticks";
    event.SetEnabled(true);
    int fired = 0;
    event.AddListener([&] { ++fired; });
    event.TryInvokeOnActiveScene();
    engine::Time::setTimeScale(0);
    // Ten frames would be more than enough in real time, so silence here shows that the time scale
    // governs the wait. Of the seven frames that follow, six cover the delay and one is spare.
    Frames(10);
    EXPECT_EQ(fired, 0) << "game time stands still";
    engine::Time::setTimeScale(1);
    Frames(7);
    EXPECT_EQ(fired, 1);
}

TEST_F(DelayedTest, OnEnableRunnerFiresItsLists) {
    auto* object = engine::SceneObject::create("Panel");
    // Deactivated before the component is added, so that the lists can be filled before the first
    // enabling fires them.
    object->setActive(false);
    auto* runner = object->addComponent<OnEnableRunner>();
    std::vector<std::string> fired;
    // The listener copies `name`, as the parameter is gone by the time it fires, but refers to
    // `fired`, which lives as long as the test.
    auto make = [&](std::string name, TimeInterval delay, bool global) {
        auto e = std::make_unique<DelayedEvent>(delay, false);
        e->SetEnabled(true);
        e->SetRunsGlobally(global);
        e->AddListener([&fired, name] { fired.push_back(name); });
        return e;
    };
    runner->m_OnEnabled.push_back(make("enabled now", TimeInterval::Zero, false));
    runner->m_OnEnabled.push_back(make("enabled later", TimeInterval::Frame, false));
    runner->m_OnDisabled.push_back(make("disabled now", TimeInterval::Zero, false));
    runner->m_OnDisabled.push_back(make("disabled local later", TimeInterval::Frame, false));
    runner->m_OnDisabled.push_back(make("disabled global later", TimeInterval::Frame, true));
    object->setActive(true);
    EXPECT_EQ(fired, std::vector<std::string>{"enabled now"});
    Frames(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"enabled now", "enabled later"}));
    fired.clear();
    // The local delayed event depends on the component that has just been disabled and never
    // arrives, while the global one waits on the scene's runner and does.
    object->setActive(false);
    Frames(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"disabled now", "disabled global later"}));
}

TEST_F(DelayedTest, PromiseAwaitedOnTheRunnerDeliversWhenSettled) {
    auto p = Promise<int>::Make();
    std::vector<std::string> seen;
    p->AddSucceeded([&](const int& v) { seen.push_back("ok " + std::to_string(v)); });
    p->AddCompleted([&] { seen.push_back("done"); });
    // The routine watches the promise from frame to frame, and it is this routine that delivers
    // the callbacks, success before completion, on the frame after settling.
    p->AwaitCoroutine();
    Frames(2);
    EXPECT_TRUE(seen.empty());
    p->CompleteWith(7);
    EXPECT_TRUE(seen.empty()) << "settling runs nothing by itself";
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"ok 7", "done"}));

    auto settled = Promise<int>::SucceedOnArrival(3);
    std::string key = "stale";
    int got = 0;
    settled->AddCompleted([&] { got = settled->Value(); });
    EXPECT_EQ(got, 3) << "a completion callback on a settled promise runs at once";
    // A settled promise leaves nothing to wait for, so no routine is started and the old key is
    // emptied instead of being left to name something else.
    settled->AwaitCoroutineWithKey(key);
    EXPECT_EQ(key, "");

    auto pending = Promise<int>::Make();
    pending->AwaitCoroutineWithKey(key);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_TRUE(ActiveScene::Coroutines().IsRunning(key));
    // Giving up the promise ends its routine by the next frame, though the promise never settled.
    pending->Forget();
    Frames(1);
    EXPECT_FALSE(ActiveScene::Coroutines().IsRunning(key));
}

}  // namespace
}  // namespace Larkspan::Mantle
