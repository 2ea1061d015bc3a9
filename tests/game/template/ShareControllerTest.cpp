/*
 * Follows a share from the static ShareMessage call to the Android chooser, using the engine's
 * record of Java calls. Each test builds a ShareApp, asks for a share and runs frames until
 * isProcessing drops, then reads the text from the intent inside the recorded chooser. The
 * screenshot file links the capture to the chooser, so some tests plant an old one or make file
 * operations on it fail. The button tests check that it appears only when sharing is enabled and
 * that pressing it starts the same share.
 */
#include "game/template/ShareController.h"

#include "engine/android/JavaRuntime.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/FaultyFileSystem.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::JavaRuntime;
using Orchard::ShareController;
using Orchard::ShareSettings;

struct ShareApp : game_testing::GameTestApp {
    ShareApp() {
        engine::SceneObject* object = engine::SceneObject::create("ShareController");
        // Kept inactive while the component is added and given its settings, so the controller
        // becomes active only once shareData is in place.
        object->setActive(false);
        controller = object->addComponent<ShareController>();
        settings = std::make_shared<ShareSettings>();
        settings->shareMessageAndroid = "join me";
        controller->shareData = settings;
        object->setActive(true);
        // Drops whatever was recorded during the set-up, so the lists and counts below hold only
        // what the share itself does.
        JavaRuntime::clearCalls();
    }
    std::string Path() const { return engine::Files::join(app.dataFolder(), ShareController::SCREENSHOT_FILE); }
    // Attempts are counted, not successes: a startActivity that raises an exception is recorded
    // too.
    int Choosers() const { return static_cast<int>(JavaRuntime::callsTo("android.app.Activity", "startActivity").size()); }
    // The calls made on the Java side, without the class look-ups.
    static std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        for (const engine::JavaCallRecord& record : JavaRuntime::calls())
            if (record.kind != engine::JavaCallRecord::Kind::FindClass) calls.push_back(record.describe());
        return calls;
    }

    ShareController* controller = nullptr;
    // The controller works from this same object, so a test can still change isShareEnabled after
    // construction and a button added later follows it.
    std::shared_ptr<ShareSettings> settings;
};

TEST(ShareControllerTest, CapturesTheScreenThenOpensTheChooserWithThePictureAndTheText) {
    ShareApp t;
    ShareController::ShareMessage("my id");
    // The flag goes up inside the call itself, before a frame has run; the tests rely on this when
    // they wait for it to drop.
    EXPECT_TRUE(t.controller->isProcessing);
    EXPECT_TRUE(t.app.runUntil([&] { return !t.controller->isProcessing; }, 10));
    ASSERT_TRUE(engine::Files::exists(t.Path()));

    // The numbers after # run across all classes in order of creation: the intent is 2, the file
    // 3, the Uri 4 and the chooser 5. The activity is fetched last yet carries 1, because it was
    // numbered before the share began. An extra Java object made along the way would shift these
    // numbers.
    const std::vector<std::string> expected = {
        "new android.content.Intent()",
        "android.content.Intent.ACTION_SEND",
        "android.content.Intent#2.setAction(\"android.intent.action.SEND\")",
        "new java.io.File(\"" + t.Path() + "\")",
        "android.net.Uri.fromFile(java.io.File#3)",
        "android.content.Intent#2.setType(\"image/png\")",
        "android.content.Intent.EXTRA_STREAM",
        "android.content.Intent#2.putExtra(\"android.intent.extra.STREAM\", android.net.Uri#4)",
        "android.content.Intent.EXTRA_TEXT",
        "android.content.Intent#2.putExtra(\"android.intent.extra.TEXT\", \"my id\")",
        "android.content.Intent.createChooser(android.content.Intent#2, \"Share\")",
        "com.larkspan.engine.PlayerActivity.currentActivity",
        "android.app.Activity#1.startActivity(android.content.Intent#5)",
    };
    EXPECT_EQ(ShareApp::Calls(), expected);
    auto started = JavaRuntime::callsTo("android.app.Activity", "startActivity");
    ASSERT_EQ(started.size(), 1u);
    // The activity receives the chooser, not the send intent. The send intent sits inside it under
    // android.intent.extra.INTENT, and the other tests unwrap it the same way to reach the text.
    auto chooser = started[0].args[0].asObject();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->stateOf("action").asString(), "android.intent.action.CHOOSER");
    auto intent = chooser->stateOf("extra:android.intent.extra.INTENT").asObject();
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->stateOf("action").asString(), "android.intent.action.SEND");
    EXPECT_EQ(intent->stateOf("type").asString(), "image/png");
    EXPECT_EQ(intent->stateOf("extra:android.intent.extra.TEXT").asString(), "my id");
    auto uri = intent->stateOf("extra:android.intent.extra.STREAM").asObject();
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->stateOf("value").asString(), "file://" + t.Path());
}

