/*
 * Checks the chat bridge against a scripted Java class. A test boots an app, defines the class or
 * leaves it out, calls Init and OpenParleybox, and reads the outcome from the recorded Java calls,
 * the captured log and a counter in the close callback. That callback runs when the app comes back
 * from a pause, not when the chat opens, so the tests drive the pauses by hand.
 */
#include "plugins/support/ParleyboxPlugin.h"

#include "engine/android/JavaRuntime.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <string>

namespace Larkspan {
namespace {

// Has to run before Init, which fails when the class is not defined. The notification answer is
// true because the bridge answers false without the class, so a true must have come from Java.
void DefineChat() {
    engine::JavaRuntime::define(ParleyboxPlugin::fullClassName)
        .staticMethod("engineInit", engine::JavaRuntime::returns({}))
        .staticMethod("setInitMessage", engine::JavaRuntime::returns({}))
        .staticMethod("enableFAQ", engine::JavaRuntime::returns({}))
        .staticMethod("isTapEngineNotification", engine::JavaRuntime::returns(engine::JavaValue(true)))
        .staticMethod("openParleyboxFromEngine", engine::JavaRuntime::returns({}));
}

std::size_t CallsTo(const char* method) { return engine::JavaRuntime::callsTo(ParleyboxPlugin::fullClassName, method).size(); }

// The app leaves for the chat and comes back.
void LeaveAndReturn(engine::testing::TestApp& app) {
    // Pause and resume each get a step of their own, so the app is seen to leave before it
    // returns.
    app.platform().queuePause(true);
    app.step();
    app.platform().queuePause(false);
    app.step();
}

TEST(ParleyboxPluginTest, StartsOnceWithThePackageNameAndOneReceiver) {
    engine::testing::TestApp app;
    app.boot();
    DefineChat();
    ParleyboxPlugin::Init("Coilfall engine user", "");
    // Both arguments differ from the first call, yet engineInit must have run once, with the first
    // name.
    ParleyboxPlugin::Init("someone else", "p");
    EXPECT_TRUE(ParleyboxPlugin::IsInit());
    auto starts = engine::JavaRuntime::callsTo(ParleyboxPlugin::fullClassName, "engineInit");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args[1].asString(), "Coilfall engine user");
    ASSERT_NE(ParleyboxReceiver::Instance(), nullptr);
    EXPECT_TRUE(ParleyboxReceiver::Instance()->sceneObject().persistent());
    EXPECT_TRUE(ParleyboxPlugin::IsTapRemoteNotification());
}

TEST(ParleyboxPluginTest, TheNextReturnToTheAppClosesTheChatOnce) {
    engine::testing::TestApp app;
    app.boot();
    DefineChat();
    ParleyboxPlugin::Init("Coilfall engine user", "");
    int closed = 0;
    ParleyboxPlugin::OpenParleybox([&] { ++closed; });
    EXPECT_EQ(CallsTo("openParleyboxFromEngine"), 1u);
    EXPECT_EQ(closed, 0);
    LeaveAndReturn(app);
    EXPECT_EQ(closed, 1);
    // The callback is dropped once it has run, so a second return finds nothing to call.
    LeaveAndReturn(app);
    EXPECT_EQ(closed, 1);
}

TEST(ParleyboxPluginTest, AMissingPluginRefusesWithErrorLinesButKeepsTheCloseCallback) {
    engine::testing::TestApp app;
    app.boot();
    engine::LogCapture log;
    ParleyboxPlugin::Init("Coilfall engine user", "");
    EXPECT_TRUE(log.contains("ParleyboxPlugin.Init: Initialize failed!"));
    // Init counts as done even though the class is missing, so IsInit does not tell whether the
    // chat can open.
    EXPECT_TRUE(ParleyboxPlugin::IsInit());
    int closed = 0;
    ParleyboxPlugin::OpenParleybox([&] { ++closed; });
    EXPECT_TRUE(log.contains("ParleyboxPlugin.OpenParleybox failed! Please run after the ParleyboxPlugin.Init method!"));
    EXPECT_FALSE(ParleyboxPlugin::IsTapRemoteNotification());
    EXPECT_TRUE(log.contains("ParleyboxPlugin.IsTapRemoteNotification failed! ParleyboxClass = null"));
    LeaveAndReturn(app);
    EXPECT_EQ(closed, 1) << "the stored callback runs at the next return all the same";
}

TEST(ParleyboxPluginTest, BeforeInitNothingOpensAndNoCallbackIsKept) {
    engine::testing::TestApp app;
    app.boot();
    DefineChat();
    engine::LogCapture log;
    int closed = 0;
    ParleyboxPlugin::OpenParleybox([&] { ++closed; });
    EXPECT_EQ(CallsTo("openParleyboxFromEngine"), 0u);
    EXPECT_TRUE(log.contains("ParleyboxPlugin.OpenParleybox failed!"));
    // Unlike a class missing after Init, a refusal before Init leaves no callback stored for this
    // return.
    LeaveAndReturn(app);
    EXPECT_EQ(closed, 0);
}

}  // namespace
}  // namespace Larkspan
