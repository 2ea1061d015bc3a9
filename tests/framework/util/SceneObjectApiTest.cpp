/*
 * Exercises the routine helpers of SceneObjectApi: plain starts and stops, starts guarded by a
 * key, and delayed callbacks and destruction. The fixture boots a test application and makes one
 * object with a host component; tests then step frames by hand. Progress is read from a global
 * step counter or from callback counters, and refusals from captured log entries. Much of the
 * checking is about hosts that are inactive or already destroyed.
 */
#include "framework/util/SceneObjectApi.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace Larkspan {
namespace {

struct Host : engine::Component {};

// Shared by both routines below and set back to 0 by the fixture, so a test reads the steps run
// since its own start.
int g_Steps = 0;

// Counts before it suspends, so the first step shows up as soon as the routine is started and a
// later one after a resumed frame.
engine::Routine CountFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        ++g_Steps;
        co_await engine::nextFrame();
    }
}

// Needed as a second routine function because the singleton key contains the function's name;
// another CountFrames call would collide whatever its argument.
engine::Routine OtherKind() {
    ++g_Steps;
    co_await engine::nextFrame();
}

class SceneObjectApiTest : public ::testing::Test {
protected:
    SceneObjectApiTest() {
        testing::UseEnvironment();
        app.boot();
        g_Steps = 0;
        object = engine::SceneObject::create("Host Object");
        host = object->addComponent<Host>();
    }
    engine::testing::TestApp app;
    // Raw pointers that do not notice destruction. A test that destroys the object has to watch it
    // through an engine handle and leave these alone afterwards.
    engine::SceneObject* object = nullptr;
    Host* host = nullptr;
};

