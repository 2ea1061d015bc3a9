#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ui/RawImage.h"
#include "game/meta/SkinContent.h"
#include "game/meta/SkinStoreBase.h"
#include "game/screens/GameMenu.h"
#include "tests/app/window/support/GameWindow.h"
#include "tests/game/support/SkinFixture.h"

namespace {

// The skin store as a player opens it from the menu of ./play in a window, with the shipped skins:
// the first store, or the second with the second generation of screens.
class SkinStoreInWindowTest : public window_testing::GameWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    // How far inside the grid's bottom a cell's centre must stand to be tapped.
    static constexpr float kCellMargin = 60;

    void SetUp() override {
        if (!x.running()) GTEST_SKIP() << "No X server could start here (" << x.whyNot() << "); the window is not tested";
        std::vector<game_testing::FlightRow> rows;
        if (GetParam()) rows.push_back({"EnableFeatures", "pk_name=EnableNewUi;value=1;"});
        for (const std::string& row : SkinContent::CustomizationRows(SkinContent::Shipped())) rows.push_back({"Customization", row});
        Boot(rows);
    }

    // Opens the store from the menu's skin button.
    engine::SceneObject* OpenStore() {
        EXPECT_TRUE(WaitForMenu());
        UIController* hub = UIController::instance();
        engine::SceneObject* store = hub ? hub->skinStorePanel.get() : nullptr;
        if (!store) return nullptr;
        hub->gameMenu->OnSkinButtonClick();
        app->runFrames(30);
        return store->activeInHierarchy() ? store : nullptr;
    }
};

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
    auto frame = Keep(GetParam() ? "skinstore_new" : "skinstore");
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
        auto shown = Keep(std::string(GetParam() ? "skinstore_new_" : "skinstore_") + skin->nameKey);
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

// The store covers the menu whole: with the menu taken away behind it, the frame stays the same.
// A backdrop that let the menu through showed its settings glyph as a faint second "0" beside
// the gem count.
TEST_P(SkinStoreInWindowTest, NothingOfTheMenuBehindShowsThroughTheStore) {
    engine::SceneObject* store = OpenStore();
    ASSERT_NE(store, nullptr);
    engine::SceneObject* menu = UIController::instance()->gameMenu->sceneObject().findChild("Menu");
    ASSERT_NE(menu, nullptr);
    auto over = Keep(GetParam() ? "skinstore_new_over_menu" : "skinstore_over_menu");
    menu->setActive(false);
    app->runFrames(2);
    auto alone = Keep(GetParam() ? "skinstore_new_alone" : "skinstore_alone");
    menu->setActive(true);
    ASSERT_TRUE(over && alone);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const engine::Color32 a = over->getPixel32(x, y), b = alone->getPixel32(x, y);
            differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 3;
        }
    EXPECT_EQ(differing, 0) << "pixels of the menu showing through the store";
}

INSTANTIATE_TEST_SUITE_P(BothStores, SkinStoreInWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Second" : "First"; });

}  // namespace
