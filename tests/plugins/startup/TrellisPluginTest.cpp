/*
 * Checks the start-up chain of the plug-ins, along with vibration and the native alert dialog. The
 * fixture installs a scripted ads client and an ads manager, so a test can count how often
 * mediation was started. Parts of the chain finish later, on a worker thread or in a later frame,
 * so the tests run the app before they look at the results. Java classes are replaced by stubs
 * that record calls or hand back a listener.
 */
#include "plugins/startup/TrellisPlugin.h"

#include "ads/manager/AdsManager.h"
#include "engine/android/JavaObject.h"
#include "engine/android/JavaRuntime.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/util/AlertViewHelper.h"
#include "plugins/alerts/NativeAlertView.h"
#include "plugins/haptics/VibrationHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/ScriptedAdsClient.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

struct TrellisPluginTest : ::testing::Test {
    engine::testing::TestApp app;
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    AdsManager* manager = nullptr;
    void SetUp() override {
        testing::UseEnvironment();
        // The scripted client is installed before the manager is created, so that it is already in
        // place when the manager comes to life.
        ads = test_support::ScriptedAdsClient::Install();
        manager = engine::SceneObject::create("AdsManager")->addComponent<AdsManager>();
    }
};

TEST_F(TrellisPluginTest, RunsOnceAndStartsMediationAfterTheOtherSteps) {
    int completions = 0;
    TrellisPlugin::InitAll([&] { ++completions; });
    // The analytics SDK answers its start on its worker thread, and the chain goes on from there.
    ASSERT_TRUE(app.runUntil([&] { return completions > 0; }, 100000));
    // The extra frames give a wrongly repeated completion time to show up before the count is
    // checked.
    app.runFrames(3);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(TrellisPlugin::Instance().IsInit());
    EXPECT_TRUE(AdsManager::IsMediationInitialized());
    EXPECT_EQ(AlertViewHelper::Instance().AlertViewAdapter().get(), &NativeAlertView::Instance())
        << "the native alert adapter comes first";
    TrellisPlugin::InitAll([&] { ++completions; });
    // The second run answers within the call, with no frames in between, and does not start
    // mediation again.
    EXPECT_EQ(completions, 2) << "a second run only answers";
    EXPECT_EQ(ads->CallCount("InitializeMediation"), 1);
}

TEST_F(TrellisPluginTest, ALowEndDeviceWithoutBannersStartsNoMediation) {
    // The decision must be made before InitAll, which here finishes without running a frame
    // because mediation is left out.
    AdsManager::SetLEDDecision(true);
    TrellisPlugin::InitAll();
    EXPECT_TRUE(TrellisPlugin::Instance().IsInit());
    EXPECT_EQ(ads->CallCount("InitializeMediation"), 0);
}

TEST_F(TrellisPluginTest, TheCrashLoggerStartsOnceTheGlobalContextIsReady) {
    GlobalContext::Environment().enableLsCrashLogger = true;
    engine::JavaRuntime::define(LsCrashLoggerBridge::CRASH_LOGGER_NAME)
        .staticMethod("sendQueuedLogs", engine::JavaRuntime::returns({}));
    GlobalContext::CreateGlobalContext();
    TrellisPlugin::InitAll();
    // Right after InitAll nothing has been sent, although the context object was created. The
    // queued logs go out, once, only after some frames have run.
    EXPECT_TRUE(engine::JavaRuntime::callsTo(LsCrashLoggerBridge::CRASH_LOGGER_NAME, "sendQueuedLogs").empty());
    app.runFrames(3);
    EXPECT_EQ(engine::JavaRuntime::callsTo(LsCrashLoggerBridge::CRASH_LOGGER_NAME, "sendQueuedLogs").size(), 1u);
}

TEST(VibrationHelperTest, ImpactsVibrateOnlyWhileSwitchedOn) {
    engine::testing::TestApp app;
    VibrationHelper& haptics = VibrationHelper::Instance();
    haptics.Light();
    haptics.Medium();
    haptics.SetIsOn(false);
    haptics.Selection();
    // Light and Medium count one vibration each, and Selection adds none because the switch is off
    // by then.
    EXPECT_EQ(engine::Device::vibrationCount(), 2);
}

TEST(NativeAlertViewTest, TheDialogsButtonsAnswerOnTheMainThread) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    std::shared_ptr<engine::JavaProxy> listener;
    engine::JavaRuntime::define(NativeAlertView::DATA)
        .constructor([](const engine::JavaCall&) {})
        .field("title", "")
        .field("message", "")
        .field("acceptButtonText", "")
        .field("cancelButtonText", "");
    engine::JavaRuntime::define(NativeAlertView::PLUGIN).staticMethod("showAlertView", [&](const engine::JavaCall& call) {
        EXPECT_EQ(call.object(0)->fields.at("title").asString(), "Storage full");
        // The second argument is the listener for the buttons. Keeping it lets the test press a
        // button later, in place of the dialog.
        listener = call.proxy(1);
        return engine::JavaValue();
    });
    NativeAlertView::Init();
    int accepted = 0;
    AlertViewHelper::Instance().ShowAlertView("Storage full", "Free some space", "OK", [&] { ++accepted; }, "", nullptr);
    ASSERT_NE(listener, nullptr);
    // Invoking the listener only queues the answer. The accept callback runs with the next step of
    // the app, so code behind it can rely on being on the main thread.
    listener->invoke("OnAccept");
    EXPECT_EQ(accepted, 0) << "not on the plug-in's thread";
    app.step();
    EXPECT_EQ(accepted, 1);
}

}  // namespace
}  // namespace Larkspan
