/*
 * Checks what a press of the back key does to screens that carry an AndroidBackButton. The fixture
 * builds a screen with a counting button, sends a back press through the app's input and runs
 * frames so that the component can react. A press either clicks the screen's own button or runs a
 * callback, depending on a flag, and with several screens enabled just the newest one reacts.
 */
#include "plugins/backkey/AndroidBackButton.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Larkspan {
namespace {

struct AndroidBackButtonTest : ::testing::Test {
    engine::testing::TestApp app;
    AndroidBackButtonTest() { testing::UseEnvironment(); }

    // A screen object with a button that counts its clicks.
    AndroidBackButton* Screen(const char* name, int& clicks) {
        engine::SceneObject* object = engine::SceneObject::create(name);
        object->addComponent<engine::RectTransform>();
        object->addComponent<engine::Image>();
        auto* button = object->addComponent<engine::Button>();
        button->onClick().connect([&clicks] { ++clicks; });
        return object->addComponent<AndroidBackButton>();
    }
    void Back() {
        // The press is scheduled for the coming frame, so it takes effect only once frames run; a
        // check made before that would see nothing.
        app.input().back(app.input().nextFrame());
        app.runFrames(2);
    }
};

TEST_F(AndroidBackButtonTest, ClicksItsOwnButtonWhileInteractable) {
    int clicks = 0;
    AndroidBackButton* back = Screen("Menu", clicks);
    bool called = false;
    back->backButtonCallback = [&] { called = true; };
    Back();
    EXPECT_EQ(clicks, 1);
    // A disabled button swallows the press: there is no click, and no fallback to the callback
    // either.
    back->getComponent<engine::Button>()->setInteractable(false);
    Back();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(called) << "the callback is not used while the automatic click is on";
}

TEST_F(AndroidBackButtonTest, WithoutTheAutomaticClickRunsTheCallbackAndSurvivesAThrow) {
    int clicks = 0;
    AndroidBackButton* back = Screen("GameOver", clicks);
    back->isAutoCallButtonClickEvent = false;
    int calls = 0;
    back->SetBackCallback([&] {
        ++calls;
        // Throwing on the first call alone lets the second press show that the callback stays
        // registered after an exception.
        if (calls == 1) throw std::runtime_error("boom");
    });
    engine::LogCapture log;
    Back();
    EXPECT_TRUE(log.contains("AndroidBackButton: Error=boom"));
    Back();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(clicks, 0);
}

TEST_F(AndroidBackButtonTest, OnlyTheNewestEnabledScreenActs) {
    int menuClicks = 0, popupClicks = 0;
    Screen("Menu", menuClicks);
    AndroidBackButton* popup = Screen("Popup", popupClicks);
    Back();
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(menuClicks, 0);
    // Deactivating the popup hands the key back to the older screen without any new registration.
    popup->sceneObject().setActive(false);
    Back();
    EXPECT_EQ(menuClicks, 1);
    EXPECT_EQ(popupClicks, 1);
}

}  // namespace
}  // namespace Larkspan