TEST(ShareControllerTest, ASecondShareWhileTheFirstWaitsForTheCaptureIsRefused) {
    ShareApp t;
    engine::LogCapture log;
    ShareController::ShareMessage("first");
    // One frame is not enough to finish the capture, so the second call arrives while the first
    // share still holds the flag.
    t.app.step();
    ASSERT_TRUE(t.controller->isProcessing);
    ShareController::ShareMessage("second");
    // The logged value is the flag as the call found it: True goes with a refusal, False with a
    // share that goes ahead.
    EXPECT_TRUE(log.contains("@@isProcessing: True"));
    EXPECT_TRUE(t.app.runUntil([&] { return !t.controller->isProcessing; }, 10));
    // Spare frames, so that a second share that had been queued rather than refused would show up
    // in the count.
    t.app.runFrames(3);
    EXPECT_EQ(t.Choosers(), 1);
    auto started = JavaRuntime::callsTo("android.app.Activity", "startActivity");
    auto intent = started[0].args[0].asObject()->stateOf("extra:android.intent.extra.INTENT").asObject();
    EXPECT_EQ(intent->stateOf("extra:android.intent.extra.TEXT").asString(), "first");
}

TEST(ShareControllerTest, AControllerDisabledMidShareTakesTheNextShare) {
    ShareApp t;
    ShareController::ShareMessage("first");
    ASSERT_TRUE(t.controller->isProcessing);
    // Disabled before the capture: its routine stops for good.
    t.controller->sceneObject().setActive(false);
    t.app.runFrames(3);
    t.controller->sceneObject().setActive(true);
    // If the flag outlived the stopped routine, nothing would be left to lower it and each later
    // share would be refused.
    EXPECT_FALSE(t.controller->isProcessing);
    ShareController::ShareMessage("second");
    EXPECT_TRUE(t.app.runUntil([&] { return !t.controller->isProcessing; }, 10));
    // Exactly one chooser also shows that the first share did not resume when the object was
    // switched on again.
    ASSERT_EQ(t.Choosers(), 1);
    auto started = JavaRuntime::callsTo("android.app.Activity", "startActivity");
    auto intent = started[0].args[0].asObject()->stateOf("extra:android.intent.extra.INTENT").asObject();
    EXPECT_EQ(intent->stateOf("extra:android.intent.extra.TEXT").asString(), "second");
}

TEST(ShareControllerTest, AnOldScreenshotIsNeverSharedInPlaceOfTheNewCapture) {
    ShareApp t;
    // Plain text at the capture's own path. A controller that merely waited for the file to exist
    // would find this one at once and share it.
    ASSERT_TRUE(engine::Files::writeText(t.Path(), "an earlier share"));
    std::string sharedBytes;
    // Reads the file at the moment the chooser opens, because a look after the share could see a
    // capture that arrived too late.
    JavaRuntime::define("android.app.Activity").method("startActivity", [&](const engine::JavaCall&) {
        auto text = engine::Files::readText(t.Path());
        // The marker keeps a missing file apart from a handler that never ran, which leaves
        // sharedBytes empty.
        sharedBytes = text ? text.value : "<missing>";
        return engine::JavaValue();
    });
    ShareController::ShareMessage("new");
    EXPECT_TRUE(t.app.runUntil([&] { return !t.controller->isProcessing; }, 10));
    ASSERT_FALSE(sharedBytes.empty()) << "the chooser was opened";
    // A search limited to position 0 is a prefix test: a PNG signature gives 0, while the planted
    // text gives npos.
    EXPECT_EQ(sharedBytes.rfind("\x89PNG", 0), 0u) << "the file handed over is the new capture";
}

