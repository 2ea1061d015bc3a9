/*
 * Follows the ActiveScene host through boot, frames, scene changes and quitting. Routines handed
 * to ActiveScene::Coroutines() go to a buffer until the host has a runner, which then adopts them
 * in order; disabling the host brings the buffer back. Frame and scene callbacks exist in two
 * forms: static lists that outlive a host, and events on the host instance that are off until
 * enabled and end with it. Tests that need the real runner call RunUntilRunner() first, and most
 * results are read from a log whose order is the point of the check.
 */
#include "mantle/Objects/ActiveScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/Application.h"
#include "mantle/Objects/CoroutineRunner.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/CoroutineRunnerBuffer.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

// Records the frame of each step it takes.
engine::Routine Recorder(std::vector<std::string>& log, std::string name, int steps = 1) {
    // The name is taken by value because the routine outlives the call that made it; the log is a
    // reference and must outlive the routine.
    for (int i = 0; i < steps; ++i) {
        log.push_back(name + "@" + std::to_string(engine::Time::frameCount()));
        co_await engine::nextFrame();
    }
}

class ActiveSceneTest : public Testing::RuntimeFixture {};

class ActiveSceneBeforeBoot : public Testing::RuntimeFixture {
protected:
    // Leaves the application unbooted, so a test can queue routines before a host exists.
    bool BootOnSetUp() override { return false; }
};

TEST_F(ActiveSceneBeforeBoot, BufferedRoutinesStartTheFrameAfterTheHostsFirstFrameInOrder) {
    std::vector<std::string> log;
    EXPECT_FALSE(ActiveScene::IsPlaying());
    EXPECT_TRUE(ActiveScene::Coroutines().Run(Recorder(log, "a")));
    EXPECT_TRUE(ActiveScene::Coroutines().Run(Recorder(log, "b"), "key"));
    // With no host yet, the buffer accepts routines and already answers for their keys.
    EXPECT_TRUE(dynamic_cast<CoroutineRunnerBuffer*>(&ActiveScene::Coroutines()));
    EXPECT_TRUE(ActiveScene::Coroutines().IsRunning("key"));

    app->boot("Test");
    ASSERT_NE(ActiveScene::Current(), nullptr);
    EXPECT_EQ(ActiveScene::Current()->sceneObject().name(), "[ActiveScene]");
    EXPECT_TRUE(ActiveScene::Current()->IsReplaceable());
    // Booting creates the host but not its runner, so this routine joins the same buffer behind
    // the first two.
    EXPECT_TRUE(ActiveScene::Coroutines().Run(Recorder(log, "c")));

    Frames(1);  // the host's first frame
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(ActiveScene::HasRunner());
    Frames(1);
    EXPECT_TRUE(ActiveScene::HasRunner());
    // All three take their first step in frame 2, in the order they were queued, regardless of
    // which side of the boot they came from.
    EXPECT_EQ(log, (std::vector<std::string>{"a@2", "b@2", "c@2"}));
    auto* runner = dynamic_cast<CoroutineRunner*>(&ActiveScene::Coroutines());
    ASSERT_NE(runner, nullptr);
    // Pairs queued without a key became keyed by the runner.
    EXPECT_TRUE(runner->IsRunning(runner->SelfKey()));
    EXPECT_TRUE(runner->IsRunning("key"));
    EXPECT_TRUE(ActiveScene::IsPlaying());
}

// Hands a routine to the shared runner from inside the adoption of the start-up buffer.
engine::Routine HandsOnWhileAdopted(std::vector<std::string>& log, bool& accepted) {
    log.push_back("first@" + std::to_string(engine::Time::frameCount()));
    // Runs while the runner is still working through the buffer, so the call must neither be lost
    // nor jump ahead of routines already queued.
    accepted = ActiveScene::Coroutines().Run(Recorder(log, "handed"));
    co_await engine::nextFrame();
}

TEST_F(ActiveSceneBeforeBoot, ARoutineHandedOnWhileTheBufferIsAdoptedStillRuns) {
    std::vector<std::string> log;
    bool accepted = false;
    // The first routine starts during adoption and hands on another while "queued" is still
    // waiting.
    ASSERT_TRUE(ActiveScene::Coroutines().Run(HandsOnWhileAdopted(log, accepted)));
    ASSERT_TRUE(ActiveScene::Coroutines().Run(Recorder(log, "queued")));
    app->boot("Test");
    Frames(2);
    ASSERT_TRUE(ActiveScene::HasRunner());
    EXPECT_TRUE(accepted);
    // In the order handed over: what the buffer held first, then what arrived meanwhile.
    EXPECT_EQ(log, (std::vector<std::string>{"first@2", "queued@2", "handed@2"}));
}

