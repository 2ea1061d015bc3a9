#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/manager/AdsManager.h"
#include "app/bot/TowerRun.h"
#include "engine/capture/Png.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "game/meta/SkinContent.h"
#include "game/meta/SkinStoreBase.h"
#include "game/screens/GameMenu.h"
#include "game/screens/UIController.h"
#include "game/template/GameScenes.h"
#include "game/template/GameServices.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/SkinFixture.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"
#include "tests/support/WindowBackend.h"
#include "tests/support/XvfbDisplay.h"

namespace {

// The skin store as a player opens it from the menu of ./play in a window, on an X server of the
// test's own and on the virtual clock, with the shipped skins.
class SkinStoreInWindowTest : public ::testing::TestWithParam<bool> {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;
    // How far inside the grid's bottom a cell's centre must stand to be tapped.
    static constexpr float kCellMargin = 60;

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
        std::vector<game_testing::FlightRow> rows;
        // The second store with the second generation of screens.
        if (GetParam()) rows.push_back({"EnableFeatures", "pk_name=EnableNewUi;value=1;"});
        for (const std::string& row : SkinContent::CustomizationRows(SkinContent::Shipped())) rows.push_back({"Customization", row});
        game_testing::UseBuiltInFlight(rows);
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app->boot(Orchard::GameScenes::BOOTSTRAP);
    }

    // The frame a player saw last, kept as a PNG in the folder LS_WINDOW_SHOTS names.
    static std::shared_ptr<engine::Texture> Shot(const std::string& name) {
        auto frame = engine::ScreenCapture::readScreen();
        EXPECT_TRUE(frame && frame->width() == kWidth && frame->height() == kHeight);
        const char* folder = std::getenv("LS_WINDOW_SHOTS");
        if (frame && folder && *folder) {
            auto png = engine::Png::encode(*frame);
            EXPECT_TRUE(png) << png.error();
            if (png)
                std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
                    .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        }
        return frame;
    }

    // Opens the store from the menu's skin button.
    engine::SceneObject* OpenStore() {
        EXPECT_TRUE(app->runUntil([] { return UIController::instance() && UIController::instance()->gameMenu; }, 3000));
        app->runFrames(60);
        UIController* hub = UIController::instance();
        engine::SceneObject* store = hub ? hub->skinStorePanel.get() : nullptr;
        if (!store) return nullptr;
        hub->gameMenu->OnSkinButtonClick();
        app->runFrames(30);
        return store->activeInHierarchy() ? store : nullptr;
    }
};

// The screen rectangle of an object, in window pixels.
engine::Rect OnScreen(const engine::SceneObject& object) {
    engine::Canvas::forceUpdateCanvases();
    return engine::rectGeometry(*object.getComponent<engine::RectTransform>()).screenBounds();
}

engine::Vector2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Of the pixels inside the rectangle, the share that show the colour lit.
float ShareShowing(const engine::Texture& frame, const engine::Rect& r, engine::Color colour) {
    int hits = 0, all = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
            ++all;
            hits += game_testing::LitShade(frame.getPixel32(x, y), colour);
        }
    return all ? static_cast<float>(hits) / static_cast<float>(all) : 0;
}

TEST_P(SkinStoreInWindowTest, ThePreviewDrawsTheSelectedSkinsModelAndTheGridScrolls) {
    engine::SceneObject* store = OpenStore();
    ASSERT_NE(store, nullptr);
    auto* screen = store->getComponent<SkinStoreBase>();
    ASSERT_NE(screen, nullptr);
    engine::SceneObject* preview = store->findChild("Info")->findChild("Preview");
    ASSERT_NE(preview, nullptr);
    const engine::Rect picture = OnScreen(*preview);
    const engine::Rect grid = OnScreen(*store->findChild("Grid"));
    const engine::Rect window{0, 0, kWidth, kHeight};
    auto frame = Shot(GetParam() ? "skinstore_new" : "skinstore");
    ASSERT_TRUE(frame);
    // The equipped ball stands in the preview.
    EXPECT_GT(ShareShowing(*frame, picture, SkinContent::Shipped().front().body), 0.05f);

    // Every cell lies inside the grid's view and the window, its left column too.
    for (const auto& cell : screen->skinElements) {
        if (!cell || !cell->activeInHierarchy()) continue;
        const engine::Rect r = OnScreen(*cell);
        EXPECT_GE(r.x, grid.x - 0.5f) << cell->name();
        EXPECT_LE(r.x + r.width, grid.x + grid.width + 0.5f) << cell->name();
        EXPECT_GE(r.x, window.x) << cell->name();
    }

    // A critter and a planet, chosen with a tap on their cells, stand in the preview in turn.
    for (SkinContent::Shape shape : {SkinContent::Shape::Critter, SkinContent::Shape::Planet}) {
        // The first skin of that shape the grid shows (a hidden event skin keeps its place).
        const SkinContent::Skin* skin = nullptr;
        engine::SceneObject* cell = nullptr;
        for (const auto& c : screen->skinElements) {
            if (!c || !c->activeInHierarchy() || skin) continue;
            for (const SkinContent::Skin& s : SkinContent::Shipped())
                if (s.id == c->getComponent<SkinStoreCell>()->Id && s.shape == shape) skin = &s, cell = c.get();
        }
        ASSERT_NE(cell, nullptr);
        // Scrolled into the view with the wheel first when it lies below it.
        for (int turn = 0; turn < 10 && Centre(OnScreen(*cell)).y < grid.y + kCellMargin; ++turn) {
            app->input().wheel(Centre(grid), {0, -1}, app->input().nextFrame());
            app->runFrames(2);
        }
        ASSERT_GE(Centre(OnScreen(*cell)).y, grid.y) << "the wheel brings the cell into view";
        app->input().tap(Centre(OnScreen(*cell)), app->input().nextFrame());
        app->runFrames(40);
        auto shown = Shot(std::string(GetParam() ? "skinstore_new_" : "skinstore_") + skin->nameKey);
        EXPECT_GT(ShareShowing(*shown, picture, skin->body), 0.05f) << skin->nameKey << " in the preview";
    }

    // A drag up the grid shows the rows below; the wheel away from the player brings the top back.
    engine::SceneObject* content = store->findChild("Grid")->findChild("Content");
    const float top = content->getComponent<engine::RectTransform>()->anchoredPosition().y;
    for (int turn = 0; turn < 20; ++turn) {
        app->input().wheel(Centre(grid), {0, 1}, app->input().nextFrame());
        app->runFrames(1);
    }
    app->runFrames(30);
    const float home = content->getComponent<engine::RectTransform>()->anchoredPosition().y;
    EXPECT_LT(home, top) << "the wheel turned away moves the grid back up";
    const engine::Vector2 from{grid.x + grid.width / 2, grid.y + 40};
    app->input().drag(from, {from.x, from.y + grid.height * 0.6f}, app->input().nextFrame(), 12);
    app->runFrames(60);
    EXPECT_GT(content->getComponent<engine::RectTransform>()->anchoredPosition().y, home + 100) << "a drag scrolls the grid";
}

INSTANTIATE_TEST_SUITE_P(BothStores, SkinStoreInWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Second" : "First"; });

}  // namespace
