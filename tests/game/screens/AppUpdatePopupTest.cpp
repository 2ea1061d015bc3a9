/*
 * Drives the game's update popup through the update helper on a simulated Android device. The
 * fixture registers two hidden templates with the helper, Offer then feeds it a ready-made
 * decision, and the popup it brings up is looked for among the active children of the UI object.
 * The tests press the popup's handlers, run frames to let the fades play, and judge the result by
 * the opened URLs, the success counter and which popups are still standing.
 */
#include "game/screens/AppUpdatePopup.h"

#include "engine/core/SceneObject.h"
#include "engine/loop/Application.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "game/widgets/AniamtionManager.h"
#include "online/appupdate/AppUpdateHelper.h"
#include "tests/framework/http/SigningServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

engine::testing::TestAppOptions AndroidDevice() {
    engine::testing::TestAppOptions options;
    options.identity.platform = engine::Platform::Android;
    options.identity.appVersion = "1.0.0";
    options.identity.operatingSystem = "Android OS 13 / API-33 (TQ3A)";
    return options;
}

// An update offer shown in the game's popup instead of the native alert.
struct AppUpdatePopupTest : ::testing::Test {
    engine::testing::TestApp app{AndroidDevice()};
    engine::SceneObject* ui = nullptr;
    AppUpdatePopup* optionalTemplate = nullptr;
    AppUpdatePopup* forceTemplate = nullptr;
    int successes = 0;

    AppUpdatePopupTest() {
        Larkspan::testing::useTestEnvironment();
        Larkspan::GlobalContext::Environment().android.storeUrl = "market%3A%2F%2Fdetails%3Fid%3Dtower";
        Larkspan::GlobalContext::CreateGlobalContext();
        engine::SceneObject::create("Fader")->addComponent<AniamtionManager>();
        ui = engine::SceneObject::create("UI");
        ui->addComponent<engine::RectTransform>();
        optionalTemplate = Template("OptionalUpdatePopup");
        forceTemplate = Template("ForceUpdatePopup");
        // The request itself goes nowhere here; the test hands the helper its decision.
        Larkspan::AppUpdateHelper::Instance().CheckAppUpdateWithCustomPopup(optionalTemplate, forceTemplate, nullptr,
                                                                            nullptr, nullptr, 10);
    }
    AppUpdatePopup* Template(const char* name) {
        // Created without a parent, so a template is not a child of the UI object and Shown cannot
        // count it.
        engine::SceneObject* object = engine::SceneObject::create(name);
        object->setActive(false);
        object->addComponent<engine::RectTransform>();
        auto* popup = object->addComponent<AppUpdatePopup>();
        popup->canvasGroup = object->addComponent<engine::CanvasGroup>();
        return popup;
    }
    void Offer(int isOptional) {
        // 1 brings up the optional template and 0 the forced one. The callback counts how often
        // the helper reports the check as finished.
        Larkspan::AppUpdateHelper::Instance().TestAppUpdate("2.0.0", isOptional, 1, 3, "21", [this] { ++successes; });
    }
    std::vector<AppUpdatePopup*> Shown() {
        std::vector<AppUpdatePopup*> shown;
        for (int i = 0; i < ui->transform().childCount(); ++i) {
            engine::SceneObject& child = ui->transform().child(i)->sceneObject();
            if (child.activeSelf()) shown.push_back(child.getComponent<AppUpdatePopup>());
        }
        return shown;
    }
    // Counts 60 frames to a second; adding 0.5 before the cast rounds to the nearest frame, so 0.4
    // gives 24 frames and 1.2 gives 72.
    void Seconds(double seconds) { app.runFrames(static_cast<int>(seconds * 60 + 0.5)); }
};

