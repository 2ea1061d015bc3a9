/*
 * Checks how platform notifications, input and quit requests reach an application, and when in the
 * frame they do. Tests queue events on the null platform, step a frame, and compare a shared
 * journal of strings that components and listeners append to, so the order of the entries is what
 * is verified. The last test passes in a scripted backend through the settings, and there the
 * backend writes to the journal too, which places polling and presenting among the component
 * callbacks.
 */
#include "engine/platform/NullPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/routine/Routine.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

// Coordinates are cut to whole numbers to keep journal entries short, and a phase other than Down
// or Move reads as "up".
std::string describe(const PointerEvent& e) {
    const char* phase = e.phase == PointerEvent::Phase::Down ? "down" : e.phase == PointerEvent::Phase::Move ? "move" : "up";
    return std::string("pointer ") + phase + " " + std::to_string(int(e.x)) + "," + std::to_string(int(e.y));
}

// The callbacks write through j without a null check, so it has to be set before the first frame
// runs.
struct LifecycleRecorder : Component {
    Journal* j = nullptr;
    void onUpdate() override { j->push_back("update"); }
    void onLateUpdate() override { j->push_back("late"); }
    void onPause(bool paused) override { j->push_back(paused ? "pause" : "resume"); }
    void onFocus(bool focused) override { j->push_back(focused ? "focus" : "blur"); }
    void onLowMemory() override { j->push_back("low memory"); }
    void onQuit() override { j->push_back("quit"); }
};

class NullPlatformTest : public ::testing::Test {
protected:
    NullPlatformTest() {
        recorder = SceneObject::create("recorder")->addComponent<LifecycleRecorder>();
        recorder->j = &journal;
        // One frame runs here and its entries are dropped, so a test body starts with an empty
        // journal. That frame still counts: frame and present totals below are one higher than the
        // frames a test runs itself.
        app.step();
        journal.clear();
    }
    testing::TestApp app;
    Journal journal;
    LifecycleRecorder* recorder = nullptr;
};

TEST_F(NullPlatformTest, QueuedNotificationsArriveInOrderAtTheStartOfTheNextFrame) {
    Application::addPauseListener([&](bool p) { journal.push_back(p ? "pause listener" : "resume listener"); });
    app.platform().queuePause(true);
    app.platform().queueFocus(false);
    app.platform().queueLowMemory();
    // Pausing and resuming within one batch must not cancel out. Both changes are delivered, and
    // for each the component hears it before the listener does.
    app.platform().queuePause(false);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(Application::paused());

    app.step();
    EXPECT_EQ(journal, (Journal{"pause", "pause listener", "blur", "low memory", "resume", "resume listener", "update",
                                "late"}));
    EXPECT_FALSE(Application::focused());
    journal.clear();
    app.step();  // delivered once
    EXPECT_EQ(journal, (Journal{"update", "late"}));
}

TEST_F(NullPlatformTest, ReachabilityChangesArriveWithTheNextFrame) {
    ASSERT_EQ(Internet::reachability(), Reachability::ViaLocalArea);
    // Holds the value that must stay visible until the step; the last round returns to the
    // starting value, so going back is covered as well.
    Reachability before = Reachability::ViaLocalArea;
    for (Reachability r : {Reachability::NotReachable, Reachability::ViaCarrierData, Reachability::ViaLocalArea}) {
        app.platform().queueReachability(r);
        EXPECT_EQ(Internet::reachability(), before) << "not before the poll";
        app.step();
        EXPECT_EQ(Internet::reachability(), r);
        before = r;
    }
}

TEST_F(NullPlatformTest, AQuitRequestEndsTheRunAfterItsFrame) {
    app.platform().queueQuit();
    // The quit arrives in the first of the ten allowed frames. That frame still runs update and
    // late update before "quit" is written, and the other nine never start.
    app.app().runHeadless(10);
    EXPECT_EQ(journal, (Journal{"update", "late", "quit"}));
    EXPECT_TRUE(app.app().quitting());
    EXPECT_EQ(app.app().stats().frames, 2);  // the fixture's frame and this one
}

TEST_F(NullPlatformTest, InputReachesItsListenersBeforeAnyComponentRuns) {
    Application::addPointerListener([&](const PointerEvent& e) { journal.push_back(describe(e)); });
    Application::addKeyListener([&](const KeyEvent& e) { journal.push_back(e.down ? "back down" : "back up"); });
    app.platform().queuePointer({PointerEvent::Phase::Down, 10, 20});
    app.platform().queuePointer({PointerEvent::Phase::Move, 12, 25});
    // The key sits between two pointer events to show that the two kinds share one order instead
    // of being delivered kind by kind.
    app.platform().queueKey({Key::Back, true});
    app.platform().queuePointer({PointerEvent::Phase::Up, 12, 25});
    app.step();
    EXPECT_EQ(journal, (Journal{"pointer down 10,20", "pointer move 12,25", "back down", "pointer up 12,25", "update",
                                "late"}));
}

