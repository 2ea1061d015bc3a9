/*
 * Drives whole frames through a TestApp and checks what runs, in which order and with which times.
 * Components, routines, queued tasks and frame systems write into a shared Journal, whose final
 * content is compared with the expected order. Other tests count fixed steps under scaling,
 * clamping and a cap, or follow an application from its startup hooks to quit. The rest check how
 * the settings given at construction show up in the static Application, Time and Log calls.
 */
#include "engine/loop/Application.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

// Journals each phase of a frame that a component can take part in, both as callbacks and as
// routines. The journal is borrowed and must outlive the component.
struct PhaseRecorder : Component {
    Journal* j;
    SceneObject* doomed = nullptr;
    explicit PhaseRecorder(Journal* journal) : j(journal) {}
    void onStart() override {
        j->push_back("start");
        // The routines start together in onStart, and each waits before its first note. Those
        // waiting for a fixed step or the end of the frame resume within the starting frame; the
        // one waiting for the next frame resumes a frame later.
        startRoutine(fixedLoop());
        startRoutine(frameLoop());
        startRoutine(endLoop());
    }
    void onFixedUpdate() override { j->push_back("fixed"); }
    void onUpdate() override {
        j->push_back("update");
        // Nulling the pointer makes the destroy happen once. The object goes away only after the
        // end of the frame, which is why "destroyed" is the last note although the call is made in
        // update.
        if (doomed) Object::destroy(doomed), doomed = nullptr;
    }
    void onLateUpdate() override { j->push_back("late"); }
    Routine fixedLoop() {
        for (;;) {
            co_await nextFixedStep();
            j->push_back("fixed routine");
        }
    }
    Routine frameLoop() {
        for (;;) {
            co_await nextFrame();
            j->push_back("frame routine");
        }
    }
    Routine endLoop() {
        for (;;) {
            co_await endOfFrame();
            j->push_back("end of frame");
        }
    }
};

// Shows the moment at which a requested destroy is carried out.
struct DestroyNote : Component {
    Journal* j;
    explicit DestroyNote(Journal* journal) : j(journal) {}
    void onDestroy() override { j->push_back("destroyed"); }
};

// With a fixed step of 0.02, a frame of 0.04 runs two steps, each followed by its routine. The
// queue is drained before onStart, so a posted task sees objects that have not started yet.
TEST(FrameLoop, OneFrameRunsQueueStartsFixedStepsUpdatesRoutinesLateEndOfFrameThenDestroys) {
    testing::TestApp app;
    Journal j;
    SceneObject* o = SceneObject::create("recorder");
    auto* r = o->addComponent<PhaseRecorder>(&j);
    SceneObject* victim = SceneObject::create("victim");
    victim->addComponent<DestroyNote>(&j);
    r->doomed = victim;
    MainThreadQueue::post([&] { j.push_back("queue"); });
    app.step(0.04);  // two fixed steps
    EXPECT_EQ(j, (Journal{"queue", "start", "fixed", "fixed routine", "fixed", "fixed routine", "update", "late",
                          "end of frame", "destroyed"}));
    j.clear();
    // The second frame has one fixed step and no start. The frame routine now resumes for the
    // first time, between update and late update.
    app.step(0.02);
    EXPECT_EQ(j, (Journal{"fixed", "fixed routine", "update", "frame routine", "late", "end of frame"}));
}

