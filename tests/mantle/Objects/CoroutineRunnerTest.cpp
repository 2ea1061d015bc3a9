/*
 * Steps keyed coroutines through a runner frame by frame and checks which of them are alive,
 * queued, stopped or refused. The Steps routine writes its name and the current frame number to
 * the fixture's shared log before each wait, so the log shows both the order and the time of every
 * resumption. A routine's first step runs inside Run itself, which is why entries tagged with
 * frame 0 exist before Frames has moved time on. The last test uses buffers alone, with no scene
 * object.
 */
#include "mantle/Objects/CoroutineRunner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mantle/Runtime/WaitForFrames.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

// The name is taken by value because the routine outlives the call that made it; the log is held
// by reference and must outlive the routine. With steps = 2 from frame 0 it logs @0 and @1, then
// needs the resumption at frame 2 to leave the loop and end.
engine::Routine Steps(std::vector<std::string>& log, std::string name, int steps) {
    for (int i = 0; i < steps; ++i) {
        log.push_back(name + "@" + std::to_string(engine::Time::frameCount()));
        co_await engine::nextFrame();
    }
}

// Throws(1) survives its start and fails in the next frame's resumption, when the caller's Run has
// long returned.
engine::Routine Throws(int afterFrames) {
    for (int i = 0; i < afterFrames; ++i) co_await engine::nextFrame();
    throw std::runtime_error("routine broke");
}

class CoroutineRunnerTest : public Testing::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        object = engine::SceneObject::create("Runner");
        runner = object->addComponent<CoroutineRunner>();
    }
    engine::SceneObject* object = nullptr;
    CoroutineRunner* runner = nullptr;
    std::vector<std::string> log;
};

TEST_F(CoroutineRunnerTest, TextKeyHoldsUntilEveryRoutineEnded) {
    EXPECT_TRUE(runner->Run(Steps(log, "a", 2), "k"));
    EXPECT_TRUE(runner->Run(Steps(log, "b", 4), "k"));
    EXPECT_EQ(runner->ActiveCoroutineCount(), 2);
    // Routine a ends at frame 2 while b still has waits left, so the key stays busy on b's account
    // alone.
    Frames(2);
    EXPECT_TRUE(runner->IsRunning("k"));
    EXPECT_EQ(runner->ActiveCoroutineCount(), 1);
    Frames(2);
    EXPECT_FALSE(runner->IsRunning("k"));
    EXPECT_EQ(runner->ActiveCoroutineCount(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@0", "a@1", "b@1", "b@2", "b@3"}));
}

TEST_F(CoroutineRunnerTest, HaltStopsEveryRoutineUnderTheKey) {
    runner->Run(Steps(log, "a", 10), "k");
    runner->Run(Steps(log, "b", 10), "k");
    runner->Run(Steps(log, "other", 10), "j");
    // One call stops both routines; the second finds nothing left under the key and answers false.
    EXPECT_TRUE(runner->Halt("k"));
    EXPECT_FALSE(runner->Halt("k"));
    EXPECT_FALSE(runner->IsRunning("k"));
    EXPECT_EQ(runner->ActiveCoroutineCount(), 1);
    // Drops the three @0 entries written by the starts, leaving only what frame 1 adds.
    log.clear();
    Frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"other@1"});
}

TEST_F(CoroutineRunnerTest, OwnerKeyedRoutinesDieWithTheirOwner) {
    auto* owner = engine::SceneObject::create("Owner");
    // Taken while the owner is alive: after the destroy lands, the raw pointer must not be used,
    // but the handle can still serve as a key.
    engine::Handle<engine::SceneObject> ownerHandle(owner);
    runner->Run(Steps(log, "a", 10), owner);
    runner->Run(Steps(log, "b", 10), owner);
    runner->Run(Steps(log, "free", 10), "free");
    EXPECT_TRUE(runner->IsRunning(owner));
    engine::Object::destroy(owner);
    log.clear();
    Frames(2);  // the destroy lands at the end of the first frame
    // The owned routines get one more step at frame 1; only the text-keyed one reaches frame 2.
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@1", "free@1", "free@2"}));
    EXPECT_EQ(runner->ActiveCoroutineCount(), 1);
    EXPECT_FALSE(runner->IsRunning(ownerHandle));
}