TEST_F(NullPlatformTest, NotificationsQueuedWhileDeliveringWaitForTheNextFrame) {
    Application::addPauseListener([&](bool paused) {
        // Queues an event from inside delivery. Were it handled in the same pass, "resume" would
        // appear in the first frame's journal; instead the application stays paused until the
        // second step.
        if (paused) app.platform().queuePause(false);
    });
    app.platform().queuePause(true);
    app.step();
    EXPECT_EQ(journal, (Journal{"pause", "update", "late"}));
    EXPECT_TRUE(Application::paused());
    app.step();
    EXPECT_FALSE(Application::paused());
}

TEST_F(NullPlatformTest, HeadlessThereIsNoWindowAndEveryFrameIsPresented) {
    EXPECT_EQ(app.platform().windowSize().width, 0);
    EXPECT_EQ(app.platform().windowSize().height, 0);
    EXPECT_EQ(app.platform().name(), "null");
    app.runFrames(3);
    // Three frames here plus the one from the fixture's constructor.
    EXPECT_EQ(app.platform().presentedFrames(), 4);
}

// A backend of the test's own: proves the application reaches the platform only through the
// seam (its clock, its pacing, its events, its presenting).
class ScriptedBackend final : public PlatformBackend {
public:
    explicit ScriptedBackend(Journal& journal) : m_Journal(journal) {}
    std::string_view name() const override { return "scripted"; }
    std::shared_ptr<Clock> clock() override { return virtualClock; }
    // Stands in for real waiting: it notes the requested frame time, moves the virtual clock by
    // the paced amount and reports that amount, so the run takes no real time and its deltas are
    // exact.
    double waitForFrame(double targetSeconds) override {
        asked.push_back(targetSeconds);
        virtualClock->advance(paced);
        return paced;
    }
    void pollEvents(PlatformEvents& events) override {
        m_Journal.push_back("poll");
        // The increment happens in this condition, so the next line already sees the new count:
        // poll 2 pauses, poll 3 asks to quit.
        if (++polls == 2) events.pause(true);
        if (polls == 3) events.quitRequested();
    }
    WindowSize windowSize() const override { return {640, 480}; }
    void present() override { m_Journal.push_back("present"); }
    void setTextInput(bool) override {}

    std::vector<double> asked;
    double paced = 0.05;
    int polls = 0;
    std::shared_ptr<VirtualClock> virtualClock = std::make_shared<VirtualClock>();

private:
    // Only a reference, so the journal has to outlive the backend; the test declares it first for
    // that reason.
    Journal& m_Journal;
};

struct FrameRecorder : Component {
    Journal* j = nullptr;
    void onStart() override { startRoutine(endLoop()); }
    void onUpdate() override { j->push_back("update " + std::to_string(Time::unscaledDeltaTime())); }
    void onLateUpdate() override { j->push_back("late"); }
    void onPause(bool paused) override { j->push_back(paused ? "pause" : "resume"); }
    // Never finishes by itself: it writes one entry each time the end of a frame resumes it.
    Routine endLoop() {
        for (;;) {
            co_await endOfFrame();
            j->push_back("end of frame");
        }
    }
};

TEST(PlatformSeam, TheApplicationRunsOnTheBackendItIsGiven) {
    // The registry is process-wide, so it is reset before and after to keep state from leaking
    // between tests.
    ProcessRegistry::resetAll();
    Journal j;
    auto backend = std::make_shared<ScriptedBackend>(j);
    auto clock = backend->virtualClock;
    clock->setUtcNow(std::chrono::sys_days{std::chrono::year{2030} / 5 / 6});
    {
        AppSettings settings;
        settings.dataFolder = testing::makeTempFolder("ls-seam-data");
        settings.cacheFolder = testing::makeTempFolder("ls-seam-cache");
        settings.platform = backend;
        Application app(settings);
        EXPECT_EQ(&app.platform(), backend.get());
        EXPECT_EQ(Time::utcNow(), clock->utcNow());  // its clock is the process clock

        SceneObject::create("frames")->addComponent<FrameRecorder>()->j = &j;
        Application::setTargetFrameRate(20);
        app.runHeadless(10);
        EXPECT_EQ(app.stats().frames, 3);  // the third poll asked to quit
        EXPECT_TRUE(app.quitting());
        EXPECT_EQ(backend->asked, (std::vector<double>{0.05, 0.05, 0.05}));  // 1 / 20 fps
        std::filesystem::remove_all(settings.dataFolder);
        std::filesystem::remove_all(settings.cacheFolder);
    }
    // Built with the same formatting as the recorder's entry, six decimals, giving "update
    // 0.050000".
    const std::string update = "update " + std::to_string(0.05f);
    // The pause in frame two does not stop updates, and the quit in frame three lets that frame
    // present and reach its end.
    EXPECT_EQ(j, (Journal{"poll", update, "late", "present", "end of frame",  //
                          "poll", "pause", update, "late", "present", "end of frame",  //
                          "poll", update, "late", "present", "end of frame"}));
    EXPECT_NE(&Clock::current(), clock.get());  // the system clock is back
    ProcessRegistry::resetAll();
}

}  // namespace
}  // namespace engine
