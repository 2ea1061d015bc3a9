/*
 * These tests run the real global context through its life: creation at boot, the start of its
 * services, the ready event, pause and quit, and the first-launch flag. Recorders registered on
 * the event bus note what they see at the moment of delivery, which lets a test check the order of
 * an event and a state change. Test code sets the environment before booting, because the context
 * reads its switches while it is being created.
 */
#include "framework/core/GlobalContext.h"

#include "ads/framework/AdsHelper.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveKeys.h"
#include "online/crosspromo/CrossPromoFlightTable.h"
#include "online/logs/LsCrashLoggerHelper.h"
#include "online/logs/LsCrashLoggerReceiver.h"
#include "online/logs/LsErrorLoggerHelper.h"
#include "online/logs/LsLogsHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

// Samples the ready flag inside the callback. Looking at it after the frame could not tell whether
// it was set before or after the event was posted.
struct ReadyRecorder {
    std::vector<bool> readyFlagSeen;
    void OnReady() { readyFlagSeen.push_back(GlobalContext::IsGlobalContextReady()); }
};

struct PauseRecorder {
    std::vector<bool> seen;
    void OnPause(OnApplicationPauseEvent& e) { seen.push_back(e.isPaused); }
};

class GlobalContextTest : public ::testing::Test {
protected:
    // The environment comes first, since the boot already acts on switches such as
    // enableNeverSleep.
    void Boot(std::initializer_list<std::pair<std::string, engine::Value>> env = {}) {
        testing::UseEnvironment(env);
        app.boot();
    }
    engine::testing::TestApp app;
};

TEST_F(GlobalContextTest, CreationHookBuildsThePersistentContextWithItsReceiverChild) {
    Boot();
    GlobalContext* context = GlobalContext::Instance();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->sceneObject().name(), "Global Context");
    EXPECT_TRUE(context->sceneObject().persistent());
    ASSERT_NE(context->ReceiverAnchor(), nullptr);
    EXPECT_EQ(context->ReceiverAnchor()->name(), "TrellisReceiver");
    EXPECT_EQ(context->ReceiverAnchor()->parent(), &context->sceneObject());
}

TEST_F(GlobalContextTest, ServicesStartOnTheFirstFrameAndTheReadyEventComesOneFrameLater) {
    Boot();
    ReadyRecorder recorder;
    EXPECT_FALSE(GlobalContext::IsGlobalContextReady());
    // Registering after the boot is early enough, because the event is not posted before the
    // second frame.
    EventCenter::RegisterEvent<OnGlobalContextReadyEvent>(&recorder, &ReadyRecorder::OnReady);
    EXPECT_FALSE(AdsHelper::HasInstance());

    app.step();  // first frame: the services, in order, then a one-frame wait
    EXPECT_TRUE(AdsHelper::HasInstance());
    EXPECT_TRUE(LsCrashLoggerHelper::HasInstance());
    EXPECT_TRUE(LsErrorLoggerHelper::HasInstance());
    EXPECT_TRUE(LsLogsHelper::HasInstance());
    EXPECT_TRUE(recorder.readyFlagSeen.empty());
    EXPECT_NE(GlobalContext::Instance()->ReceiverAnchor()->getComponent<LsCrashLoggerReceiver>(), nullptr);

    app.step();
    ASSERT_EQ(recorder.readyFlagSeen.size(), 1u);
    EXPECT_FALSE(recorder.readyFlagSeen[0]);  // the flag is set only after the post
    EXPECT_TRUE(GlobalContext::IsGlobalContextReady());
    // Further frames must not post the event again, so the recorder still holds one entry.
    app.runFrames(3);
    EXPECT_EQ(recorder.readyFlagSeen.size(), 1u);
    EventCenter::UnregisterEvent<OnGlobalContextReadyEvent>(&recorder, &ReadyRecorder::OnReady);
}

