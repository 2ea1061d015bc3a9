/*
 * Drives the forced name popup through the app's input with a tap, typed text and the Enter key,
 * then checks the field, the stored profile name and the board's state. The steps build on each
 * other: opening the board brings up the popup, and saving the name lets the board close.
 */
#include <gtest/gtest.h>

#include "engine/ui/InputField.h"
#include "game/screens/GameMenu.h"
#include "online/profile/EditProfileManager.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "tests/app/window/support/GameWindow.h"

namespace {

// The leaderboard of a fresh install in ./play's window: the player types a name in the forced
// name popup, saves it and leaves the board.
class NameInWindowTest : public window_testing::GameWindowTest {
protected:
    // Boot gets no rows here, so the shipped flight rows stay in force.
    void SetUp() override {
        if (!x.running()) GTEST_SKIP() << "No X server could start here (" << x.whyNot() << "); the window is not tested";
        Boot();
    }
};

TEST_F(NameInWindowTest, TheForcedNameIsTypedSavedAndTheBoardIsLeft) {
    ASSERT_TRUE(WaitForMenu());
    // WaitForMenu returned true only after seeing both the controller and its gameMenu, so both
    // can be used directly.
    UIController& hub = *UIController::instance();
    hub.gameMenu->OnLeaderBoardButtonClick();
    app->runFrames(20);
    ASSERT_TRUE(hub.ledearBoardPanel->activeInHierarchy());
    auto* popup = engine::SceneObject::findObjectOfType<Larkspan::ForceChangeNamePopup>();
    ASSERT_NE(popup, nullptr) << "a fresh install chooses a name first";
    engine::InputField& field = *popup->playerInputField;

    Tap(field.sceneObject());
    ASSERT_TRUE(field.isFocused());
    // Input is scheduled for the next frame, so frames must run before the field's text is read.
    app->input().type("Zoe", app->input().nextFrame());
    app->runFrames(3);
    EXPECT_EQ(field.text(), "Zoe");
    Keep("name_typed");
    app->input().key(engine::Key::Enter, app->input().nextFrame());
    app->runFrames(3);
    // The popup must still stand after Enter, since Save is looked up inside it.
    Tap(*popup->sceneObject().findChild("Box")->findChild("Save"));
    EXPECT_EQ(engine::SceneObject::findObjectOfType<Larkspan::ForceChangeNamePopup>(), nullptr);
    EXPECT_EQ(Larkspan::EditProfileManager::Instance().ProfileGetPlayerName(), "Zoe");
    app->runFrames(10);
    Keep("name_saved");
    Tap(*hub.ledearBoardPanel->findChild("Card")->findChild("Exit"));
    app->runFrames(10);
    EXPECT_FALSE(hub.ledearBoardPanel->activeInHierarchy()) << "with a name chosen the board closes";
    Keep("board_left");
}

}  // namespace
