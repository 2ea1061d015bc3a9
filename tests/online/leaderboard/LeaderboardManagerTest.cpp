#include "online/leaderboard/LeaderboardManager.h"

#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Larkspan {
namespace {

TEST(LeaderboardManagerTest, ALevelTimeGoesToItsOwnBoardInHundredths) {
    engine::testing::TestApp app;
    LeaderboardManager& boards = LeaderboardManager::Instance();
    boards.UpdateLevelRecord(3, 12.345f);
    boards.UpdateLevelRecord(40, 7.0f);
    EXPECT_EQ(boards.LevelRecordsToUpload().at(20003), 1235);
    EXPECT_EQ(boards.LevelRecordsToUpload().at(20040), 700);
    boards.UpdateLevelRecord(3, 9.5f);
    EXPECT_EQ(boards.LevelRecordsToUpload().at(20003), 950) << "the screen sends only better times";
}

TEST(LeaderboardManagerTest, ATimeThatIsNoPositiveNumberIsNoRecord) {
    engine::testing::TestApp app;
    LeaderboardManager& boards = LeaderboardManager::Instance();
    for (float time : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        boards.UpdateLevelRecord(5, time);
    EXPECT_TRUE(boards.LevelRecordsToUpload().empty());
}

}  // namespace
}  // namespace Larkspan