// Systems are added out of order on purpose. At one point the lower order number runs first:
// animators goes before tweens, which has 10, and broken, with -1, throws before layout, which
// still runs.
TEST(FrameLoop, SystemsRunAtTheirNamedPointsInOrderAndAThrowingOneDoesNotEndTheFrame) {
    testing::TestApp app;
    LogCapture log;
    Journal j;
    SceneObject* o = SceneObject::create("recorder");
    o->addComponent<PhaseRecorder>(&j);
    // The returned lambda keeps the journal by reference and the text as a bare pointer, which is
    // enough for the string literals passed here.
    auto note = [&](const char* what) { return [&j, what] { j.push_back(what); }; };
    // The engine's own systems (input, layout) stay registered once a module has started them.
    const std::size_t engineInputSystems = FrameSystems::count(FramePoint::Input);
    FrameSystem input(FramePoint::Input, "input", note("input"));
    FrameSystem physics(FramePoint::FixedStep, "physics", note("physics"));
    FrameSystem tweens(FramePoint::AfterUpdate, "tweens", note("tweens"), 10);
    FrameSystem animators(FramePoint::AfterUpdate, "animators", note("animators"));
    FrameSystem draw(FramePoint::Draw, "draw", note("draw"));
    FrameSystem layout(FramePoint::Layout, "layout", note("layout"));
    FrameSystem broken(FramePoint::Layout, "broken", [] { throw std::runtime_error("layout pass broke"); }, -1);
    ScopedConnection once = FrameSystems::add(FramePoint::Input, "once", note("once"));
    MainThreadQueue::post([&] { j.push_back("queue"); });
    app.step(0.04);
    // Input systems run before the queue. Within each fixed step the component callback comes
    // first, then the FixedStep systems, then the routines waiting for the step.
    EXPECT_EQ(j, (Journal{"input", "once", "queue", "start", "fixed", "physics", "fixed routine", "fixed",
                          "physics", "fixed routine", "update", "animators", "tweens", "late", "layout", "draw",
                          "end of frame"}));
    EXPECT_EQ(log.count("Frame system broken failed: layout pass broke"), 1);
    once.disconnect();
    // Of the two Input systems added here only "input" remains, hence one more than at the start.
    EXPECT_EQ(FrameSystems::count(FramePoint::Input), engineInputSystems + 1);
    j.clear();
    // A frame of zero length still runs update, routines, late update, layout and draw, but gains
    // no time for a fixed step.
    app.step(0.0);
    EXPECT_EQ(j, (Journal{"input", "update", "frame routine", "animators", "tweens", "late", "layout", "draw",
                          "end of frame"}));
}

// Counts callbacks, so that the steps a component sees can be compared with the steps Time
// reports.
struct FixedCounter : Component {
    int fixed = 0;
    int frames = 0;
    void onFixedUpdate() override { ++fixed; }
    void onUpdate() override { ++frames; }
};