TEST_F(ActiveSceneTest, RebroadcastsFrameStepsStaticListFirst) {
    std::vector<std::string> order;
    ActiveScene::AddOnUpdate([&] { order.push_back("static update"); });
    ActiveScene::AddOnLateUpdate([&] { order.push_back("static late"); });
    auto fixedId = ActiveScene::AddOnFixedUpdate([&] { order.push_back("static fixed"); });
    ActiveScene* host = ActiveScene::Current();
    ASSERT_NE(host, nullptr);
    // Listeners on the instance events are added but the events stay off, so the first step below
    // logs the static callbacks alone.
    host->OnUpdateEvent().AddListener([&] { order.push_back("event update"); });
    host->OnFixedUpdateEvent().AddListener([&] { order.push_back("event fixed"); });

    app->step(0.02);  // one fixed step of the default 0.02 s
    EXPECT_EQ(order, (std::vector<std::string>{"static fixed", "static update", "static late"}));

    order.clear();
    // Once enabled, each event fires right after the static list of its own phase. The static
    // fixed callback is removed, which leaves only the event in that phase.
    host->OnUpdateEvent().SetEnabled(true);
    host->OnFixedUpdateEvent().SetEnabled(true);
    ActiveScene::RemoveOnFixedUpdate(fixedId);
    app->step(0.02);
    EXPECT_EQ(order, (std::vector<std::string>{"event fixed", "static update", "event update", "static late"}));
}

// The order pointer must be set before a frame runs, as onUpdate writes through it directly.
struct LateComer : engine::Component {
    std::vector<std::string>* order = nullptr;
    void onUpdate() override { order->push_back("component"); }
};

TEST_F(ActiveSceneTest, FrameCallbacksMayAddAndRemoveCallbacksWhileRunning) {
    std::vector<std::string> order;
    // Captured by reference, because the first callback needs the id that is only assigned after
    // it has been registered.
    ActiveScene::CallbackId second = 0;
    ActiveScene::AddOnUpdate([&] {
        order.push_back("first");
        ActiveScene::RemoveOnUpdate(second);
        ActiveScene::AddOnUpdate([&] { order.push_back("added"); });
    });
    second = ActiveScene::AddOnUpdate([&] { order.push_back("second"); });
    Frames(1);
    EXPECT_EQ(order, std::vector<std::string>{"first"}) << "removed at once, added for the next pass";
    order.clear();
    // The first callback adds another "added" on this pass too, but that one waits for the third
    // frame, so a single entry appears.
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "added"}));
}

TEST_F(ActiveSceneTest, HostRunsBeforeOtherComponents) {
    std::vector<std::string> order;
    auto* obj = engine::SceneObject::create("Early");
    obj->addComponent<LateComer>()->order = &order;
    // Registered after the component exists, so the host's place in front does not come from the
    // order of creation.
    ActiveScene::AddOnUpdate([&] { order.push_back("host"); });
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"host", "component"}));
}

TEST_F(ActiveSceneTest, SceneNotificationsReachStaticAndInstanceListeners) {
    std::vector<std::string> seen;
    // These static callbacks outlive the host and so hear the new one's announcement. The instance
    // listener below goes with the old host, which is why no "event" entry is expected.
    ActiveScene::AddOnActiveSceneChanged([&](engine::Scene s) { seen.push_back("static " + s.name()); });
    ActiveScene::AddOnSceneUnloaded([&](engine::Scene s) { seen.push_back("unloaded " + s.name()); });
    ActiveScene* host = ActiveScene::Current();
    host->OnActiveSceneChangedEvent().SetEnabled(true);
    host->OnActiveSceneChangedEvent().AddListener([&](const engine::Scene& s) { seen.push_back("event " + s.name()); });

    engine::SceneManager::loadSceneAsync("Other");
    Frames(1);
    // The host moved into the loaded scene and died with "Test"; a new one announces "Other".
    EXPECT_EQ(seen, (std::vector<std::string>{"unloaded Test", "static Other"}));
    EXPECT_EQ(ActiveScene::Scene().name(), "Other");
    ASSERT_NE(ActiveScene::Current(), nullptr);
}

