/*
 * Feeds mission rows as key and cell text to the config and checks the parsed list, covering
 * defaults, a rejected reward and replacement by a later flight. Rows are looked up by number from
 * 0, so a row behind a gap is not reached. Start installs the rows before it creates the context,
 * and the tests then read through the config's instance.
 */
#include "game/meta/DailyQuestConfig.h"

#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/QuestRows.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;
using Type = DailyMissionType;

using game_testing::Quest;

struct DailyQuestConfigTest : ::testing::Test {
    game_testing::GameTestApp t;
    void Start(const std::vector<FlightRow>& rows) {
        game_testing::UseBuiltInFlight(rows);
        Larkspan::GlobalContext::CreateGlobalContext();
    }
};

TEST_F(DailyQuestConfigTest, TheTableIsReadByRowNumberWithItsDefaults) {
    // The second and third rows are written by hand so that they can leave cells out. Row 1 names
    // no reward and gets 100, and row 2 names no type and gets CompleteLevels.
    Start({Quest(0, Type::ReviveTimes, 3, 40, Difficulty::Hard), {DailyQuestConfig::TABLE, "pk_id=1;quest_type=9;"},
           {DailyQuestConfig::TABLE, "pk_id=2;quest_requirement=many;"}});
    const std::vector<DailyMissionData>& list = DailyQuestConfig::Instance().QuestDataList;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].localizationName, "MISSION_ReviveTimes");
    EXPECT_EQ(list[0].requirement, 3);
    EXPECT_EQ(list[0].rewardAmount, 40);
    EXPECT_EQ(list[0].difficulty, Difficulty::Hard);
    EXPECT_EQ(list[1].localizationName, "MISSION_9") << "a type outside the enumeration by its digits";
    EXPECT_EQ(list[1].rewardAmount, 100);
    EXPECT_EQ(list[2].requirement, 0) << "a cell that is no number gives the default";
    EXPECT_EQ(list[2].localizationName, "MISSION_CompleteLevels");
}

TEST_F(DailyQuestConfigTest, ANegativeRewardIsTakenAsTheDefault) {
    // The capture is opened before Start, so that it also catches what is logged while the table
    // is read.
    engine::LogCapture log;
    // The smallest int has no positive counterpart, so it shows that a negative reward is replaced
    // and not merely negated.
    Start({Quest(0, Type::ReviveTimes, 3, -40, Difficulty::Hard), Quest(1, Type::ReviveTimes, 3, std::numeric_limits<int>::min(), Difficulty::Easy)});
    const std::vector<DailyMissionData>& list = DailyQuestConfig::Instance().QuestDataList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].rewardAmount, 100);
    EXPECT_EQ(list[1].rewardAmount, 100);
    EXPECT_TRUE(log.contains("row 0 has a negative reward_amount"));
}

TEST_F(DailyQuestConfigTest, ANewFlightReplacesTheRowsAndAGapEndsNothingBeforeIt) {
    Start({Quest(0, Type::ReviveTimes, 3, 40, Difficulty::Hard)});
    ASSERT_EQ(DailyQuestConfig::Instance().QuestDataList.size(), 1u);
    // Two rows give a count of 2, so keys 0 and 1 are looked for. Key 1 is absent and key 2 is not
    // asked for.
    game_testing::ApplyDownloadedFlight(2, {Quest(0, Type::DestroyStacks, 9, 10, Difficulty::Easy),
                                            Quest(2, Type::ComboBoostTimes, 1, 10, Difficulty::Easy)});
    const std::vector<DailyMissionData>& list = DailyQuestConfig::Instance().QuestDataList;
    ASSERT_EQ(list.size(), 1u) << "row 1 is missing: the row keyed 2 is past the count";
    EXPECT_EQ(list[0].questType, Type::DestroyStacks);
    EXPECT_NE(DailyQuestConfig::Instance().GetDataByKey(0), nullptr);
    EXPECT_EQ(DailyQuestConfig::Instance().GetDataByKey(2), nullptr);
}

}  // namespace