// The frame time is clamped first, then scaled, then paid out in steps of 0.02. One second at
// scale 1.2 gives 1.2 / 0.02 = 60 steps. Four frames of 0.03 give 1, 2, 1 and 2 steps, as the
// unused 0.01 is carried over. A 5 s frame becomes 1/3 s: 16 steps at scale 1, or 0.4 s and 20
// steps at scale 1.2.
TEST(FrameLoop, FixedStepsAccumulateScaledTimeUnderEachTimeScaleAndAClampedLongFrame) {
    struct Case {
        const char* name;
        float scale;
        int frames;
        double dt;
        int expectedFixed;
        double expectedTime;
        double expectedUnscaled;
    };
    const std::vector<Case> cases = {
        {"scale 1 at 60 fps", 1.0f, 60, 1.0 / 60, 50, 1.0, 1.0},
        {"scale 1 at 50 fps", 1.0f, 10, 0.02, 10, 0.2, 0.2},
        {"scale 0 stops scaled time and fixed steps", 0.0f, 60, 1.0 / 60, 0, 0.0, 1.0},
        {"boost scale 1.2", 1.2f, 60, 1.0 / 60, 60, 1.2, 1.0},
        {"slow frames carry the remainder", 1.0f, 4, 0.03, 6, 0.12, 0.12},
        {"long frame is clamped to a third of a second", 1.0f, 1, 5.0, 16, 1.0 / 3, 1.0 / 3},
        {"long frame at 1.2", 1.2f, 1, 5.0, 20, 0.4, 1.0 / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each case starts the frame count, step count and times from zero.
        testing::TestApp app;
        auto* counter = SceneObject::create("c")->addComponent<FixedCounter>();
        Time::setTimeScale(c.scale);
        app.runFrames(c.frames, c.dt);
        EXPECT_EQ(counter->fixed, c.expectedFixed);
        EXPECT_EQ(counter->frames, c.frames);
        EXPECT_EQ(Time::fixedStepCount(), c.expectedFixed);
        EXPECT_NEAR(Time::time(), c.expectedTime, 1e-6);
        EXPECT_NEAR(Time::unscaledTime(), c.expectedUnscaled, 1e-6);
        EXPECT_EQ(Time::frameCount(), c.frames);
        EXPECT_NEAR(Time::realtimeSinceStartup(), c.frames * c.dt, 1e-6) << "real time is never clamped";
    }
}

// 0.3 s is worth 15 steps, of which 5 run and 10 are dropped. The next 0.02 s adds exactly one; a
// carried backlog would have filled the cap again and given 10.
TEST(FrameLoop, TheFixedStepCapDropsTheBacklogInsteadOfCarryingIt) {
    testing::TestApp app;
    auto* counter = SceneObject::create("c")->addComponent<FixedCounter>();
    Time::setMaximumFixedStepsPerFrame(5);
    app.step(0.3);
    EXPECT_EQ(counter->fixed, 5);
    app.step(0.02);
    EXPECT_EQ(counter->fixed, 6) << "the 10 steps beyond the cap are not run later";
}

// deltaTime() answers by where it is called from, so shared code can use it in both kinds of
// callback. A frame of 0.1 at scale 0.5 reads 0.05 in update, and the unscaled value stays 0.1.
TEST(FrameLoop, DeltaTimeIsTheFixedStepInsideFixedCallbacksAndScaledOutside) {
    struct Reader : Component {
        // The -1 start values reveal a callback that did not run. The scaled 0.05 s is enough for
        // two fixed steps, so onFixedUpdate is reached.
        float inFixed = -1, inUpdate = -1, unscaled = -1;
        void onFixedUpdate() override { inFixed = Time::deltaTime(); }
        void onUpdate() override {
            inUpdate = Time::deltaTime();
            unscaled = Time::unscaledDeltaTime();
        }
    };
    testing::TestApp app;
    auto* r = SceneObject::create("r")->addComponent<Reader>();
    Time::setTimeScale(0.5f);
    app.step(0.1);
    EXPECT_FLOAT_EQ(r->inFixed, 0.02f);
    EXPECT_FLOAT_EQ(r->inUpdate, 0.05f);
    EXPECT_FLOAT_EQ(r->unscaled, 0.1f);
}

TEST(Application, StartupHooksRunInPhaseOrderAroundTheFirstScene) {
    // The hooks are static and outlive this test, so they reach the journal through a static
    // pointer. While it is null they do nothing, which keeps them quiet when another application
    // boots.
    static Journal* journal = nullptr;
    Journal j;
    journal = &j;
    // Registered in reverse to show that the phase, not the registration, decides.
    static StartupHook after{StartupPhase::AfterFirstScene, "after", [] {
        if (journal) journal->push_back("after first scene: " + SceneManager::activeScene().name());
    }};
    static StartupHook before{StartupPhase::BeforeFirstScene, "before", [] {
        if (!journal) return;
        journal->push_back("before first scene");
        // One object is marked to survive scene loads and one is not, to see where each ends up
        // once the first scene exists.
        Object::dontDestroyOnLoad(SceneObject::create("Early Persistent"));
        SceneObject::create("Early Plain");
    }};
    static StartupHook loaded{StartupPhase::AfterCodeLoaded, "code", [] {
        if (journal) journal->push_back("code loaded");
    }};
    SceneRegistry::add("HookScene", [] {
        if (journal) journal->push_back("build scene");
    });
    testing::TestApp app;
    app.boot("HookScene");
    // The journal is a local, so the pointer is cleared before it can dangle.
    journal = nullptr;
    EXPECT_EQ(j, (Journal{"code loaded", "before first scene", "build scene", "after first scene: HookScene"}));
    ASSERT_NE(SceneObject::find("Early Plain"), nullptr);
    EXPECT_EQ(SceneObject::find("Early Plain")->scene().name(), "HookScene") << "objects made before the first "
                                                                                "scene belong to it";
    EXPECT_TRUE(SceneObject::find("Early Persistent")->persistent());
}

// For pause and resume the components are told first and the listeners second. The disabled
// component gets no notification, yet it is destroyed with the rest, hence two "destroy" notes but
// one "quit".
TEST(Application, LifecycleNotificationsReachEnabledComponentsAndListenersAndQuitEndsEverything) {
    struct Listener : Component {
        Journal* j;
        explicit Listener(Journal* journal) : j(journal) {}
        void onPause(bool p) override { j->push_back(p ? "pause" : "resume"); }
        void onFocus(bool f) override { j->push_back(f ? "focus" : "blur"); }
        void onLowMemory() override { j->push_back("low memory"); }
        void onQuit() override { j->push_back("quit"); }
        void onDestroy() override { j->push_back("destroy"); }
    };
    testing::TestApp app;
    Journal j;
    SceneObject::create("l")->addComponent<Listener>(&j);
    auto* disabled = SceneObject::create("d")->addComponent<Listener>(&j);
    disabled->setEnabled(false);
    Application::addQuittingListener([&] { j.push_back("quitting listener"); });
    Application::addPauseListener([&](bool p) { j.push_back(p ? "pause listener" : "resume listener"); });
    app.app().pause(true);
    app.app().pause(false);
    app.app().focus(false);
    app.app().lowMemory();
    EXPECT_FALSE(Application::isQuitting());
    EXPECT_TRUE(Application::isPlaying());
    // Called between frames, quit takes effect at once: the quit callbacks and the destruction are
    // over when it returns.
    app.app().quit();
    EXPECT_TRUE(Application::isQuitting());
    EXPECT_EQ(j, (Journal{"pause", "pause listener", "resume", "resume listener", "blur", "low memory", "quit",
                          "quitting listener", "destroy", "destroy"}));
    int frame = static_cast<int>(Time::frameCount());
    app.step();
    EXPECT_EQ(Time::frameCount(), frame) << "no frame after quit";
}

// Inside a frame, quit only leaves a request. The remaining updates and late updates run before
// onQuit and onDestroy, so components later in the order never meet a half-dismantled world.
TEST(Application, QuitInsideAFrameTakesEffectAfterTheFrame) {
    struct Quitter : Component {
        Journal* j;
        explicit Quitter(Journal* journal) : j(journal) {}
        void onUpdate() override {
            Application::current()->quit();
            // Journals which state is visible right after the call; the expected one is a pending
            // request with isQuitting() still false.
            j->push_back(Application::isQuitting() ? "quitting at once"
                         : Application::current()->quitRequested() ? "quit requested" : "quit lost");
        }
    };
    struct Later : Component {
        Journal* j;
        explicit Later(Journal* journal) : j(journal) {}
        // Places this update after the quitter's, so "later update" shows that the frame went on
        // after the request.
        int executionOrder() const override { return 10; }
        void onUpdate() override { j->push_back("later update"); }
        void onLateUpdate() override { j->push_back("later late"); }
        void onQuit() override { j->push_back("quit"); }
        void onDestroy() override { j->push_back("destroy"); }
    };
    testing::TestApp app;
    Journal j;
    SceneObject::create("q")->addComponent<Quitter>(&j);
    SceneObject::create("l")->addComponent<Later>(&j);
    app.step();
    EXPECT_EQ(j, (Journal{"quit requested", "later update", "later late", "quit", "destroy"}));
    EXPECT_TRUE(Application::isQuitting());
    EXPECT_EQ(World::get().objectCount(), 0);
}

// The headless platform keeps what it is told instead of acting on it, so the settings and the
// opened address can be read back. A target frame rate of -1 is the value before one is set.
TEST(Application, IdentityAndPlatformSettingsAreRecordedHeadless) {
    testing::TestAppOptions options;
    options.identity.deviceId = "device-42";
    options.identity.bundleId = "com.example.tower";
    options.identity.appVersion = "3.1.4";
    options.identity.developmentBuild = false;
    testing::TestApp app(options);
    EXPECT_EQ(Application::identity().deviceId, "device-42");
    EXPECT_EQ(Application::identity().bundleId, "com.example.tower");
    EXPECT_EQ(Application::identity().appVersion, "3.1.4");
    EXPECT_EQ(platformName(Application::identity().platform), "Headless");
    EXPECT_EQ(Application::targetFrameRate(), -1);
    Application::setTargetFrameRate(60);
    Application::setNeverSleep(true);
    Application::openUrl("https://example.com/store");
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_TRUE(Application::neverSleep());
    EXPECT_EQ(Application::openedUrls(), std::vector<std::string>{"https://example.com/store"});
    // Both sides read the application's clock, so the times can be compared exactly.
    EXPECT_EQ(Time::utcNow(), app.clock().utcNow());
    app.clock().setTimeZone("Europe/Paris");
    EXPECT_EQ(Time::localTimeZone(), "Europe/Paris");
}

// The developmentBuild flag decides whether Error, Exception and Assert lines get a trace. The
// messages are recorded in both builds; only the trace differs.
TEST(Application, ErrorLinesOfAPlayersBuildCarryNoTraceAndADevelopmentBuildsDo) {
    for (bool development : {false, true}) {
        SCOPED_TRACE(development ? "development build" : "player's build");
        testing::TestAppOptions options;
        options.identity.developmentBuild = development;
        testing::TestApp app(options);
        LogCapture capture;
        Log::error("ServerTime> Get server time failed");
        Log::exception("a thrown failure");
        Log::write(LogLevel::Assert, "an assertion");
        const auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 3u);
        for (const LogEntry& entry : entries) EXPECT_EQ(entry.stackTrace.empty(), !development) << entry.message;
    }
}

