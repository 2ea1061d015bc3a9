/*
 * Plays whole levels to a win or a loss and checks what follows: the end screen, saved scores and
 * level, missions, wallet and revive. A test fills the database and the save before it boots,
 * because the first frame chooses and builds the level. HoldUntilTheEnd then presses until Showing
 * reports a screen. Layouts list their rings bottom first, so an obstacle ring at the front of a
 * list is met last, after the rings above it are broken.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "engine/log/Log.h"
#include "game/core/GameEvents.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/UIController.h"
#include "game/screens/WinScreenBestTime.h"

#include <limits>

using namespace tower_testing;

namespace {
// One digit for each of the twelve segments: with a 1 in all of them, no turn of the tower puts a
// clear segment under the ball.
constexpr const char* ALL_OBSTACLES = "111111111111";
}

struct WinAndLossTest : TowerFixture {
    UIController& Hub() { return *UIController::instance(); }
    // Which end screen is up: the losing screen or the final view of the win screen (after its
    // lite card).
    enum class Shown { None, GameOver, Win };
    // A win screen still on its lite card counts as None, which keeps HoldUntilTheEnd running
    // until the final view is up.
    Shown Showing() {
        if (Hub().gameOverScreen->sceneObject().activeSelf()) return Shown::GameOver;
        const WinScreen_bestTime& win = *Hub().winScreen_bestTime;
        if (win.sceneObject().activeSelf() && win.currentView == WinScreen_bestTime::WinScreenView::Final) return Shown::Win;
        return Shown::None;
    }
    LevelMode WinMode() { return Hub().winScreen_bestTime->currentLevelMode; }
    bool ReviveOffered() { return Hub().gameOverScreen->currentView == GameOverScreen::GameOverView::Revive; }
    // Holds the finger down until the game is decided and its screen is up.
    void HoldUntilTheEnd() {
        WaitForZone();
        Press();
        ASSERT_TRUE(RunUntil([&] { return Showing() != Shown::None; }, 900));
        Release();
        // The release is scheduled for the next frame, so one step is needed before the game sees
        // the finger lifted.
        App().step();
    }
    // A level the ball falls through, or one with an obstacle under it after `rings` breaks.
    void Level(int rings, bool endsOnObstacle) {
        Rings layout = Repeat(rings);
        // Level(0, true) is the obstacle ring alone, lost without a break. Level(6, false) is six
        // clear rings, won after six breaks.
        if (endsOnObstacle) layout.insert(layout.begin(), ALL_OBSTACLES);
        database->levels.push_back(MakeLevel(layout));
    }
};

TEST_F(WinAndLossTest, WinningANormalLevelDoesItsBookkeepingInOrder) {
    Level(6, false);
    Level(6, false);
    // Two points short of the best score: six rings at a point each take 30 to 36, past 32, so
    // both saved scores must end at 36.
    Save().SetInt("playerScore", 30);
    Save().SetInt("playerBestScore", 32);
    game_testing::PostRecorder<DailyMissionProgressUpdatedEvent> missions;
    Boot();
    HoldUntilTheEnd();
    EXPECT_EQ(Showing(), Shown::Win);
    EXPECT_EQ(WinMode(), LevelMode::Normal);
    // The order is part of the check: the finished level is posted first, then the six broken
    // rings as one event.
    ASSERT_EQ(missions.posted.size(), 2u);
    EXPECT_EQ(missions.posted[0].type, DailyMissionType::CompleteLevels);
    EXPECT_EQ(missions.posted[0].value, 1);
    EXPECT_EQ(missions.posted[1].type, DailyMissionType::DestroyStacks);
    EXPECT_EQ(missions.posted[1].value, 6);
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), 2);
    EXPECT_EQ(Save().GetInt("playerScore", 0), 36);
    EXPECT_EQ(Save().GetInt("playerBestScore", 0), 36);
    EXPECT_EQ(PlayerPrefsProperties::GameCount(), 1);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

struct DamagedLevelWinTest : WinAndLossTest {
    // A won level on a saved level (and game count) as a damaged save or a redeem credit left it.
    void WinOn(int savedLevel) {
        Level(6, false);
        Level(6, false);
        PlayerPrefsProperties::SetUserCurrLevel(savedLevel);
        // One more game would overflow an int, so the count has to stay at its maximum. WinOn
        // checks that for each saved level.
        Save().SetInt("Game_Count", std::numeric_limits<int>::max());
        Boot();
        HoldUntilTheEnd();
        ASSERT_EQ(Showing(), Shown::Win);
        EXPECT_EQ(PlayerPrefsProperties::GameCount(), std::numeric_limits<int>::max());
    }
};

TEST_F(DamagedLevelWinTest, AWinOnTheIntMaximumStaysThere) {
    WinOn(std::numeric_limits<int>::max());
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), std::numeric_limits<int>::max());
}

TEST_F(DamagedLevelWinTest, ALevelBelowOneIsPlayedAsLevelOne) {
    engine::LogCapture log;
    WinOn(std::numeric_limits<int>::min());
    EXPECT_TRUE(log.contains("is below 1: level 1 is played"));
    // The level was played as level 1, so the win saves 2 and the damaged number is gone.
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), 2);
}

struct CurrencyWinTest : WinAndLossTest {
    // The currency level before level 6, won with its four gems picked up, under a flight of
    // these rows.
    void WinCurrencyLevel(const std::vector<game_testing::FlightRow>& rows) {
        // The rows go in before Boot, so the level is built, played and paid under them.
        game_testing::UseBuiltInFlight(rows);
        for (int i = 0; i < 8; ++i) Level(6, false);
        // Four rings with half their segments marked 2. The wallet test counts four gems from
        // them, one a ring and not one a segment.
        database->currencyLevels.push_back(MakeLevel(Repeat(4, "222222000000")));
        PlayerPrefsProperties::SetUserCurrLevel(6);
        Boot();
        ASSERT_EQ(Game().currentLevelMode, LevelMode::Currency);
        HoldUntilTheEnd();
        EXPECT_EQ(Showing(), Shown::Win);
        EXPECT_EQ(WinMode(), LevelMode::Currency);
        // A currency level comes before level 6 without using up a number, so the win leaves the
        // saved level at 6.
        EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), 6);
    }
};

TEST_F(CurrencyWinTest, WithoutTheLevelRewardSwitchTheWalletIsLeftAlone) {
    WinCurrencyLevel({});
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
}

TEST_F(CurrencyWinTest, WithTheLevelRewardSwitchTheGemsPickedUpAndTheLevelsRewardArePaid) {
    WinCurrencyLevel({{"RevertConfig", "pk_name=enableLevelCompleteReward;value=True;"}});
    // Four gems and the level's reward of 50 make 54.
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 4 + 50);
}

TEST_F(WinAndLossTest, ALossOffersTheReviveFromTenPointsWithAVideoReadyOnce) {
    struct Case {
        int score;
        bool videoReady;
        bool offered;
    };
    WithAds();
    // The first case is a point short, the second has no video, the third has both. The offered
    // case must stay last, because the code after the loop revives that same game.
    for (const Case& c : {Case{9, true, false}, Case{10, false, false}, Case{10, true, true}}) {
        // The database outlives each round, so the level of the round before is taken out first.
        database->levels.clear();
        Level(0, true);
        // Each loss sets the running score back to 0, so each case writes its own.
        Save().SetInt("playerScore", c.score);
        ads->rewardedReady = c.videoReady;
        Start();
        HoldUntilTheEnd();
        EXPECT_EQ(Showing(), Shown::GameOver) << c.score;
        EXPECT_EQ(ReviveOffered(), c.offered) << c.score << " " << c.videoReady;
        // The running score starts again with the next game.
        EXPECT_EQ(Save().GetInt("playerScore", -1), 0);
    }
    // Revived once through the video, a second loss offers nothing.
    game_testing::PostRecorder<DailyMissionProgressUpdatedEvent> missions;
    Game().ReviveButton({});
    ads->FinishRewardedVideo(true);
    App().step();
    EXPECT_TRUE(Game().revived);
    EXPECT_TRUE(Ball().isEnabled);
    EXPECT_EQ(Showing(), Shown::None);
    // The recorder was made after the loop, so the three losses are not in it and the revive's own
    // event stands alone.
    ASSERT_EQ(missions.posted.size(), 1u);
    EXPECT_EQ(missions.posted[0].type, DailyMissionType::ReviveTimes);
    HoldUntilTheEnd();
    EXPECT_EQ(Showing(), Shown::GameOver);
    EXPECT_FALSE(ReviveOffered());
}

TEST_F(WinAndLossTest, AFailedRevivingVideoIsALossAgain) {
    WithAds();
    ads->rewardedReady = true;
    Level(0, true);
    Save().SetInt("playerScore", 12);
    Boot();
    HoldUntilTheEnd();
    ASSERT_TRUE(ReviveOffered());
    // Made after the first loss, so it counts only the end that the failed video brings.
    game_testing::PostCounter<OnGameEndEvent> ends;
    Game().ReviveButton({});
    ads->FinishRewardedVideo(false);
    App().step();
    EXPECT_FALSE(Game().revived);
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(Ball().isEnabled);
}

TEST_F(WinAndLossTest, WithoutMediationTheReviveIsGrantedAtOnce) {
    Level(0, true);
    Save().SetInt("playerScore", 12);
    Boot();
    HoldUntilTheEnd();
    bool closed = false;
    // WithAds was not called and no frame is run afterwards: the callback and the revive must both
    // be done when ReviveButton returns.
    Game().ReviveButton([&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Game().revived);
    EXPECT_TRUE(Ball().isEnabled);
}

TEST_F(WinAndLossTest, ADailyChallengeLostWithoutAVideoEndsWithNoGameOverPanel) {
    Level(3, false);
    // Bottom first, so the clear ring is on top: the ball breaks one ring, then meets the
    // obstacles and loses.
    database->challengeLevels.push_back(MakeLevel({ALL_OBSTACLES, "000000000000"}));
    Boot();
    WaitForZone();
    Save().SetInt("challengeScore", 7);
    // The game is already running, so its live score is set along with the saved one.
    Game().challengeScore = 7;
    Game().IsDailyChallenge = true;
    Game().SetChallengeLevel(database->GetChallengeLevel(0), 0);
    HoldUntilTheEnd();
    // The challenge's own result screen, not the losing screen.
    EXPECT_EQ(Showing(), Shown::Win);
    EXPECT_EQ(WinMode(), LevelMode::Challenge);
    EXPECT_EQ(Save().GetInt("challengeScore", -1), 0);
    // The one broken ring takes 7 to 8. That becomes the best score, while the running score goes
    // back to 0.
    EXPECT_EQ(Save().GetInt("challengeBestScore", 0), 8);
    EXPECT_FALSE(DailyChallengeManager::IsDailyChallengeCompleted());
}
