/*
 * Checks how the game controller picks, builds and scores a level. At a scene start the saved user
 * level becomes a list index, or the currency level when its turn has come; challenge and live
 * event levels are handed over afterwards through their own setters. The lists use different ring
 * counts, so the tower's size tells which kind of level was built. Other tests cover score,
 * progress, the level timer and the block on app-open ads during play.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "ads/manager/AppOpenAdsManager.h"

#include "engine/log/Log.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/LiveEventManager.h"
#include "tests/game/support/LiveEventRows.h"
#include "game/screens/GameMenu.h"
#include "game/screens/UIController.h"

using namespace tower_testing;

// With 200 levels the cycle covers the 150 indices from 50 to 199. User level 201 enters it at 51,
// 349 reaches 199, and 350 wraps to 50. A list of 50 or fewer cycles as a whole: level 25 of 10
// gives 24 % 10 = 4. User levels below 1 give index 0, and an empty list gives -1.
TEST(GameControllerLevelIndex, PlaysItsOwnIndexThenCyclesFromFiftyOnOrOverTheWholeShortList) {
    struct Case {
        int userLevel, levels, index;
    };
    const Case cases[] = {
        {1, 200, 0},   {200, 200, 199}, {201, 200, 51}, {349, 200, 199}, {350, 200, 50}, {351, 200, 51},
        {52, 51, 50},  {60, 51, 50},    {0, 200, 0},    {-7, 200, 0},
        // 50 levels or fewer: the cycle from 50 on would divide by zero or leave the list.
        {51, 50, 0},   {52, 50, 1},     {100, 50, 49},  {11, 10, 0},   {25, 10, 4},    {2, 1, 0},
        {5, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameController::NormalLevelIndexFor(c.userLevel, c.levels), c.index)
            << "user level " << c.userLevel << " of " << c.levels;
}

struct GameControllerTest : TowerFixture {
    // Levels of distinct ring counts, so the level built can be told by its size.
    void AddNumberedLevels(int count) {
        // Normal levels have 10 to 16 rings, the other lists 5, 8 and 9. Sizes repeat every seven
        // levels, so indices 2 and 51 both give 12 rings and the index needs its own check.
        for (int i = 0; i < count; ++i) database->levels.push_back(MakeLevel(Repeat(10 + i % 7)));
        database->currencyLevels.push_back(MakeLevel(Repeat(5, "222222222222")));
        database->challengeLevels.push_back(MakeLevel(Repeat(8)));
        database->eventLevels.push_back(MakeLevel(Repeat(9)));
    }
};

TEST_F(GameControllerTest, PastTheEndTheLevelWrapsAroundWithAnErrorLine) {
    // 201 would be a currency level's turn; this is about the normal one.
    Save().SetInt("LastLevelBeforeCurrency", 100000);
    struct Case {
        int levels, userLevel, index;
    };
    for (const Case& c : {Case{200, 201, 51}, Case{200, 350, 50}, Case{50, 51, 0}, Case{10, 23, 2}}) {
        // Only the normal list is cleared. The other lists gain an equal entry on each pass, which
        // this test does not look at.
        database->levels.clear();
        AddNumberedLevels(c.levels);
        PlayerPrefsProperties::SetUserCurrLevel(c.userLevel);
        // Opened before Start, because the line is logged while the level is being chosen.
        engine::LogCapture log;
        Start();
        EXPECT_EQ(Game().currentLevelIndex, c.index) << c.levels << " levels, user level " << c.userLevel;
        EXPECT_EQ(Game().currentLevelId, c.index);
        EXPECT_EQ(Game().CurrentTotalPlatforms(), 10 + c.index % 7);
        EXPECT_TRUE(log.contains("level count " + std::to_string(c.levels) + " currentlevelindex " + std::to_string(c.index) +
                                 " user level " + std::to_string(c.userLevel)));
    }
}

TEST_F(GameControllerTest, NoNormalLevelAtAllBuildsNothingAndDoesNotCrash) {
    database->currencyLevels.push_back(MakeLevel(Repeat(5)));
    // User level 3 is no currency turn, so the one currency level in the database is not used to
    // fill the gap.
    PlayerPrefsProperties::SetUserCurrLevel(3);
    Boot();
    EXPECT_EQ(Tower().PlatformsQueueCount(), 0);
    EXPECT_FALSE(Game().ArePlatformsReady());
}

TEST_F(GameControllerTest, TheCurrencyLevelComesOnceBeforeEveryFifthLevelAndALossDoesNotRepeatIt) {
    AddNumberedLevels(20);
    PlayerPrefsProperties::SetUserCurrLevel(6);
    Boot();
    EXPECT_EQ(Game().currentLevelMode, LevelMode::Currency);
    EXPECT_EQ(Game().currentLevelId, 1000);
    EXPECT_TRUE(GameController::IsCurrencyLevel());
    // The mark is already saved once the currency level has been set up, not when it is won. That
    // is why a loss cannot bring it back.
    EXPECT_EQ(Save().GetInt("LastLevelBeforeCurrency", 0), 6);
    // The next start, whatever happened, plays normal level 6.
    Reload();
    EXPECT_EQ(Game().currentLevelMode, LevelMode::Normal);
    EXPECT_EQ(Game().currentLevelIndex, 5);
    Reload();
    EXPECT_EQ(Game().currentLevelMode, LevelMode::Normal) << "not again for the same level";
}

TEST_F(GameControllerTest, OtherLevelsAndLowEndDevicesNeverPlayTheCurrencyLevel) {
    AddNumberedLevels(20);
    // Level 1 has no five levels behind it, and 5 and 10 are the fives themselves; the turn comes
    // one later, at 6 or 11.
    for (int userLevel : {1, 5, 7, 10, 12}) {
        PlayerPrefsProperties::SetUserCurrLevel(userLevel);
        Start();
        EXPECT_EQ(Game().currentLevelMode, LevelMode::Normal) << userLevel;
    }
    AdsManager::SetLEDDecision(true);
    // Level 11 follows a multiple of five, so the low-end decision is what keeps this start
    // normal.
    PlayerPrefsProperties::SetUserCurrLevel(11);
    Reload();
    EXPECT_EQ(Game().currentLevelMode, LevelMode::Normal);
}

TEST_F(GameControllerTest, ChallengeAndEventLevelsAreBuiltAndStartedAtOnce) {
    AddNumberedLevels(3);
    Boot();
    // Created after Boot, so it counts the start that SetChallengeLevel causes and nothing from
    // the scene's own set-up.
    game_testing::PostCounter<OnGameStartEvent> starts;
    Game().IsDailyChallenge = true;
    Game().SetChallengeLevel(database->GetChallengeLevel(0), 0);
    EXPECT_EQ(Game().currentLevelId, 2000);
    EXPECT_EQ(Game().currentLevelMode, LevelMode::Challenge);
    EXPECT_EQ(Tower().PlatformsQueueCount(), 8);
    EXPECT_TRUE(Game().IsGameStarted());
    EXPECT_EQ(starts.count, 1);

    Reload();
    Game().IsLiveEvent = true;
    // The event level takes the number passed in as its id, here 7, while the challenge level
    // above got 2000 for 0.
    Game().SetEventLevel(database->GetEventLevel(0), 7);
    EXPECT_EQ(Game().currentLevelId, 7);
    EXPECT_EQ(Game().currentLevelMode, LevelMode::LiveEvent);
    EXPECT_EQ(Tower().PlatformsQueueCount(), 9);
    EXPECT_TRUE(Game().IsGameStarted());
}

TEST_F(GameControllerTest, AChallengeBuilderGivenNoLevelFallsBackToNormalLevelZero) {
    AddNumberedLevels(3);
    Boot();
    // A null level is allowed: the tower gets the ten rings of normal level 0, while the id
    // remains a challenge's.
    Game().SetChallengeLevel(nullptr, 4);
    EXPECT_EQ(Game().currentLevelId, 2000);
    EXPECT_EQ(Game().CurrentTotalPlatforms(), 10);
}

TEST_F(GameControllerTest, ScoreFollowsTheModeOfTheGame) {
    AddNumberedLevels(3);
    Boot();
    // Three different values, so each read below shows which of the fields it came from.
    Game().score = 4;
    Game().challengeScore = 6;
    Game().liveEventScore = 8;
    EXPECT_EQ(GameController::Score(), 4);
    Game().IsDailyChallenge = true;
    EXPECT_EQ(GameController::Score(), 6);
    // The setter follows the same mode as the getter, so it writes the challenge score here.
    GameController::SetScore(11);
    EXPECT_EQ(Game().challengeScore, 11);
    Game().IsDailyChallenge = false;
    Game().IsLiveEvent = true;
    // Only a three-colour event keeps its own score.
    EXPECT_EQ(GameController::Score(), 4);
    game_testing::EventCells triple = game_testing::KeyEventCells();
    triple["GameType"] = "TRIPLECOLORCOLLECTKEYS";
    game_testing::RunEvents({triple}, game_testing::Utc(2026, 3, 3));
    EXPECT_EQ(GameController::Score(), 8);
    GameController::SetScore(9);
    EXPECT_EQ(Game().liveEventScore, 9);
}

TEST_F(GameControllerTest, ProgressIsTheShareBrokenByTheRingIndex) {
    database->levels.push_back(MakeLevel(Repeat(40)));
    Boot();
    Game().GameStart();
    // One ring object serves for all cases: its index is rewritten before each event, since
    // progress is worked out from the index alone.
    Platform* top = Tower().CurrentPlatform();
    struct Case {
        int index;
        float progress;
    };
    // Indices count down towards the last ring, 0. Of 40 rings, index 39 is the first broken, 1 /
    // 40 = 0.025, and index 20 gives 20 / 40 = 0.5.
    for (const Case& c : {Case{0, 1.0f}, Case{39, 0.025f}, Case{20, 0.5f}}) {
        top->platformIndex = c.index;
        OnPlayerDestructPlatform broken(top);
        Larkspan::EventCenter::PostEvent(broken);
        EXPECT_NEAR(Game().CurrentProgress(), c.progress, 1e-6) << c.index;
    }
}

TEST_F(GameControllerTest, TheLevelTimerCountsFixedStepsUnlessTheHudPausesIt) {
    AddNumberedLevels(3);
    Boot();
    Game().StartTimer();
    // 50 * 0.02 = 1 s. The tolerance allows for one step more or less.
    for (int i = 0; i < 50; ++i) App().step(0.02);
    EXPECT_NEAR(Game().levelTimer, 1.0f, 0.021f);
    GameMenu::isTimerPause = true;
    for (int i = 0; i < 50; ++i) App().step(0.02);
    EXPECT_NEAR(Game().levelTimer, 1.0f, 0.021f);
    Game().StopTimeCoro();
    EXPECT_TRUE(Game().timerCoro.empty());
}

// The ads side asks the game whether one is being played: no app-open ad breaks into a game.
TEST_F(GameControllerTest, NoAppOpenAdShowsWhileAGameIsPlayed) {
    AddLevels(2, Repeat(8));
    Boot();
    WithAds();
    // The ad stays ready throughout, so a call that does not reach the ads side was held back by
    // the game.
    ads->appOpenReady = true;
    AppOpenAdsManager& appOpen = AppOpenAdsManager::Instance();
    appOpen.IsFirstTime = false;
    appOpen.ShowAppOpenAd(AppOpenAdsManager::MULTI_TASK_SOURCE);
    EXPECT_EQ(ads->CallCount("ShowAppOpenAd"), 1) << "in the menu";
    WaitForZone();
    Press();
    ASSERT_TRUE(RunUntil([&] { return Game().IsGameStarted(); }));
    // The count must stay at the 1 from the menu, which means this second request was not passed
    // on.
    appOpen.ShowAppOpenAd(AppOpenAdsManager::MULTI_TASK_SOURCE);
    EXPECT_EQ(ads->CallCount("ShowAppOpenAd"), 1) << "during the game";
}