TEST(Application, AReleaseBuildIsNoDevelopmentBuildUnlessConfiguredAsOne) {
#if defined(NDEBUG) && !defined(LS_DEVELOPMENT_BUILD)
    const bool development = false;  // a release build, the assertion switch off
#else
    // Reached when assertions are on, or when LS_DEVELOPMENT_BUILD is defined for a build without
    // them.
    const bool development = true;
#endif
    EXPECT_EQ(AppIdentity{}.developmentBuild, development);
    // Builds Application directly, so the default identity in AppSettings reaches it unchanged.
    // The clock and the folders are supplied by hand here.
    AppSettings settings;
    settings.clock = std::make_shared<VirtualClock>();
    settings.dataFolder = testing::makeTempFolder("ls-identity");
    settings.cacheFolder = testing::makeTempFolder("ls-identity-cache");
    {
        // The inner scope ends this application before the loop creates the next one, since
        // identity() and developmentBuild() are static and describe the current one.
        Application app(settings);
        EXPECT_EQ(Application::identity().developmentBuild, development);
        EXPECT_EQ(Log::developmentBuild(), development);
    }
    // An application (a test) that says what it is wins either way.
    for (bool asked : {false, true}) {
        settings.identity.developmentBuild = asked;
        Application app(settings);
        EXPECT_EQ(Log::developmentBuild(), asked);
    }
}

