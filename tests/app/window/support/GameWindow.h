#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/manager/AdsManager.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/render/Png.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/screens/UIController.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"
#include "tests/support/WindowBackend.h"
#include "tests/support/XvfbDisplay.h"

namespace window_testing {

// The game as ./play runs it in a window, on an X server of the test's own and on the virtual
// clock, with the shipped resources and their localization table.
class GameWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    test_support::XvfbDisplay x;
    test_support::WindowBackend windowBackend;
    std::optional<engine::testing::TestApp> app;
    std::shared_ptr<test_support::ScriptedAdsClient> ads;

    // Opens the window and boots the game; with `flight`, those built-in flight rows in place of
    // the shipped ones. Call it from SetUp after a skip where no X server runs.
    void Boot(const std::optional<std::vector<game_testing::FlightRow>>& flight = std::nullopt) {
        engine::testing::TestAppOptions options;
        options.resourcesFolder = test_support::shippedResources().string();
        options.backend = windowBackend.maker(kWidth, kHeight);
        app.emplace(options);
        ASSERT_TRUE(windowBackend.window) << "The window did not open on " << x.display() << ": " << windowBackend.error;
        Larkspan::testing::UseEnvironment(
            {{"isDebugBuild", engine::Value(true)}, {"localizationCsvFile", engine::Value("Localization")}});
        if (flight) game_testing::UseBuiltInFlight(*flight);
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app->boot(Orchard::GameScenes::BOOTSTRAP);
    }

    // Runs until the menu stands, past its opening fades.
    bool WaitForMenu() {
        if (!app->runUntil([] { return UIController::instance() && UIController::instance()->gameMenu; }, 3000)) return false;
        app->runFrames(60);
        return true;
    }

    // The frame a player saw last, kept as "<name>.png" in the folder LS_WINDOW_SHOTS names.
    static std::shared_ptr<engine::Texture> Keep(const std::string& name) {
        auto frame = engine::ScreenCapture::readScreen();
        EXPECT_TRUE(frame && frame->width() == kWidth && frame->height() == kHeight);
        const char* folder = std::getenv("LS_WINDOW_SHOTS");
        if (!frame || !folder || !*folder) return frame;
        auto png = engine::Png::encode(*frame);
        EXPECT_TRUE(png) << png.error();
        if (png)
            std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        return frame;
    }

    // An object's rectangle in window pixels.
    static engine::Rect OnScreen(const engine::SceneObject& object) {
        engine::Canvas::forceUpdateCanvases();
        return engine::rectGeometry(*object.getComponent<engine::RectTransform>()).screenBounds();
    }
    static engine::Vector2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    // A tap at the middle of the object, and the frames that take it.
    void Tap(const engine::SceneObject& object) {
        app->input().tap(Centre(OnScreen(object)), app->input().nextFrame());
        app->runFrames(4);
    }
};

}  // namespace window_testing
