/*
 * Boots the tower scene on forty-ring levels and holds the finger down until the level score shows
 * three rings broken.
 */
#include "tests/game/tower/support/TowerFixture.h"

using namespace tower_testing;

struct TowerSmoke : TowerFixture {};

TEST_F(TowerSmoke, BuildsTheFirstLevelAndBreaksARingPerFall) {
    AddLevels(3, Repeat(40));
    Boot();
    EXPECT_EQ(Tower().PlatformsQueueCount(), 34);
    EXPECT_EQ(Game().CurrentTotalPlatforms(), 40);
    WaitForZone();
    Press();
    ASSERT_TRUE(RunUntil([&] { return Game().levelScore >= 3; }, 60));
    EXPECT_TRUE(Game().IsGameStarted());
}
