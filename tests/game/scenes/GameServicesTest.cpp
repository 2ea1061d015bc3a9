/*
 * Plays one level to its win and compares the logged analytics events with the state of the game.
 * The fixture boots a tower, holds the press until the final win view is up, and then looks for
 * the start and complete events in the helper's cache.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "analytics/halcyon/HalcyonHelper.h"
#include "game/screens/UIController.h"
#include "game/screens/WinScreenBestTime.h"
#include "game/tower/PlayerController.h"

#include <gtest/gtest.h>

namespace {

using namespace tower_testing;

// The analytics facade reads the running game through the services the game installs.
struct GameAnalyticsFactsTest : TowerFixture {
    const std::map<std::string, std::string>* Last(const std::string& name) {
        // Searches from the newest entry back, so a repeated event yields its latest data, and
        // null means it was not logged. The pointer leads into the cache and is good only while
        // that entry stays there.
        const auto& logs = Larkspan::HalcyonHelper::Instance().CachedEvents();
        for (auto it = logs.rbegin(); it != logs.rend(); ++it)
            if (it->eventName == name) return &*it->eventData;
        return nullptr;
    }
};

TEST_F(GameAnalyticsFactsTest, AWonLevelReportsTheBallsCountersAndTheWornSkin) {
    database->levels.push_back(MakeLevel(Repeat(6)));
    database->levels.push_back(MakeLevel(Repeat(6)));
    Boot();
    WaitForZone();
    Press();
    ASSERT_TRUE(RunUntil(
        [] {
            const WinScreen_bestTime& win = *UIController::instance()->winScreen_bestTime;
            return win.sceneObject().activeSelf() && win.currentView == WinScreen_bestTime::WinScreenView::Final;
        },
        900));
    Release();
    App().step();
    const auto* start = Last("Game_Start");
    const auto* end = Last("Game_Complete");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(start->at("skin_id"), "0");
    EXPECT_EQ(end->at("game_mode"), "normal");
    EXPECT_EQ(end->at("victory"), "True");
    const PlayerController& ball = *PlayerController::instance;
    // Without a tap the comparison below could pass on two zeros.
    ASSERT_GT(ball.TapCount(), 0);
    EXPECT_EQ(end->at("tap_count"), std::to_string(ball.TapCount()));
    EXPECT_EQ(end->at("boost_count"), std::to_string(ball.BoostCount()));
    EXPECT_EQ(end->at("revive"), "False");
    EXPECT_EQ(Last("Live_Ops_Game_Complete"), nullptr) << "not an event game";
}

}  // namespace