TEST_F(SceneObjectApiTest, StartRunsTheFirstStepOnALiveActiveHostAndRefusesOthers) {
    struct Case {
        const char* label;
        int hostState;  // 0 live, 1 inactive, 2 destroyed
        bool showInactiveWarning;
        bool started;
        const char* logged;  // nullptr when nothing may be logged
    };
    // The last row passes false for the warning flag and still expects a log entry: the flag
    // quiets the inactive case, not the missing host.
    const Case cases[] = {
        {"live", 0, true, true, nullptr},
        {"inactive, warned", 1, true, false, "Host Object"},
        {"inactive, quiet", 1, false, false, nullptr},
        {"destroyed", 2, false, false, "LsStartCoroutine: context=null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* o = engine::SceneObject::create("Host Object");
        // The handle is taken while the component still exists, so that destroying the object
        // below leaves a handle to a dead host rather than a plain null.
        HostHandle h(o->addComponent<Host>());
        if (c.hostState == 1) o->setActive(false);
        if (c.hostState == 2) engine::Object::destroyImmediate(o);
        g_Steps = 0;
        engine::LogCapture capture;
        auto handle = SceneObjectApi::LsStartCoroutine(h, CountFrames(3), c.showInactiveWarning);
        EXPECT_EQ(static_cast<bool>(handle), c.started);
        // No frame is stepped here, so a count of 1 shows that the start itself runs the routine
        // up to its first wait.
        EXPECT_EQ(g_Steps, c.started ? 1 : 0);
        if (c.logged)
            EXPECT_EQ(capture.count(c.logged), 1);
        else
            EXPECT_TRUE(capture.entries().empty());
    }
}

TEST_F(SceneObjectApiTest, StopClearsTheHandleOnlyWhenTheHostIsAlive) {
    auto handle = SceneObjectApi::LsStartCoroutine(host, CountFrames(5));
    SceneObjectApi::LsStopCoroutine(host, handle);
    EXPECT_FALSE(handle);
    app.runFrames(3);
    // The one step comes from the start; three more frames add nothing once the routine is
    // stopped.
    EXPECT_EQ(g_Steps, 1);

    engine::LogCapture capture;
    engine::RoutineHandle none;
    // Stopping an empty handle on a live host is a silent no-op.
    SceneObjectApi::LsStopCoroutine(host, none);
    EXPECT_TRUE(capture.entries().empty());

    auto* other = engine::SceneObject::create("Other");
    HostHandle gone(other->addComponent<Host>());
    auto kept = SceneObjectApi::LsStartCoroutine(gone, CountFrames(5));
    engine::Object::destroyImmediate(other);
    // With a dead host the handle stays set in both calls. The false argument silences the message
    // about the missing context, which the call without it logs.
    SceneObjectApi::LsStopCoroutine(gone, kept, false);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_TRUE(static_cast<bool>(kept));
    SceneObjectApi::LsStopCoroutine(gone, kept);
    EXPECT_EQ(capture.count("#LsStopCoroutine: context=null"), 1);
}

TEST_F(SceneObjectApiTest, KeyedRoutinesRunOnePerKindAndReleaseTheKeyWhenDone) {
    std::string key;
    SceneObjectApi::LsStartSingletonCoroutine(host, CountFrames(2), &key);
    EXPECT_FALSE(key.empty());
    EXPECT_NE(key.find("CountFrames"), std::string::npos);
    EXPECT_TRUE(SceneObjectApi::HasSingletonKey(key));

    engine::LogCapture capture;
    std::string second;
    // The refused start still writes the key to its output string, but the routine does not run,
    // so the step count stays at 1.
    SceneObjectApi::LsStartSingletonCoroutine(host, CountFrames(2), &second);
    EXPECT_EQ(second, key);
    EXPECT_EQ(capture.count("is running or its entry was never cleared"), 1);
    EXPECT_EQ(g_Steps, 1);

    std::string other;
    SceneObjectApi::LsStartSingletonCoroutine(host, OtherKind(), &other);
    EXPECT_NE(other, key);
    EXPECT_EQ(g_Steps, 2);

    // Four frames are more than a two-frame routine needs, so it ends by itself and its key is
    // free for the next start.
    app.runFrames(4);
    EXPECT_FALSE(SceneObjectApi::HasSingletonKey(key));
    SceneObjectApi::LsStartSingletonCoroutine(host, CountFrames(2), &second);
    EXPECT_TRUE(SceneObjectApi::HasSingletonKey(key));
    SceneObjectApi::LsStopSingletonCoroutine(host, second);
    EXPECT_TRUE(second.empty());
    EXPECT_FALSE(SceneObjectApi::HasSingletonKey(key));
}

TEST_F(SceneObjectApiTest, AKeyedRoutineStoppedWithItsHostKeepsItsKey) {
    std::string key;
    SceneObjectApi::LsStartSingletonCoroutine(host, CountFrames(5), &key);
    // Deactivating the host ends the routine from outside, before it can reach the point where it
    // releases its key. Reactivating does not free the key either, so the next start is refused
    // until LsStopSingletonCoroutine clears the entry.
    object->setActive(false);
    app.runFrames(2);
    object->setActive(true);
    engine::LogCapture capture;
    std::string again;
    SceneObjectApi::LsStartSingletonCoroutine(host, CountFrames(5), &again);
    EXPECT_EQ(capture.count("is running or its entry was never cleared"), 1);
    SceneObjectApi::LsStopSingletonCoroutine(host, key);
    SceneObjectApi::LsStartSingletonCoroutine(host, CountFrames(5), &again);
    EXPECT_TRUE(SceneObjectApi::HasSingletonKey(again));
}

TEST_F(SceneObjectApiTest, ARefusedKeyedStartStillEntersItsKey) {
    object->setActive(false);
    engine::LogCapture capture;
    std::string key;
    SceneObjectApi::LsStartSingletonCoroutine(host, CountFrames(1), &key, false);
    EXPECT_EQ(g_Steps, 0);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_TRUE(SceneObjectApi::HasSingletonKey(key));
    object->setActive(true);
    // The host is active again, yet no step runs: the key entered by the refused start above still
    // blocks the routine.
    SceneObjectApi::LsStartSingletonCoroutine(host, CountFrames(1), &key);
    EXPECT_EQ(g_Steps, 0);
    std::string unknown = "NoSuchRoutine";
    // A key that is not registered leaves the caller's string as it was, whereas stopping a
    // registered one empties it.
    SceneObjectApi::LsStopSingletonCoroutine(host, unknown);
    EXPECT_EQ(unknown, "NoSuchRoutine");
    SceneObjectApi::LsStopSingletonCoroutine(host, key);
    EXPECT_TRUE(key.empty());
    // A missing routine or host writes no key.
    std::string untouched = "before";
    SceneObjectApi::LsStartSingletonCoroutine(nullptr, CountFrames(1), &untouched);
    SceneObjectApi::LsStartSingletonCoroutine(host, engine::Routine(), &untouched);
    EXPECT_EQ(untouched, "before");
}

TEST_F(SceneObjectApiTest, DelayFrameCountsFramesAndZeroRunsAtOnce) {
    int calls = 0;
    SceneObjectApi::DelayFrame(host, 0, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    // A negative count is treated like zero: the callback runs inside the call, with no frame
    // stepped.
    SceneObjectApi::DelayFrame(host, -3, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    SceneObjectApi::DelayFrame(host, 2, [&] { ++calls; });
    app.step();
    EXPECT_EQ(calls, 2);
    app.step();
    EXPECT_EQ(calls, 3);
}

TEST_F(SceneObjectApiTest, DelayCallbackWaitsScaledOrRealTimeAndSkipsDeadOrInactiveHosts) {
    int scaled = 0, real = 0;
    engine::Time::setTimeScale(0);
    SceneObjectApi::DelayCallback(host, 0.5f, [&] { ++scaled; });
    // The last argument selects real time, which goes on while the time scale is 0.
    SceneObjectApi::DelayCallback(host, 0.5f, [&] { ++real; }, true);
    app.runFrames(60);
    EXPECT_EQ(scaled, 0);  // game time stands still at time scale 0
    EXPECT_EQ(real, 1);
    engine::Time::setTimeScale(1);
    // The scaled wait was held up, not dropped, so it finishes once game time moves again.
    app.runFrames(60);
    EXPECT_EQ(scaled, 1);

    object->setActive(false);
    EXPECT_FALSE(SceneObjectApi::DelayCallback(host, 0.1f, [&] { ++scaled; }));
    // Even a delay of zero frames, which runs at once on an active host, is refused on an inactive
    // one.
    EXPECT_FALSE(SceneObjectApi::DelayFrame(host, 0, [&] { ++scaled; }));
    object->setActive(true);
    SceneObjectApi::DelayCallback(host, 0.1f, [&] { ++scaled; });
    // The wait has already begun here, so this covers a host that dies in between. The final count
    // of 1 shows that neither the two refused calls nor this pending one ran.
    engine::Object::destroy(object);
    app.runFrames(30);
    EXPECT_EQ(scaled, 1);
}

TEST_F(SceneObjectApiTest, DelayDestroyWaitsOnActiveHostsAndNotOnInactiveOnes) {
    engine::Handle<engine::SceneObject> watched(object);
    EXPECT_TRUE(SceneObjectApi::DelayDestroy(host, 0.5f));
    // Ten frames fall short of the half second, and the thirty that follow go past it.
    app.runFrames(10);
    EXPECT_TRUE(watched);
    app.runFrames(30);
    EXPECT_FALSE(watched);

    auto* idle = engine::SceneObject::create("Idle");
    HostHandle idleHost(idle->addComponent<Host>());
    engine::Handle<engine::SceneObject> idleWatched(idle);
    idle->setActive(false);
    // The false result means that no wait was started, not that nothing happens: the object is
    // gone after one step despite the delay of 10 seconds.
    EXPECT_FALSE(SceneObjectApi::DelayDestroy(idleHost, 10.0f));
    app.step();
    EXPECT_FALSE(idleWatched);
    EXPECT_FALSE(SceneObjectApi::DelayDestroy(idleHost, 1.0f));
}

}  // namespace
}  // namespace Larkspan