TEST_F(ActiveSceneTest, InstanceSceneEventSeesTheSameSceneAsStatic) {
    std::vector<int> handles;
    // Handles are compared rather than names, since two scenes may share a name.
    ActiveScene::AddOnActiveSceneChanged([&](engine::Scene s) { handles.push_back(s.handle); });
    ActiveScene* host = ActiveScene::Current();
    // Keeps this host alive across the load; otherwise its instance event would be gone before the
    // change is announced.
    host->SetDontDestroyOnLoad(true);
    host->OnActiveSceneChangedEvent().SetEnabled(true);
    host->OnActiveSceneChangedEvent().AddListener([&](const engine::Scene& s) { handles.push_back(s.handle); });
    engine::SceneManager::loadSceneAsync("Other");
    Frames(1);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0], handles[1]);
    EXPECT_EQ(handles[0], engine::SceneManager::activeScene().handle);
}

TEST_F(ActiveSceneTest, SceneAgeCountsFromLoadAndResetsOnUnload) {
    const engine::Scene test = engine::SceneManager::activeScene();
    // Only the clock moves and no frame is run, so the age comes from clock time, not from counted
    // frames.
    app->clock().advance(2.0);
    EXPECT_EQ(ActiveScene::GetSceneAge(), TimeInterval::OfSeconds(2));
    EXPECT_EQ(ActiveScene::GetSceneAge("Test"), TimeInterval::OfSeconds(2));
    // A name that was never loaded has age zero instead of an error.
    EXPECT_EQ(ActiveScene::GetSceneAge("Never"), TimeInterval::Zero);

    engine::SceneManager::loadSceneAsync("Test");  // a reload: a new scene of the same name
    Frames(1);
    // The old scene's handle no longer has an age, while the name now leads to the reloaded scene,
    // whose count began again.
    EXPECT_EQ(ActiveScene::GetSceneAge(test), TimeInterval::Zero);
    const TimeInterval fresh = ActiveScene::GetSceneAge("Test");
    EXPECT_LT(fresh, TimeInterval::OfSeconds(1));
}

TEST_F(ActiveSceneTest, DisabledHostFallsBackToBufferAndReenableAdoptsAtOnce) {
    RunUntilRunner();
    ActiveScene* host = ActiveScene::Current();
    host->setEnabled(false);
    EXPECT_FALSE(ActiveScene::HasRunner());
    EXPECT_TRUE(dynamic_cast<CoroutineRunnerBuffer*>(&ActiveScene::Coroutines()));
    std::vector<std::string> log;
    // The buffer only stores the routine; its first step waits for a runner.
    ActiveScene::Coroutines().Run(Recorder(log, "queued"));
    EXPECT_TRUE(log.empty());
    // Unlike the start after boot, a host that comes back takes over the buffer within the call
    // itself.
    host->setEnabled(true);
    EXPECT_TRUE(ActiveScene::HasRunner());
    EXPECT_EQ(log.size(), 1u) << "adopted without waiting a frame";
}

TEST_F(ActiveSceneTest, QuittingRefusesEveryRunnerOperation) {
    RunUntilRunner();
    // Holds the real runner from before the quit, so the refusals below are its own and not those
    // of a buffer.
    ICoroutineRunner& runner = ActiveScene::Coroutines();
    std::vector<std::string> log;
    // Five steps keep this routine unfinished, so IsRunning("k") would be true if quitting did not
    // override it.
    ASSERT_TRUE(runner.Run(Recorder(log, "early", 5), "k"));
    // The engine's quitting notification comes before the objects go.
    ActiveScene::SetIsQuitting(true);
    EXPECT_FALSE(ActiveScene::IsPlaying());
    EXPECT_FALSE(runner.Run(Recorder(log, "late")));
    EXPECT_FALSE(runner.IsRunning("k"));
    EXPECT_FALSE(runner.Halt("k"));
    // Starts non-empty to show that a refused RunWithGuid clears the key it was given.
    std::string key = "x";
    EXPECT_FALSE(runner.RunWithGuid(Recorder(log, "late"), key));
    EXPECT_EQ(key, "");
    EXPECT_EQ(log, std::vector<std::string>{"early@2"});

    // The application announces its quit to the host through the engine notification.
    ActiveScene::SetIsQuitting(false);
    app->app().quit();
    EXPECT_TRUE(ActiveScene::IsQuitting());
}

TEST_F(ActiveSceneTest, EngineStartOnTheHostIsRedirected) {
    RunUntilRunner();
    std::vector<std::string> log;
    // The call still works: the routine takes its first step at once and a valid handle comes
    // back, with a message logged. Starting by name gives an empty handle.
    auto handle = ActiveScene::Current()->StartCoroutine(Recorder(log, "direct"));
    EXPECT_TRUE(handle);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(capture->contains("Do not use the base Engine APIs to start coroutines on the ActiveScene."));
    EXPECT_FALSE(ActiveScene::Current()->StartCoroutine("ByName"));
}