TEST_F(CoroutineRunnerTest, RefusedKeys) {
    auto* dead = engine::SceneObject::create("Dead");
    engine::Handle<engine::SceneObject> deadHandle(dead);
    // Immediate, so the handle is already dead when Run sees it.
    engine::Object::destroyImmediate(dead);
    EXPECT_FALSE(runner->Run(Steps(log, "x", 1), deadHandle));
    // A dead owner is refused without this line, whereas the null key below is refused with it.
    EXPECT_FALSE(capture->contains("HashMap state error"));
    EXPECT_FALSE(runner->Run(Steps(log, "x", 1), CoroutineKey()));
    EXPECT_TRUE(capture->contains("Failed to start coroutine for \"null\"; HashMap state error."));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(runner->IsRunning(CoroutineKey()));
    EXPECT_FALSE(runner->Halt(CoroutineKey()));
}

TEST_F(CoroutineRunnerTest, RoutineEndingInItsFirstStepLeavesNoTrace) {
    // Zero steps means the routine finishes within Run: true reports a successful start, not that
    // something is still alive.
    EXPECT_TRUE(runner->Run(Steps(log, "none", 0), "k"));
    EXPECT_FALSE(runner->IsRunning("k"));
    EXPECT_EQ(runner->ActiveCoroutineCount(), 0);

    // A routine started from inside another's first step is its own start.
    auto outer = [](CoroutineRunner* r, std::vector<std::string>& l) -> engine::Routine {
        r->Run(Steps(l, "inner", 2), "inner");
        co_await engine::nextFrame();
    };
    runner->Run(outer(runner, log), "outer");
    EXPECT_EQ(runner->ActiveCoroutineCount(), 2);
    EXPECT_TRUE(runner->IsRunning("inner"));
    // The outer routine ends at frame 1 and the two-step inner one at frame 2.
    Frames(2);
    EXPECT_EQ(runner->ActiveCoroutineCount(), 0);
}

TEST_F(CoroutineRunnerTest, FailingRoutineIsLoggedAndCleanedUp) {
    runner->Run(Throws(1), "bad");
    runner->Run(Steps(log, "good", 3), "good");
    Frames(1);
    EXPECT_TRUE(capture->contains("runtime_error: routine broke"));
    EXPECT_FALSE(runner->IsRunning("bad"));
    EXPECT_TRUE(runner->IsRunning("good"));
    EXPECT_EQ(runner->ActiveCoroutineCount(), 1);
}

// The runner's wrapper stays out of sight: the started routine is known by the caller's
// function, for kind look-ups and log lines alike.
TEST_F(CoroutineRunnerTest, StartedRoutinesCarryTheCallersKind) {
    const engine::RoutineHandle handle = runner->StartCoroutine(Steps(log, "a", 5), "k");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle.kindName(), "Larkspan::Mantle::{anonymous}::Steps");
    // The bare function name is enough here, although kindName gives the qualified one.
    runner->stopRoutine("Steps");
    EXPECT_TRUE(handle.done());
}

TEST_F(CoroutineRunnerTest, DisabledRunnerQueuesAndStartsInOrderOnEnable) {
    runner->Run(Steps(log, "running", 10), "r");
    runner->setEnabled(false);
    EXPECT_EQ(runner->ActiveCoroutineCount(), 0);
    EXPECT_TRUE(runner->Run(Steps(log, "q1", 1), "q"));
    EXPECT_TRUE(runner->Run(Steps(log, "q2", 1)));
    EXPECT_TRUE(runner->Run(Steps(log, "gone", 1), "gone"));
    // The queue holds "q", the keyless start and "gone". Queued routines answer IsRunning and can
    // be halted like running ones.
    EXPECT_EQ(runner->QueuedCoroutineCount(), 3);
    EXPECT_TRUE(runner->IsRunning("q"));
    EXPECT_TRUE(runner->Halt("gone"));
    EXPECT_FALSE(runner->IsRunning("gone"));

    CoroutineRunnerBuffer outside;
    outside.Run(Steps(log, "adopted", 2));
    EXPECT_TRUE(runner->AdoptAndRun(outside));
    EXPECT_EQ(outside.Count(), 0);

    log.clear();
    // Enabling runs each queued first step at once, in order of arrival with the adopted routine
    // last, hence the @0 tags.
    runner->setEnabled(true);
    EXPECT_EQ(log, (std::vector<std::string>{"q1@0", "q2@0", "adopted@0"}));
    EXPECT_TRUE(runner->IsRunning(runner->SelfKey())) << "buffer-keyed pairs are keyed by the runner";
    EXPECT_FALSE(runner->IsRunning("r")) << "routines running at the disable were stopped";

    runner->SetQueueCoroutinesWhileDisabled(false);
    runner->setEnabled(false);
    EXPECT_FALSE(runner->Run(Steps(log, "refused", 1)));
    // Filled beforehand, so that the check below shows a refused start clearing the caller's key.
    std::string key = "x";
    EXPECT_FALSE(runner->RunWithGuid(Steps(log, "refused", 1), key));
    EXPECT_EQ(key, "");
}