TEST(Application, DeviceFactsComeFromTheSettingsAndTheLanguageFollowsTheDevice) {
    {
        testing::TestApp app;
        // Compared with a default AppIdentity, so the test holds whatever model name the default
        // carries.
        AppIdentity defaults;
        EXPECT_EQ(Application::identity().deviceModel, defaults.deviceModel);
        EXPECT_EQ(Application::identity().systemLanguage, "English");
        EXPECT_FALSE(Application::identity().operatingSystem.empty());
    }
    testing::TestAppOptions options;
    options.identity.deviceModel = "Pixel 7";
    options.identity.deviceName = "Ana's phone";
    options.identity.operatingSystem = "Android OS 13 / API-33 (TQ3A.230805.001)";
    options.identity.systemLanguage = "French";
    testing::TestApp app(options);
    EXPECT_EQ(Application::identity().deviceModel, "Pixel 7");
    EXPECT_EQ(Application::identity().deviceName, "Ana's phone");
    EXPECT_EQ(Application::identity().operatingSystem, "Android OS 13 / API-33 (TQ3A.230805.001)");
    EXPECT_EQ(Application::identity().systemLanguage, "French");
    // Changes the language of the running application only. The settings keep "French", which is
    // what the restart brings back.
    Application::setSystemLanguage("German");
    EXPECT_EQ(Application::identity().systemLanguage, "German");
    EXPECT_EQ(Application::identity().deviceModel, "Pixel 7") << "the other facts stay";
    app.restart();
    EXPECT_EQ(Application::identity().systemLanguage, "French") << "a new run starts from the settings";
}

// With a target of 30, each frame lasts 1/30 s, so 30 frames make one second and 1 / 0.02 = 50
// fixed steps.
TEST(Application, HeadlessRunUsesTheTargetFrameRateForItsFrameLength) {
    testing::TestApp app;
    Application::setTargetFrameRate(30);
    app.app().runHeadless(30);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-6);
    EXPECT_EQ(app.app().stats().frames, 30);
    EXPECT_EQ(app.app().stats().fixedSteps, 50);
}

}  // namespace
}  // namespace engine
