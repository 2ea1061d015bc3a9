/*
 * Boots the game with its shipped resources in a 540 by 960 window, plays the skin unlock view
 * over the claim panel and checks by pixels where the revealed model lands. The fixture starts the
 * display, the app and the game services in that order, and the test then steps the frames itself.
 * It reads the screen twice, with the view active and with it switched off, so what differs
 * between the two frames is put down to the view.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ads/manager/AdsManager.h"
#include "app/bot/TowerRun.h"
#include "engine/assets/TemplateRegistry.h"
#include "engine/capture/Png.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/testing/TestApp.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/meta/LiveEventScreenLayouts.h"
#include "game/screens/UIController.h"
#include "game/template/GameScenes.h"
#include "game/template/GameServices.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/WindowBackend.h"
#include "tests/support/XvfbDisplay.h"

namespace {

// Three steps up from this source file's folder reach the one that holds both tests and resources,
// so moving the file to another depth breaks the path.
std::string ShippedResources() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "resources").lexically_normal().string();
}

class LiveEventCageInWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;
    // Members are destroyed in reverse order: run, whose callback steps app, goes before app, and
    // app goes before the backend and the display.
    test_support::XvfbDisplay x;
    test_support::WindowBackend windowBackend;
    std::optional<engine::testing::TestApp> app;
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    std::optional<bot::TowerRun> run;

    void SetUp() override {
        if (!x.running()) GTEST_SKIP() << "No X server could start here (" << x.whyNot() << ")";
        engine::testing::TestAppOptions options;
        options.resourcesFolder = ShippedResources();
        options.backend = windowBackend.maker(kWidth, kHeight);
        app.emplace(options);
        // The backend's maker is handed over in the options, so the window can be checked only
        // once app is constructed. A failure here ends SetUp and the test body does not run.
        ASSERT_TRUE(windowBackend.window) << windowBackend.error;
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app->boot(Orchard::GameScenes::BOOTSTRAP);
        run.emplace(app->input(), [this] { app->step(); });
    }
    static engine::SceneObject* Make(const char* name) {
        LiveEventScreenLayouts::Register();
        // The name must be one that Register adds, because the builder found for it is called at
        // once to fill the new object.
        engine::SceneObject* root = engine::SceneObject::createTemplate(name);
        (*engine::TemplateRegistry::find(name))(*root);
        return root;
    }
};

// The cage reveal as the player sees it: the won skin's model stands in the middle of the claim
// panel, over its card, not behind it.
TEST_F(LiveEventCageInWindowTest, TheRevealedSkinStandsOverTheClaimPanel) {
    ASSERT_TRUE(run->WaitForGame());
    app->runFrames(150);
    engine::SceneObject* panel = engine::SceneObject::instantiate(*Make(LiveEventScreenLayouts::CLAIM_REWARD), &UIController::instance()->sceneObject());
    panel->getComponent<LiveEventAutoClaimRewardPanel>()->FadeAnim(true);
    engine::SceneObject* view = engine::SceneObject::instantiate(*Make(LiveEventScreenLayouts::SKIN_UNLOCK_VIEW));
    auto* cage = view->getComponent<LiveEventSkinUnlockViewController>();
    cage->Init();
    bool open = false;
    cage->PlayUnlockAnimation(1, [&] { open = true; });
    // The callback sets open and ends the loop; if it never comes, 400 steps pass and the
    // assertion below fails instead of the test hanging.
    for (int i = 0; i < 400 && !open; ++i) app->step();
    ASSERT_TRUE(open);
    ASSERT_TRUE(cage->previewModel);
    auto shown = engine::ScreenCapture::readScreen();
    ASSERT_TRUE(shown && shown->width() == kWidth && shown->height() == kHeight);
    if (const char* path = std::getenv("LS_WINDOW_SHOT"); path && *path) {
        auto png = engine::Png::encode(*shown);
        ASSERT_TRUE(png) << png.error();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    view->setActive(false);
    // The screen has to be drawn once more without the view before it is read again.
    app->step();
    auto without = engine::ScreenCapture::readScreen();
    ASSERT_TRUE(without);
    // The share of a part of the frame the view changed; rows count from the bottom.
    auto changed = [&](int left, int right, int bottom, int top) {
        // Left and bottom are inclusive, right and top exclusive. A pixel counts when its three
        // channel differences sum to more than 30: 10, 10 and 10 do not count, 10, 10 and 11 do.
        int n = 0, area = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x, ++area) {
                const engine::Color32 a = shown->getPixel32(x, y), b = without->getPixel32(x, y);
                n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
            }
        return static_cast<float>(n) / static_cast<float>(area);
    };
    // The model fills the card's middle; the title above it and the buttons below stay the panel's.
    // It bounces a little about its place, a bit above the middle of the window.
    EXPECT_GT(changed(kWidth / 2 - 40, kWidth / 2 + 40, kHeight / 2 + 20, kHeight / 2 + 80), 0.9f) << "the model";
    // The tower turning behind the card shows through it a little.
    EXPECT_LT(changed(150, kWidth - 150, kHeight - 260, kHeight - 160), 0.25f) << "the title";
    // This region is 240 by 90, or 21600 pixels, so fewer than 216 may differ.
    EXPECT_LT(changed(150, kWidth - 150, 150, 240), 0.01f) << "the buttons";
}

}  // namespace