TEST_F(ActiveSceneTest, ConsoleNamesSceneObjectsByScenePath) {
    // No order log is attached to this component, so this test must not run a frame.
    auto* panel = engine::SceneObject::create("Panel")->addComponent<LateComer>();
    MConsole::Error("boom", panel);
    MConsole::Warn(panel);
    const auto entries = capture->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "[MConsole] [LateComer] boom\n(scene path: \"Test/Panel\")");
    EXPECT_EQ(entries[0].context, "Panel");
    // Without a text the tag is followed by a space and the path line still comes after it.
    EXPECT_EQ(entries[1].message, "[MConsole] [LateComer] \n(scene path: \"Test/Panel\")");
}

TEST_F(ActiveSceneTest, MidnightIntervalsFollowTheClockAndZone) {
    // The virtual clock starts at midnight UTC on the first of January.
    app->clock().advance(3600);
    // One hour past midnight leaves 23. Paris is one hour ahead of UTC in January, so the same
    // instant counts as 2 hours once the local zone is asked for.
    EXPECT_EQ(TimeInterval::SinceMidnight(), TimeInterval::Hour);
    EXPECT_EQ(TimeInterval::UntilMidnight(), TimeInterval::Hour * 23);
    app->clock().setTimeZone("Europe/Paris");
    EXPECT_EQ(TimeInterval::SinceMidnight(true), TimeInterval::Hour * 2);
    const engine::DateTime local = engine::DateTime::now();
    // Two separate readings can be equal because the virtual clock stands still between them.
    EXPECT_EQ(TimeInterval(local), TimeInterval::Now());
}


TEST_F(ActiveSceneTest, SmoothFrameTimeCountsEveryFrameTheHostRuns) {
    // Only the host reads the smoothed time while these frames run, so each one counts through it.
    double expected = 0;
    for (double dt : {0.05, 0.01, 0.03, 0.02, 0.02}) {
        app->step(dt);
        // The first frame sets the value and later ones move it a fifth of the way to the new
        // length: 0.05, 0.042, 0.0396, 0.03568, 0.032544. That is well above the last frames'
        // 0.02.
        expected = expected > 0 ? expected + (dt - expected) * 0.2 : dt;
    }
    EXPECT_NEAR(ActiveScene::SmoothDeltaTime(), expected, 1e-6);
    EXPECT_GT(ActiveScene::SmoothDeltaTime(), 0.025) << "earlier long frames still weigh";
}


TEST_F(ActiveSceneTest, AddedScenesAgeApartAndUnloadingTheHostsSceneMakesAFreshHost) {
    RunUntilRunner();
    const engine::Scene test = engine::SceneManager::activeScene();
    // A handle, since the host is destroyed further down and is asked about afterwards.
    engine::Handle<ActiveScene> first(ActiveScene::Current());
    // Additive loading keeps "Test" and its host, so both scenes are open and each has its own
    // age.
    engine::SceneManager::loadSceneAsync("Other", engine::LoadSceneMode::Additive);
    Frames(1);
    const engine::Scene other = engine::SceneManager::sceneByName("Other");
    app->clock().advance(3.0);
    EXPECT_EQ(ActiveScene::GetSceneAge(other), TimeInterval::OfSeconds(3));
    EXPECT_GT(ActiveScene::GetSceneAge(test), TimeInterval::OfSeconds(3)) << "the first scene is older";
    EXPECT_EQ(ActiveScene::Scene(), test) << "an added scene is not announced as active";
    EXPECT_TRUE(first);

    std::vector<std::string> seen;
    ActiveScene::AddOnSceneUnloaded([&](engine::Scene s) { seen.push_back("unloaded " + s.name()); });
    ActiveScene::AddOnActiveSceneChanged([&](engine::Scene s) { seen.push_back("active " + s.name()); });
    // Unloading the scene that holds the host destroys it; "Other" becomes active and a new host
    // is made there. The static callbacks report both steps, the unload first.
    engine::SceneManager::unloadSceneAsync(test);
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"unloaded Test", "active Other"}));
    EXPECT_FALSE(first) << "the host lived in the unloaded scene";
    ASSERT_NE(ActiveScene::Current(), nullptr);
    EXPECT_EQ(ActiveScene::Current()->sceneObject().scene(), other);
    EXPECT_EQ(ActiveScene::GetSceneAge(test), TimeInterval::Zero);
    EXPECT_TRUE(dynamic_cast<CoroutineRunnerBuffer*>(&ActiveScene::Coroutines())) << "until the new host's runner";
    // The fresh host must get a runner of its own in turn, so the wait here has to end.
    RunUntilRunner();
}

}  // namespace
}  // namespace Larkspan::Mantle
