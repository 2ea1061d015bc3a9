#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "ads/manager/AdsManager.h"
#include "engine/capture/Png.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "framework/save/SaveDataHelper.h"
#include "game/screens/GameMenu.h"
#include "game/screens/UIController.h"
#include "game/template/GameScenes.h"
#include "game/template/GameServices.h"
#include "online/profile/EditProfileManager.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"
#include "tests/support/WindowBackend.h"
#include "tests/support/XvfbDisplay.h"

namespace {

// The leaderboard of a fresh install in ./play's window: the player types a name in the forced
// name popup, saves it and leaves the board.
class NameInWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    test_support::XvfbDisplay x;
    test_support::WindowBackend windowBackend;
    std::optional<engine::testing::TestApp> app;
    std::shared_ptr<test_support::ScriptedAdsClient> ads;

    void SetUp() override {
        if (!x.running()) GTEST_SKIP() << "No X server could start here (" << x.whyNot() << "); the window is not tested";
        engine::testing::TestAppOptions options;
        options.resourcesFolder = test_support::shippedResources().string();
        options.backend = windowBackend.maker(kWidth, kHeight);
        app.emplace(options);
        ASSERT_TRUE(windowBackend.window) << "The window did not open on " << x.display() << ": " << windowBackend.error;
        Larkspan::testing::UseEnvironment(
            {{"isDebugBuild", engine::Value(true)}, {"localizationCsvFile", engine::Value("Localization")}});
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app->boot(Orchard::GameScenes::BOOTSTRAP);
    }

    // The frame a player saw last, kept as a PNG in the folder LS_WINDOW_SHOTS names.
    static void Keep(const std::string& name) {
        auto frame = engine::ScreenCapture::readScreen();
        ASSERT_TRUE(frame && frame->width() == kWidth && frame->height() == kHeight);
        const char* folder = std::getenv("LS_WINDOW_SHOTS");
        if (!folder || !*folder) return;
        auto png = engine::Png::encode(*frame);
        ASSERT_TRUE(png) << png.error();
        std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }

    void Tap(const engine::SceneObject& object) {
        engine::Canvas::forceUpdateCanvases();
        const engine::Rect r = engine::rectGeometry(*object.getComponent<engine::RectTransform>()).screenBounds();
        app->input().tap({r.x + r.width / 2, r.y + r.height / 2}, app->input().nextFrame());
        app->runFrames(4);
    }
};

TEST_F(NameInWindowTest, TheForcedNameIsTypedSavedAndTheBoardIsLeft) {
    ASSERT_TRUE(app->runUntil([] { return UIController::instance() && UIController::instance()->gameMenu; }, 3000));
    app->runFrames(60);
    UIController& hub = *UIController::instance();
    hub.gameMenu->OnLeaderBoardButtonClick();
    app->runFrames(20);
    ASSERT_TRUE(hub.ledearBoardPanel->activeInHierarchy());
    auto* popup = engine::SceneObject::findObjectOfType<Larkspan::ForceChangeNamePopup>();
    ASSERT_NE(popup, nullptr) << "a fresh install chooses a name first";
    engine::InputField& field = *popup->playerInputField;

    Tap(field.sceneObject());
    ASSERT_TRUE(field.isFocused());
    app->input().type("Zoe", app->input().nextFrame());
    app->runFrames(3);
    EXPECT_EQ(field.text(), "Zoe");
    Keep("name_typed");
    app->input().key(engine::Key::Enter, app->input().nextFrame());
    app->runFrames(3);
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
