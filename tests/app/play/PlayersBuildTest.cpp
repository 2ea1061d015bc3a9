/*
 * Boots the game with a chosen build type and checks what depends on it, the debug button and its
 * panel, and then how runStartup reports a run. PlayedGame sets up the app, the ads client, the
 * services and the scenes, and its bot::TowerRun steps the frames. The menu tests click buttons
 * directly and look at which objects are active. The start-up tests hand the same app to
 * runStartup and read its status and lines, once for a start that reaches the game and once for a
 * quit.
 */
#include "app/bot/TowerRun.h"
#include "app/play/Startup.h"

#include "ads/manager/AdsManager.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/Button.h"
#include "game/screens/GameMenu.h"
#include "game/screens/UIController.h"
#include "game/screens/WarningPanel.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The game as ./play boots it, with the shipped configuration (its debug switch on, as tracked),
// in a release build or a development one.
struct PlayedGame {
    // The app is built first, since the installs and the boot work on it. Ads client, services and
    // scenes are in place before the boot, which starts the bootstrap scene by its registered
    // name.
    explicit PlayedGame(bool developmentBuild) : app(Options(developmentBuild)) {
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app.boot(Orchard::GameScenes::BOOTSTRAP);
    }
    // Static, because it is called while the members are still being built.
    static engine::testing::TestAppOptions Options(bool developmentBuild) {
        engine::testing::TestAppOptions options;
        options.resourcesFolder = test_support::shippedResources().string();
        options.identity.developmentBuild = developmentBuild;
        return options;
    }
    GameMenu& Menu() {
        // EXPECT and not ASSERT: ASSERT returns without a value, which a function that returns a
        // reference cannot do.
        EXPECT_TRUE(run.WaitForGame());
        run.Frames(3);
        return *GameMenu::instance();
    }
    static void Click(engine::SceneObject* object) {
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_NE(object, nullptr);
        object->getComponent<engine::Button>()->click();
    }

    // Declared before run, which takes its input when it is built; members are destroyed in
    // reverse, so run goes first.
    engine::testing::TestApp app;
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    bot::TowerRun run{app.input(), [this] { app.step(); }};
};

TEST(PlayersBuild, AReleaseBuildShowsNoDebugButtonWhateverTheSwitchSays) {
    PlayedGame game(false);
    GameMenu& menu = game.Menu();
    ASSERT_TRUE(menu.debugButton);
    EXPECT_FALSE(menu.debugButton->activeInHierarchy());
    EXPECT_TRUE(menu.menuObject->activeInHierarchy()) << "the rest of the menu shows";
}

TEST(PlayersBuild, ADevelopmentBuildKeepsTheDebugPanelWhichClosesAndOpensAgain) {
    PlayedGame game(true);
    GameMenu& menu = game.Menu();
    ASSERT_TRUE(menu.debugButton && menu.debugButton->activeInHierarchy());
    PlayedGame::Click(menu.debugButton.get());
    game.run.Frames(1);
    // The pointer is kept across the closing, so the checks below see the same panel hidden and
    // shown again.
    engine::SceneObject* panel = menu.debugObject.get();
    ASSERT_TRUE(panel && panel->activeInHierarchy());
    // The panel covers the menu; its own button closes it.
    PlayedGame::Click(panel->findChild("Close"));
    game.run.Frames(1);
    EXPECT_FALSE(panel->activeInHierarchy());
    // No frame is run before the check, so the click itself has to show the panel.
    PlayedGame::Click(menu.debugButton.get());
    EXPECT_TRUE(panel->activeInHierarchy()) << "the debug button shows it again";
}

TEST(PlayStartup, AStartUpThatReachesTheGameSaysSoAndEndsWell) {
    PlayedGame game(false);
    // The test does not wait for the game first; that is left to this call. The text passed in
    // comes back behind "scenes: " in the second line.
    const play::StartupOutcome outcome = play::runStartup(game.app.app(), 600, {"Bootstrap (frame 0, 0.00 s)"});
    EXPECT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.lines.size(), 3u);
    EXPECT_EQ(outcome.lines[0], "global context ready, configuration resource found");
    EXPECT_EQ(outcome.lines[1], "scenes: Bootstrap (frame 0, 0.00 s)");
    EXPECT_EQ(outcome.lines[2], "start-up finished: active scene Game, scene loader running");
}

TEST(PlayStartup, QuittingThroughTheGamesQuitQuestionEndsTheRunAsAsked) {
    PlayedGame game(false);
    game.Menu();
    // Seconds on the menu: the waiting ball lands on the top ring and its bursts hang from it.
    game.run.Frames(300);
    // The back key is timed for the next frame, so the question appears only once frames run. The
    // wait below allows for a panel that does not exist yet.
    game.app.input().back(game.app.input().nextFrame());
    UIController& hub = *UIController::instance();
    ASSERT_TRUE(game.app.runUntil([&] { return hub.warningPanel && hub.warningPanel->sceneObject().activeInHierarchy(); }, 120));
    // The answer is given before runStartup, so the run has to notice a quit already asked for
    // instead of reporting a finished start-up.
    hub.warningPanel->OnOkBtnClicked();
    // Capturing starts here, so only messages logged from this point on are counted.
    engine::LogCapture capture;
    const play::StartupOutcome outcome = play::runStartup(game.app.app(), 600, {});
    EXPECT_EQ(capture.count("setParent refused"), 0) << "quitting tears the pools down with their entries";
    EXPECT_TRUE(game.app.app().quitting());
    EXPECT_EQ(outcome.status, 0);
    ASSERT_FALSE(outcome.lines.empty());
    EXPECT_EQ(outcome.lines[0].rfind("the game quit at frame ", 0), 0u) << outcome.lines[0];
}

}  // namespace
