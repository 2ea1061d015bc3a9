/*
 * Checks the tower that holds a level's rings: which rings are spawned, where they stand, how fast
 * their container turns and how many copies the ring pool needs. A test fills the level database
 * and sets any remote values first, because they must be there when Boot or Start brings the game
 * up, and then drives the tower directly or through App().step. Event counters are created before
 * the action that posts the event. Ring indices rise with height: CurrentPlatform is the top ring
 * and the back of the queue the lowest one spawned.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "game/core/GameEvents.h"
#include "game/meta/BoosterConfig.h"

#include <cmath>

using namespace tower_testing;

struct LevelControllerTest : TowerFixture {
    float TowerAngle() { return Tower().platformsContainer->transform().localEulerAngles().y; }
    // Turned degrees between two readings, the short way round.
    static float Turned(float from, float to) {
        // Adding 540 keeps the sum positive for angles from 0 up to 360, so fmod leaves no
        // negative rest. From 350 to 10: 10 - 350 + 540 = 200, less 180 is 20. From 10 to 350: 880
        // leaves 160, less 180 is -20. Readings must be less than half a turn apart, or the sign
        // no longer tells the direction.
        float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
        return d;
    }
};

TEST_F(LevelControllerTest, SpawnsTheTopRingsOfTheLevelAndOneMorePerBreak) {
    struct Case {
        int rings;
        int atStart;
        int topIndex, lowestIndex;
    };
    // At most 34 rings stand at the start. With 35, indices 34 to 1 are out and index 0 waits;
    // with 100, indices 99 to 66 are out. lastSpawnedPlatformIndex then holds the next index to
    // come: -1, 0 and 65 in these cases.
    for (const Case& c : {Case{20, 20, 19, 0}, Case{35, 34, 34, 1}, Case{100, 34, 99, 66}}) {
        database->levels.clear();
        database->levels.push_back(MakeLevel(Repeat(c.rings)));
        Start();
        EXPECT_EQ(Tower().PlatformsQueueCount(), c.atStart) << c.rings;
        EXPECT_EQ(Tower().CurrentPlatform()->platformIndex, c.topIndex);
        EXPECT_EQ(Tower().platformsQueue.back()->platformIndex, c.lowestIndex);
        EXPECT_EQ(Tower().lastSpawnedPlatformIndex, c.lowestIndex - 1);
        // Each break spawns the next lower index until index 0 is out.
        int spawned = 0;
        while (Tower().PlatformsQueueCount() > 0) {
            // Read before the break, because the break itself moves it on. At -1 nothing is left
            // to spawn and the queue just shrinks.
            int before = Tower().lastSpawnedPlatformIndex;
            Tower().DestructPlatform(Tower().CurrentPlatform());
            if (before >= 0) {
                EXPECT_EQ(Tower().platformsQueue.back()->platformIndex, before);
                ++spawned;
            }
        }
        EXPECT_EQ(spawned, c.rings - c.atStart);
        EXPECT_EQ(Tower().CurrentPlatform(), nullptr);
        EXPECT_EQ(Tower().NextPlatform(), nullptr);
    }
}

TEST_F(LevelControllerTest, RingIStandsAtHeightPointFourITwistedFiveIDegrees) {
    database->levels.push_back(MakeLevel(Repeat(12)));
    Boot();
    Tower().platformsContainer->transform().setLocalEulerAngles({0, 0, 0});
    for (Platform* ring : Tower().platformsQueue) {
        const int i = ring->platformIndex;
        EXPECT_NEAR(ring->transform().position().y, 0.4f * static_cast<float>(i), 1e-4) << i;
        EXPECT_NEAR(ring->transform().localEulerAngles().y, std::fmod(5.0f * static_cast<float>(i), 360.0f), 1e-3) << i;
        EXPECT_EQ(ring->sceneObject().name(), std::to_string(i));
    }
    // The top ring takes the preset's start colour, the bottom one its end colour.
    EXPECT_NEAR(Tower().CurrentPlatform()->_platformColor.r, 11.0f / 12.0f, 1e-4);
    // With twelve rings the blend follows index over count: the top ring's 11/12 stops one step
    // short of the full start colour, while index 0 has the end colour exactly.
    EXPECT_NEAR(Tower().platformsQueue.back()->_platformColor.b, 1.0f, 1e-4);
}

TEST_F(LevelControllerTest, TheTowerTurnsInScaledTimeWithItsSpeedFactors) {
    database->levels.push_back(MakeLevel(Repeat(10)));
    // The boost value must be in place before Boot; it turns 60 degrees a second into 90 when
    // isSpeedUp is set.
    game_testing::UseBuiltInFlight({{"BoosterConfig", "pk_id=SpeedUpBoost;value=1.5;"}});
    Boot();
    struct Case {
        float timeScale;
        float multiplier;
        bool speedUp;
        bool clockwise;
        float degreesPerSecond;
    };
    const Case cases[] = {{1, 1, false, true, 60}, {1, 1, true, true, 90}, {1, 2, false, true, 120},
                          {0, 1, false, true, 0},  {1.2f, 1, false, true, 72}, {1, 1, false, false, -60}};
    for (const Case& c : cases) {
        engine::Time::setTimeScale(c.timeScale);
        Tower().SetChallengeData(c.multiplier);
        Tower().isSpeedUp = c.speedUp;
        Tower().isClockwise = c.clockwise;
        const float before = TowerAngle();
        // Ten steps of 0.02 s are 0.2 s, so the cases expect 12, 18, 24, 0, 14.4 and -12 degrees,
        // all far below the half turn that Turned can tell apart.
        for (int i = 0; i < 10; ++i) App().step(0.02);
        EXPECT_NEAR(Turned(before, TowerAngle()), c.degreesPerSecond * 0.2f, 0.05f)
            << c.timeScale << " " << c.multiplier << " " << c.speedUp << " " << c.clockwise;
    }
    // The time scale is static and not tied to this tower, so it is set back at the end.
    engine::Time::setTimeScale(1);
}

TEST_F(LevelControllerTest, ChangingTheDirectionTurnsTheOtherWayFromTheNextFrame) {
    database->levels.push_back(MakeLevel(Repeat(10)));
    Boot();
    float a = TowerAngle();
    App().step(0.1);
    float b = TowerAngle();
    Tower().ChangeRotateDirection();
    App().step(0.1);
    float c = TowerAngle();
    // 0.1 s at 60 degrees a second is 6 degrees, and the second step undoes the first.
    EXPECT_NEAR(Turned(a, b), 6.0f, 0.01f);
    EXPECT_NEAR(Turned(b, c), -6.0f, 0.01f);
}

TEST_F(LevelControllerTest, TheRemoteSpeedAdjustmentScalesTheTurn) {
    database->levels.push_back(MakeLevel(Repeat(10)));
    game_testing::UseBuiltInFlight({{"GameConfig", "pk_id=stackSpeedAdjustment;value=0.5;"}});
    Boot();
    EXPECT_FLOAT_EQ(Tower().speedAdjustment, 0.5f);
    float a = TowerAngle();
    App().step(0.1);
    // 60 degrees a second times 0.5 times 0.1 s.
    EXPECT_NEAR(Turned(a, TowerAngle()), 3.0f, 0.01f);
}

TEST_F(LevelControllerTest, InitPlacesThePillarAndTellsTheGame) {
    database->levels.push_back(MakeLevel(Repeat(30)));
    game_testing::PostCounter<OnLevelInitializedEvent> initialized;
    Boot();
    EXPECT_EQ(initialized.count, 1);
    EXPECT_TRUE(Tower().IsInit());
    const auto& pillar = Tower().pillarTransform->transform();
    // The pillar is stretched by one unit a ring and its height set to one less than the ring
    // count: 30 rings give scale 30 and height 29.
    EXPECT_EQ(pillar.localScale(), engine::Vector3(1, 30, 1));
    EXPECT_EQ(pillar.localPosition(), engine::Vector3(0, 29, 0));
}

TEST_F(LevelControllerTest, ClearingTakesEveryRingAwayAndTellsTheShatterEffect) {
    database->levels.push_back(MakeLevel(Repeat(12)));
    Boot();
    // Created after Boot, so it records the shatters of the clearing alone, one for each of the
    // twelve rings.
    game_testing::PostRecorder<OnRingShatter> shatters;
    Tower().ClearAllPlatform();
    EXPECT_EQ(Tower().PlatformsQueueCount(), 0);
    EXPECT_EQ(shatters.posted.size(), 12u);
    EXPECT_FALSE(Game().ArePlatformsReady());
}

TEST_F(LevelControllerTest, DestroyingTheTowerTellsTheGame) {
    database->levels.push_back(MakeLevel(Repeat(12)));
    Boot();
    game_testing::PostCounter<OnLevelDestroyedEvent> destroyed;
    Reload();
    EXPECT_EQ(destroyed.count, 1);
}

TEST_F(LevelControllerTest, TheRingPoolHoldsTheRingsStillFlyingApartSoAFastFallDoesNotGrowIt) {
    database->levels.push_back(MakeLevel(Repeat(100)));
    Boot();
    const std::size_t built = Tower().platformPool->PooledObjects().size();
    // A broken ring flies for half a second while the ball breaks one per fall time (0.05 s).
    EXPECT_EQ(built, static_cast<std::size_t>(GameController::PLATFORMS_ON_START + 11));
    // Sixty breaks stay well inside the hundred rings, so there is a current ring each time, and
    // their 3 s are six flights long, enough for copies to come back and be used again.
    for (int i = 0; i < 60; ++i) {
        Tower().DestructPlatform(Tower().CurrentPlatform());
        App().step(0.05);
    }
    EXPECT_EQ(Tower().platformPool->PooledObjects().size(), built);
}

TEST_F(LevelControllerTest, AShortLevelsRingPoolHoldsOneCopyARingAndEveryBreakFindsOneFree) {
    struct Case {
        int rings;
        std::size_t copies;
    };
    const std::size_t most = static_cast<std::size_t>(GameController::PLATFORMS_ON_START + 11);
    // The pool size is the smaller of the ring count and most: a short level gets one copy a ring,
    // a longer one has to reuse copies of rings that have finished flying.
    for (const Case& c : {Case{12, 12}, Case{34, 34}, Case{40, 40}, Case{46, most}, Case{47, most}}) {
        database->levels.clear();
        database->levels.push_back(MakeLevel(Repeat(c.rings)));
        Start();
        ASSERT_EQ(Tower().platformPool->PooledObjects().size(), c.copies) << c.rings;
        // Broken as fast as the ball can, each ring still gets a copy of its own from the pool.
        int broken = 0;
        // About ten rings can still be flying when another breaks (0.5 s over 0.05 s), so the pool
        // has to have a copy free by then without growing.
        while (Tower().PlatformsQueueCount() > 0) {
            Tower().DestructPlatform(Tower().CurrentPlatform());
            ++broken;
            App().step(0.05);
        }
        EXPECT_EQ(broken, c.rings);
        EXPECT_EQ(Tower().platformPool->PooledObjects().size(), c.copies) << c.rings;
    }
}