TEST_F(AppUpdatePopupTest, AnOptionalOfferFadesInMovesTheGateAndEndsTheCheckEitherWay) {
    Offer(1);
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 is a starts-with test, so the copy's name may carry a suffix after the
    // template's.
    EXPECT_EQ(shown[0]->sceneObject().name().rfind("OptionalUpdatePopup", 0), 0u);
    const engine::DateTime gate =
        Larkspan::SaveDataHelper::Instance().GetDateTime(Larkspan::AppUpdateHelper::CHECK_TIME_KEY, engine::DateTime());
    // Showing the offer is enough to move the gate 90 days ahead, 7,776,000 seconds; the 5 second
    // tolerance covers the time between the write and this reading.
    EXPECT_NEAR(static_cast<double>(gate.toUnixSeconds() - engine::DateTime::now().toUnixSeconds()), 90.0 * 86400, 5);
    // After 30 frames the fade must be under way but unfinished; 36 more bring the total to 66, by
    // which time it must have reached full opacity.
    Seconds(0.5);
    EXPECT_GT(shown[0]->canvasGroup->alpha(), 0.2f);
    EXPECT_LT(shown[0]->canvasGroup->alpha(), 0.8f);
    Seconds(0.6);
    EXPECT_FLOAT_EQ(shown[0]->canvasGroup->alpha(), 1.0f);

    shown[0]->OnClickCancel();  // "Later"
    // Declining still ends the check with a success, though no store page was opened.
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    Seconds(1.2);
    EXPECT_TRUE(Shown().empty()) << "faded out and gone";

    Larkspan::AppUpdateHelper::Instance().OnAccept();  // counter back to 0 for the next offer
    Offer(1);
    Shown()[0]->OnClickAccept();
    // The list runs on from the earlier steps: one entry comes from the helper's own OnAccept
    // above, the second from the popup's accept press.
    EXPECT_EQ(engine::Application::openedUrls(), (std::vector<std::string>{"market://details?id=tower", "market://details?id=tower"}));
}

TEST_F(AppUpdatePopupTest, ARequiredOfferComesBackWhateverIsPressed) {
    Offer(0);
    ASSERT_EQ(Shown().size(), 1u);
    for (int press = 0; press < 3; ++press) {
        // Fetched anew on each turn, because the popup pressed last time has faded out and been
        // replaced.
        AppUpdatePopup* popup = Shown().back();
        if (press == 0) popup->OnClickAccept();
        if (press == 1) popup->OnClickCancel();
        if (press == 2) popup->OnClickClose();
        Seconds(1.2);
        auto shown = Shown();
        ASSERT_EQ(shown.size(), 1u) << "a fresh popup stands in for the one that went";
        EXPECT_EQ(shown[0]->sceneObject().name().rfind("ForceUpdatePopup", 0), 0u);
    }
    // All three handlers lead to the store, and none of them reports success, so a required offer
    // never lets the check finish.
    EXPECT_EQ(engine::Application::openedUrls().size(), 3u);
    EXPECT_EQ(successes, 0);
}

TEST_F(AppUpdatePopupTest, ItsOwnButtonsOpenTheStoreOrGoAndAPopupWithoutAFaderStillGoes) {
    Offer(1);
    AppUpdatePopup* popup = Shown().at(0);
    popup->OnClickAcceptButton();
    EXPECT_EQ(engine::Application::openedUrls().size(), 1u);
    Seconds(0.4);
    // 24 frames after the press the popup is still active; after 48 more, 72 in all, it has gone.
    EXPECT_EQ(Shown().size(), 1u) << "it waits half a second";
    Seconds(0.8);
    EXPECT_TRUE(Shown().empty());

    Larkspan::AppUpdateHelper::Instance().OnAccept();
    Offer(1);
    // The instance is looked up first, since taking the scene object of a null manager would
    // crash; with no manager, null is passed on.
    engine::Object::destroy(AniamtionManager::instance() ? &AniamtionManager::instance()->sceneObject() : nullptr);
    app.step();
    Shown().at(0)->OnClickRejectButton();
    // One frame is enough here, whereas the fading popups above are given more than a second.
    app.step();
    EXPECT_TRUE(Shown().empty()) << "nothing to fade with: it goes at once";
}

}  // namespace