TEST_F(GlobalContextTest, ASecondContextGivesUpItsComponent) {
    Boot();
    GlobalContext* first = GlobalContext::Instance();
    // The second call does create another scene object of the same name, but its context component
    // gives way to the first. That leaves two objects and one component, and Instance does not
    // change.
    GlobalContext::CreateGlobalContext();
    EXPECT_EQ(GlobalContext::Instance(), first);
    int objects = 0, contexts = 0;
    engine::forEachSceneObject([&](engine::SceneObject& o) {
        if (o.name() == "Global Context") {
            ++objects;
            if (o.getComponent<GlobalContext>()) ++contexts;
        }
    });
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(contexts, 1);
}

TEST_F(GlobalContextTest, PauseChangesAreRecordedAndPosted) {
    Boot();
    PauseRecorder recorder;
    EventCenter::RegisterEvent<OnApplicationPauseEvent>(&recorder, &PauseRecorder::OnPause);
    struct Step {
        bool paused;
        bool inBackground;
        bool launched;
    };
    // The background flag follows each change. The launched flag turns true with the first resume
    // and stays true through the later pause, so it does not mean that the app is in front.
    const Step steps[] = {{true, true, false}, {false, false, true}, {true, true, true}};
    for (const auto& s : steps) {
        app.app().pause(s.paused);
        EXPECT_EQ(GlobalContext::IsInBackground(), s.inBackground);
        EXPECT_EQ(GlobalContext::IsAppLaunched(), s.launched);
    }
    EXPECT_EQ(recorder.seen, (std::vector<bool>{true, false, true}));
    EventCenter::UnregisterEvent<OnApplicationPauseEvent>(&recorder, &PauseRecorder::OnPause);
}

TEST_F(GlobalContextTest, AResumeBeforeAnyPauseCountsAsLaunched) {
    Boot();
    app.app().pause(false);
    EXPECT_TRUE(GlobalContext::IsAppLaunched());
    EXPECT_FALSE(GlobalContext::IsInBackground());
}

TEST_F(GlobalContextTest, QuitIsPosted) {
    Boot();
    int quits = 0;
    int tag = 0;
    EventCenter::RegisterEvent<OnApplicationQuitEvent>(EventCallback(&tag, &tag, [&] { ++quits; }));
    app.app().quit();
    EXPECT_EQ(quits, 1);
}

TEST_F(GlobalContextTest, IsFirstLaunchHoldsForTheWholeFirstRunOnly) {
    Boot();
    EXPECT_FALSE(engine::Settings::hasKey(SaveKeys::IS_FIRST_LAUNCH));
    // The key is absent until somebody asks. The first call stores 1, and the second still answers
    // true although the key now exists, so the answer has to be remembered for the run and not
    // read anew.
    EXPECT_TRUE(GlobalContext::IsFirstLaunch());
    EXPECT_TRUE(GlobalContext::IsFirstLaunch());
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::IS_FIRST_LAUNCH), 1);

    app.restart(true);
    Boot();
    // The stored key outlives this restart, so the new run answers false from its first call on.
    EXPECT_FALSE(GlobalContext::IsFirstLaunch());
    EXPECT_FALSE(GlobalContext::IsFirstLaunch());
}

TEST_F(GlobalContextTest, NeverSleepAndCrossPromotionFollowTheirSwitches) {
    struct Case {
        bool neverSleep;
        bool crossPromo;
    };
    for (const auto& c : {Case{false, false}, Case{true, true}}) {
        app.restart(false);
        // This setting belongs to the application and not to the context. Clearing it first means
        // that a true value afterwards can only come from the boot.
        engine::Application::setNeverSleep(false);
        Boot({{"enableNeverSleep", engine::Value(c.neverSleep)}, {"enableCrossPromoHelper", engine::Value(c.crossPromo)}});
        EXPECT_EQ(engine::Application::neverSleep(), c.neverSleep);
        EXPECT_EQ(CrossPromoFlightTable::HasInstance(), c.crossPromo);
    }
}

}  // namespace
}  // namespace Larkspan