TEST(ShareControllerTest, AFailingChooserClearsTheFlagSoTheNextShareWorks) {
    ShareApp t;
    engine::LogCapture log;
    JavaRuntime::define("android.app.Activity")
        .method("startActivity", JavaRuntime::raises("android.content.ActivityNotFoundException", "no activity"));
    ShareController::ShareMessage("first");
    EXPECT_TRUE(t.app.runUntil([&] { return !t.controller->isProcessing; }, 10));
    EXPECT_TRUE(log.contains("no activity"));

    JavaRuntime::define("android.app.Activity").method("startActivity", JavaRuntime::returns(engine::JavaValue()));
    ShareController::ShareMessage("second");
    EXPECT_TRUE(log.contains("@@isProcessing: False"));
    EXPECT_TRUE(t.app.runUntil([&] { return !t.controller->isProcessing; }, 10));
    // The failed first attempt and the successful second one both count.
    EXPECT_EQ(t.Choosers(), 2);
}

TEST(ShareControllerTest, ACaptureThatCannotBeMadeSharesNothingAndEndsTheShare) {
    struct Case {
        engine::testing::FileOp failing;
        // Whether a screenshot is already on disk. The Delete case needs one, since otherwise
        // there is nothing to remove.
        bool oldFile;
        const char* logged;
    };
    const Case cases[] = {
        {engine::testing::FileOp::Write, false, "never appeared"},
        {engine::testing::FileOp::Delete, true, "cannot remove the old screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ShareApp t;
        if (c.oldFile) {
            ASSERT_TRUE(engine::Files::writeText(t.Path(), "an earlier share"));
        }
        // Installed after the old file is written, so the fault cannot hit the set-up. It is also
        // limited to the screenshot's name.
        auto files = engine::testing::FaultyFileSystem::install();
        files->fail(c.failing, engine::FileError::AccessDenied, ShareController::SCREENSHOT_FILE);
        engine::LogCapture log;
        ShareController::ShareMessage("lost");
        // A few frames past the longest wait, so a capture that never appears has run into the
        // limit by the time the flag is checked.
        t.app.runFrames(ShareController::MAX_CAPTURE_WAIT_FRAMES + 5);
        EXPECT_FALSE(t.controller->isProcessing);
        EXPECT_EQ(t.Choosers(), 0);
        EXPECT_TRUE(log.contains(c.logged));
    }
}

TEST(ShareControllerTest, ShareMessageWithoutTextSharesTheConfiguredInvitation) {
    ShareApp t;
    engine::LogCapture log;
    // With no argument the text comes from shareMessageAndroid, which ShareApp set to "join me".
    ShareController::ShareMessage();
    EXPECT_TRUE(log.contains("isProcessing: False"));
    EXPECT_TRUE(t.app.runUntil([&] { return !t.controller->isProcessing; }, 10));
    auto started = JavaRuntime::callsTo("android.app.Activity", "startActivity");
    ASSERT_EQ(started.size(), 1u);
    auto intent = started[0].args[0].asObject()->stateOf("extra:android.intent.extra.INTENT").asObject();
    EXPECT_EQ(intent->stateOf("extra:android.intent.extra.TEXT").asString(), "join me");
}

TEST(ShareControllerTest, TheBuiltInInvitationEndsWithTheStoreLink) {
    ShareApp t;
    const std::string link = Larkspan::GlobalContext::Environment().Android().storeUrl;
    const std::string text = ShareSettings::DefaultMessage();
    // Must hold before the subtraction below: with a shorter text the unsigned difference would
    // wrap and substr would throw.
    ASSERT_GE(text.size(), link.size());
    EXPECT_EQ(text.substr(text.size() - link.size()), link);
    EXPECT_FALSE(ShareSettings::Shared()->isShareEnabled);
}

TEST(ShareButtonTest, ShowsItselfOnlyWhenSharingIsEnabled) {
    for (bool enabled : {false, true}) {
        ShareApp t;
        t.settings->isShareEnabled = enabled;
        engine::SceneObject* button = engine::SceneObject::create("Share");
        button->addComponent<Orchard::ShareButton>();
        // Checked without running a frame: the button has already hidden its own object by the
        // time addComponent returns.
        EXPECT_EQ(button->activeSelf(), enabled) << enabled;
    }
}

TEST(ShareButtonTest, TheButtonSharesTheInvitation) {
    ShareApp t;
    t.settings->isShareEnabled = true;
    engine::SceneObject* button = engine::SceneObject::create("Share");
    button->addComponent<Orchard::ShareButton>()->ShareDefaultMessage();
    // The button has no reference to the controller set here, yet the flag of ShareApp's
    // controller goes up within the call.
    EXPECT_TRUE(t.controller->isProcessing);
    EXPECT_TRUE(t.app.runUntil([&] { return !t.controller->isProcessing; }, 10));
    EXPECT_EQ(t.Choosers(), 1);
}

}  // namespace
