/*
 * Plays short levels through the ball's real input path: Press or Release, then frames stepped
 * until the ball breaks a ring, starts its safe timer, wins or loses. Feature flags and level data
 * have to be set before the game starts, and the press waits for WaitForZone. Outcomes are read
 * from the level score, which grows by one for each broken ring, and from the ball's state, where
 * a false isEnabled means it is out of play. An obstacle loses at once on a fresh press, but after
 * a break it first starts the safe timer.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/UIController.h"
#include "game/screens/WinScreenBestTime.h"
#include "game/tower/ComboTimer.h"

using namespace tower_testing;

namespace {
// Rings of one kind give the same ground whichever segment is under the ball, so the tower's
// turning cannot change the result.
constexpr const char* ALL_OBSTACLES = "111111111111";
constexpr const char* ALL_NORMAL = "000000000000";
}  // namespace

struct PlayerControllerTest : TowerFixture {
    // A level from the top ring down (the order the ball meets them).
    void PlayLevel(Rings fromTop) {
        // Levels are stored from the bottom up. Tests that call MakeLevel directly have to write
        // their rings in that stored order.
        std::reverse(fromTop.begin(), fromTop.end());
        database->levels.push_back(MakeLevel(fromTop));
        Boot();
        WaitForZone();
    }
    // Fixed steps of 0.02 s, one a frame.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) App().step(0.02);
    }
    // Call it before PlayLevel, so that the flag is in place when the game boots.
    void Flag(const std::string& table, const std::string& row) { game_testing::UseBuiltInFlight({{table, row}}); }
};

TEST_F(PlayerControllerTest, APressOverAnObstacleWithNothingBrokenLosesAtOnce) {
    PlayLevel({ALL_OBSTACLES, ALL_NORMAL, ALL_NORMAL});
    game_testing::PostCounter<OnGameEndEvent> ends;
    Press();
    App().step();
    EXPECT_FALSE(Ball().isEnabled);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(Game().levelScore, 0);
    // The losing screen opens 0.45 s later.
    GameOverScreen& screen = *UIController::instance()->gameOverScreen;
    EXPECT_FALSE(screen.sceneObject().activeSelf());
    // 25 steps of 0.02 s are 0.5 s, just past the 0.45 s delay.
    Steps(25);
    EXPECT_TRUE(screen.sceneObject().activeSelf());
}

TEST_F(PlayerControllerTest, OneRingFallTakesTheFallTimeInFixedSteps) {
    PlayLevel({ALL_NORMAL, ALL_NORMAL, ALL_NORMAL, ALL_NORMAL});
    const float start = Ball().BallTransform().position().y;
    Press();
    // 0.4 at 0.4 / 0.05 s a second: a move at the press, one per fixed step, the landing after.
    Steps(2);
    // The speed is 8 a second, or 0.16 a step: 0.16, 0.32, then 0.48 held to 0.4. The ball is
    // therefore already at the full depth here while the ring's point is still to come with the
    // landing.
    EXPECT_EQ(Game().levelScore, 0);
    EXPECT_NEAR(Ball().BallTransform().position().y, start - 0.4f, 1e-4);
    Steps(1);
    EXPECT_EQ(Game().levelScore, 1);
}

TEST_F(PlayerControllerTest, AfterABreakAnObstacleGivesTheSafeTimeToLiftTheFinger) {
    struct Case {
        bool lift;
        bool lost;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        database->levels.clear();
        // Stored bottom first, so the ball meets two normal rings and then the obstacle, which is
        // why the score is 2 when the safe timer starts.
        Rings rings = {ALL_OBSTACLES, ALL_NORMAL, ALL_NORMAL};
        database->levels.push_back(MakeLevel(rings));
        Start();
        WaitForZone();
        Press();
        ASSERT_TRUE(RunUntil([&] { return Ball().safeTimerCoroutine.running(); }, 60)) << c.lift;
        EXPECT_EQ(Game().levelScore, 2);
        if (c.lift) Release();
        // 0.2 s is well past the 0.05 s safe time, so a finger still down must have lost by now.
        Steps(10);
        EXPECT_EQ(!Ball().isEnabled, c.lost) << "lift " << c.lift;
        if (c.lift) {
            // Pressing again over the obstacle is a fresh press with nothing broken: it loses.
            Press();
            App().step();
            EXPECT_FALSE(Ball().isEnabled);
        }
        // Leaves the finger up for the next case; after the second press above it is down in both
        // cases.
        Release();
        App().step();
    }
}

TEST_F(PlayerControllerTest, HoldingPastTheSafeTimeLosesAfterThreeFixedSteps) {
    PlayLevel({ALL_NORMAL, ALL_OBSTACLES, ALL_NORMAL, ALL_NORMAL});
    Press();
    ASSERT_TRUE(RunUntil([&] { return Ball().safeTimerCoroutine.running(); }, 60));
    // 0.05 s less 0.02 a step: 0.03, 0.01, below 0, and the step after that loses.
    Steps(2);
    EXPECT_TRUE(Ball().isEnabled);
    Steps(2);
    EXPECT_FALSE(Ball().isEnabled);
}

TEST_F(PlayerControllerTest, AGemSegmentAddsAGemAndTheBallFallsOn) {
    PlayLevel({"222222222222", ALL_NORMAL, ALL_NORMAL});
    Press();
    App().step();
    // One frame is enough for the gem to count. The ring's own point is waited for separately,
    // since the fall takes more steps.
    EXPECT_EQ(GameCurrencyManager::CurrencyGainInGame(), 1);
    ASSERT_TRUE(RunUntil([&] { return Game().levelScore >= 1; }, 30));
}

TEST_F(PlayerControllerTest, ABoostRingHoldsTheBallDownForTwentyRingsAtTimeScale12) {
    Flag("EnableFeatures", "pk_id=enableBoost;value=True;");
    Rings rings = {"333333333333"};
    // The boost ring and i = 0 to 18 make the twenty broken rings, six of them obstacles (i = 1,
    // 4, 7, 10, 13, 16). The next ring, i = 19, is an obstacle too, so the boost ends above one,
    // and the ball survives because the finger is up.
    for (int i = 0; i < 30; ++i) rings.push_back(i % 3 == 1 ? ALL_OBSTACLES : ALL_NORMAL);
    PlayLevel(rings);
    Press();
    App().step();
    EXPECT_TRUE(Ball().isBoost);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.2f);
    Release();
    // Without the finger the ball keeps falling, through the obstacles as well.
    ASSERT_TRUE(RunUntil([&] { return !Ball().isBoost && !Ball().jumpCoroutine.running(); }, 600));
    EXPECT_TRUE(Ball().isEnabled);
    EXPECT_EQ(Game().levelScore, 20);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    // The release made during the boost takes effect on the frame after the boost has ended.
    App().step();
    EXPECT_FALSE(Ball().mouseDown) << "the finger was up at the end: released";
    EXPECT_EQ(Ball().BoostItemCount(), 1);
}

TEST_F(PlayerControllerTest, AFingerStillDownAtTheEndOfABoostKeepsTheBallPressed) {
    Flag("EnableFeatures", "pk_id=enableBoost;value=True;");
    Rings rings = {"333333333333"};
    // No obstacles here, so a ball that stays pressed after the boost has nothing to lose on.
    for (int i = 0; i < 30; ++i) rings.push_back(ALL_NORMAL);
    PlayLevel(rings);
    Press();
    ASSERT_TRUE(RunUntil([&] { return Game().levelScore >= 20; }, 600));
    App().step();
    EXPECT_FALSE(Ball().isBoost);
    EXPECT_TRUE(Ball().mouseDown);
}

TEST_F(PlayerControllerTest, WithBoostsSwitchedOffABoostSegmentIsANormalOne) {
    PlayLevel({"333333333333", ALL_OBSTACLES, ALL_NORMAL});
    Press();
    App().step();
    EXPECT_FALSE(Ball().isBoost);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    ASSERT_TRUE(RunUntil([&] { return Ball().safeTimerCoroutine.running(); }, 60));
    // The boost ring counted as one ordinary break, and the obstacle under it stopped the ball. A
    // running boost would have gone through.
    EXPECT_EQ(Game().levelScore, 1);
}

TEST_F(PlayerControllerTest, ComboModeAndTheInvincibilityBoosterBreakObstacles) {
    struct Case {
        const char* name;
        std::function<void(PlayerControllerTest&)> protect;
    };
    const Case cases[] = {
        {"combo", [](PlayerControllerTest&) { ComboTimer::Instance->IsComboReached = true; }},
        {"invincible", [](PlayerControllerTest& t) { t.Ball().isActiveInvincible = true; }},
    };
    for (const Case& c : cases) {
        database->levels.clear();
        // Stored bottom first, so both obstacles are on top. A score of 2 means that both were
        // broken, although an unprotected press on the first would lose at once.
        database->levels.push_back(MakeLevel({ALL_NORMAL, ALL_OBSTACLES, ALL_OBSTACLES}));
        Start();
        WaitForZone();
        // Set once the level is ready and before the press, so the first contact is already
        // protected.
        c.protect(*this);
        Press();
        ASSERT_TRUE(RunUntil([&] { return Game().levelScore >= 2; }, 60)) << c.name;
        EXPECT_TRUE(Ball().isEnabled) << c.name;
        Release();
        App().step();
    }
}

TEST_F(PlayerControllerTest, SeveralCollidersUnderTheProbeTheLastSpecialOneDecides) {
    PlayLevel({"100000000000", ALL_NORMAL});
    // On the edge between segment 0 (obstacle) and 11 (normal): both touch the probe.
    Platform* head = Tower().CurrentPlatform();
    // Each ring is turned by a fixed angle times its index. Taking that off the container's angle
    // leaves the boundary between the two segments under the ball, whatever index the top ring
    // has.
    const float twist = LevelController::PLATFORM_ROTATE_VALUE * static_cast<float>(head->platformIndex);
    Tower().platformsContainer->transform().setLocalEulerAngles({0, 90.0f - twist, 0});
    // The container was turned by hand, outside a physics step, so the colliders have to catch up
    // before the probe looks for them.
    engine::Physics::syncTransforms();
    EXPECT_EQ(Ball().CheckPlatformGround(head), Platform::OBSTACLE_TAG);
    PutSegmentUnderBall(6);
    EXPECT_EQ(Ball().CheckPlatformGround(head), Platform::NORMAL_TAG);
    PutSegmentUnderBall(0);
    EXPECT_EQ(Ball().CheckPlatformGround(head), Platform::OBSTACLE_TAG);
}

TEST_F(PlayerControllerTest, TheLastRingIsReportedBrokenBeforeTheWinStarts) {
    PlayLevel({ALL_NORMAL, ALL_NORMAL, ALL_NORMAL});
    std::vector<std::string> order;
    // Both callbacks write to the same vector, which is what makes the order between two kinds of
    // event visible.
    Larkspan::EventCallbackWithData<OnPlayerDestructPlatform> destructs(
        this, &order, [&](OnPlayerDestructPlatform&) { order.push_back("destruct"); });
    Larkspan::EventCenter::RegisterEvent<OnPlayerDestructPlatform>(destructs);
    Larkspan::EventCallback ends(this, &order, [&] { order.push_back("end"); });
    Larkspan::EventCenter::RegisterEvent<OnGameEndEvent>(ends);
    Press();
    ASSERT_TRUE(RunUntil([&] { return UIController::instance()->winScreen_bestTime->currentView == WinScreen_bestTime::WinScreenView::Final; }, 600));
    EXPECT_EQ(order, (std::vector<std::string>{"destruct", "destruct", "destruct", "end"}));
    EXPECT_FALSE(Ball().isEnabled);
    // The callbacks are locals that capture order, so they have to leave the event centre before
    // the test returns.
    Larkspan::EventCenter::UnregisterEvent<OnPlayerDestructPlatform>(destructs);
    Larkspan::EventCenter::UnregisterEvent<OnGameEndEvent>(ends);
}

TEST_F(PlayerControllerTest, APauseReleasesTheBallAndAResumeBringsBackOnlyABallInPlay) {
    PlayLevel({ALL_NORMAL, ALL_NORMAL, ALL_NORMAL, ALL_NORMAL, ALL_NORMAL});
    Press();
    App().step();
    // The pause is queued and reaches the ball on the next step.
    App().platform().queuePause(true);
    App().step();
    EXPECT_FALSE(Ball().mouseDown);
    EXPECT_FALSE(Ball().isEnabled);
    App().platform().queuePause(false);
    App().step();
    EXPECT_TRUE(Ball().isEnabled);
    // A lost ball stays lost through a pause.
    Ball().LoseGame();
    App().platform().queuePause(true);
    App().step();
    App().platform().queuePause(false);
    App().step();
    // Resuming gives back only what the pause took: this ball was out of play before the pause
    // began, so it is not enabled again.
    EXPECT_FALSE(Ball().isEnabled);
}