TEST_F(CoroutineRunnerTest, WarnsAtEveryStartFromTheThreshold) {
    // Each start has its own key, so the limit applies to the runner's total: starts 16 and 17
    // each warn, giving two lines.
    for (int i = 0; i < 17; ++i) runner->Run(Steps(log, "n", 5), "k" + std::to_string(i));
    EXPECT_EQ(capture->count("Too many concurrent coroutines running on this object!"), 2);
    EXPECT_TRUE(capture->contains("n=16"));
    EXPECT_TRUE(capture->contains("n=17"));

    capture->clear();
    // Zero turns the warning off, even with 17 routines still running.
    runner->SetActiveCoroutineWarnThreshold(0);
    runner->Run(Steps(log, "n", 5), "more");
    EXPECT_FALSE(capture->contains("Too many"));
}

TEST_F(CoroutineRunnerTest, GuidKeysAreFreshLowerHex) {
    std::string a, b;
    EXPECT_TRUE(runner->RunWithGuid(Steps(log, "g", 2), a));
    EXPECT_TRUE(runner->RunWithGuid(Steps(log, "g", 2), b));
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_TRUE(runner->IsRunning(a));
}

TEST_F(CoroutineRunnerTest, WaitForFramesWaitsAgainWhenReused) {
    // MoveNext answers true three times, then false; counting from 1 gives 4. That false also
    // rearms the wait, so the second loop counts the same.
    WaitForFrames wait(3);
    int steps = 1;
    while (wait.MoveNext()) ++steps;
    EXPECT_EQ(steps, 4);
    steps = 1;
    while (wait.MoveNext()) ++steps;
    EXPECT_EQ(steps, 4);
    WaitForFrames none(0);
    EXPECT_FALSE(none.MoveNext());

    auto waiter = [](std::vector<std::string>& l) -> engine::Routine {
        WaitForFrames w(3);
        co_await w;
        l.push_back("after " + std::to_string(engine::Time::frameCount()));
        co_await w;
        l.push_back("again " + std::to_string(engine::Time::frameCount()));
    };
    runner->Run(waiter(log));
    // Two waits of three frames on one object end at frames 3 and 6.
    Frames(6);
    EXPECT_EQ(log, (std::vector<std::string>{"after 3", "again 6"}));
}

TEST(CoroutineRunnerBuffer, QueuesHaltsAndAdopts) {
    std::vector<std::string> log;
    CoroutineRunnerBuffer a, b;
    a.Run(Steps(log, "1", 1), "x");
    a.Run(Steps(log, "2", 1), "y");
    a.Run(Steps(log, "3", 1), "x");
    EXPECT_TRUE(a.IsRunning("x"));
    EXPECT_FALSE(a.IsRunning(CoroutineKey()));
    EXPECT_TRUE(a.Halt("x"));
    EXPECT_FALSE(a.Halt("x"));
    EXPECT_EQ(a.Count(), 1);
    b.Run(Steps(log, "4", 1));
    // Adopting moves b's entry into a and re-keys it to a's own key. Adopting itself must neither
    // empty nor double the buffer, so the count stays at 2.
    a.Adopt(b);
    a.Adopt(a);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_TRUE(a.IsRunning(a.SelfKey()));
    EXPECT_TRUE(log.empty()) << "a buffer never runs anything itself";
}

}  // namespace
}  // namespace Larkspan::Mantle
