/*
 * Checks the saved player values at two levels: through the typed accessors and directly in the
 * store under the literal key. Comparing both sides pins down the save format, so a renamed key or
 * a renumbered enum value fails here even if the setter and getter still agree. Further tests
 * cover the rules that sit on top of plain storage, such as raising a maximum, rejecting slower
 * times, stopping at the int limits, posting quest checks and clearing a reused event index. Each
 * test builds its own app fixture before it touches the store.
 */
#include "game/core/PlayerPrefsProperties.h"

#include "game/core/GameEvents.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using game_testing::GameTestApp;
using P = PlayerPrefsProperties;

TEST(PlayerPrefsPropertiesTest, FreshSaveReadsTheDefaults) {
    GameTestApp t;
    EXPECT_EQ(P::UserCurrLevel(), 1);
    EXPECT_EQ(P::UserHighestLevel(), 1);
    EXPECT_TRUE(P::EnableVibration());
    EXPECT_TRUE(P::IsFirstClickLevelButton());
    EXPECT_FALSE(P::AskNotificationPermission());
    EXPECT_FALSE(P::HadLogFirstNRv());
    EXPECT_FALSE(P::HadLogGameComplete());
    // The two level numbers start at 1, while all of these counters start at 0 when their key is
    // missing.
    for (int counter : {P::SessionCount(), P::MultitaskCount(), P::MultitaskDay(), P::GameCount(),
                        P::LevelCompleteCount(), P::LevelCompleteCountDaily(), P::RateMeAttempt(),
                        P::SpeedUpBoosterNum(), P::LoongerTurboNum(), P::InvicibleNum(), P::TotalDiamondGain(),
                        P::IntervalProgress(), P::AppOpenAdCount(), P::AppOpenAdCountToday(),
                        P::CurrentLevelLockSkinProgress(), P::CurrentWinStreak(), P::TodayWinStreak(),
                        P::HighestWinStreak(), P::TodayStraightPassLevelWithCombo()})
        EXPECT_EQ(counter, 0);
    EXPECT_TRUE(P::DailyMissionKeys().empty());
    EXPECT_TRUE(P::DailyMissionProgress().empty());
    EXPECT_TRUE(P::DailyMissionState().empty());
    // A default-constructed DateTime stands for a date that was never set.
    EXPECT_EQ(P::DailyMissionRefreshTime(), engine::DateTime());
    EXPECT_EQ(P::LastLoginDate(), engine::DateTime());
    EXPECT_TRUE(P::GetLevelBestTimeDictionary().empty());
    EXPECT_TRUE(P::AchievementStateDictionary().empty());
    // Nothing of it was written by reading.
    EXPECT_FALSE(t.Store().HasKey("User_Level"));
}

// Each accessor writes its own fixed key: stored saves depend on these spellings.
TEST(PlayerPrefsPropertiesTest, IntegerPropertiesWriteTheirFixedKeys) {
    GameTestApp t;
    struct Case {
        const char* key;
        std::function<void(int)> set;
        std::function<int()> get;
    };
    const Case cases[] = {
        {"Session_Count", P::SetSessionCount, P::SessionCount},
        {"MultitaskCount", P::SetMultitaskCount, P::MultitaskCount},
        {"MultitaskDay", P::SetMultitaskDay, P::MultitaskDay},
        {"Game_Count", P::SetGameCount, P::GameCount},
        {"userHighestLevel", P::SetUserHighestLevel, P::UserHighestLevel},
        {"LeveCompleteCount", P::SetLevelCompleteCount, P::LevelCompleteCount},
        {"LevelCompleteCountDaily", P::SetLevelCompleteCountDaily, P::LevelCompleteCountDaily},
        {"Rate_Me_Attempt", P::SetRateMeAttempt, P::RateMeAttempt},
        {"SpeedUp", P::SetSpeedUpBoosterNum, P::SpeedUpBoosterNum},
        {"LongerTurbo", P::SetLoongerTurboNum, P::LoongerTurboNum},
        {"Invicible", P::SetInvicibleNum, P::InvicibleNum},
        {"TotalDiamondGain", P::SetTotalDiamondGain, P::TotalDiamondGain},
        {"IntervalProgress", P::SetIntervalProgress, P::IntervalProgress},
        {"AppOpenAdCount", P::SetAppOpenAdCount, P::AppOpenAdCount},
        {"AppOpenAdCountToday", P::SetAppOpenAdCountToday, P::AppOpenAdCountToday},
        {"CurrentLevelLockSkinProgress", P::SetCurrentLevelLockSkinProgress, P::CurrentLevelLockSkinProgress},
        {"HighestWinStreak", P::SetHighestWinStreak, P::HighestWinStreak},
        {"TodayWinStreak", P::SetTodayWinStreak, P::TodayWinStreak},
        {"TodayStraightPassLevelWithCombo", P::SetTodayStraightPassLevelWithCombo, P::TodayStraightPassLevelWithCombo},
    };
    // Each case gets its own number, from 11 up to 29. A getter that reads the key of an earlier
    // case would return that case's smaller number and fail.
    int value = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        c.set(value);
        // The fallback -1 is never written by a case, so a setter that misses its key shows up as
        // -1.
        EXPECT_EQ(t.Store().GetInt(c.key, -1), value);
        EXPECT_EQ(c.get(), value);
        ++value;
    }
}

TEST(PlayerPrefsPropertiesTest, FlagsAndDatesWriteTheirFixedKeys) {
    GameTestApp t;
    struct Case {
        const char* key;
        std::function<void(bool)> set;
        bool defaultValue;
    };
    const Case flags[] = {
        {"AskNotificationPermission", P::SetAskNotificationPermission, false},
        {"Vibration_On", P::SetEnableVibration, true},
        {"IsFirstClickLevelButton", P::SetIsFirstClickLevelButton, true},
        {"HadLogFirstNRv", P::SetHadLogFirstNRv, false},
        {"HadLogGameComplete", P::SetHadLogGameComplete, false},
    };
    for (const auto& c : flags) {
        SCOPED_TRACE(c.key);
        // Storing the opposite of the default makes a missing key visible. Vibration_On defaults
        // to true, so false is stored; without the key the read would fall back to true and fail.
        c.set(!c.defaultValue);
        EXPECT_EQ(t.Store().GetBool(c.key, c.defaultValue), !c.defaultValue);
    }
    auto when = *engine::DateTime::fromParts(2024, 3, 9, 10, 30, 0, 0, engine::DateTimeKind::Utc);
    struct DateCase {
        const char* key;
        std::function<void(engine::DateTime)> set;
        std::function<engine::DateTime()> get;
    };
    const DateCase dates[] = {
        {"First_Launch_Time", P::SetFirstLaunchTime, P::FirstLaunchTime},
        {"DownloadFlightDateTime", P::SetDonwloadFlightDateTime, P::DonwloadFlightDateTime},
        {"dailyQuestRefreshTime", P::SetDailyMissionRefreshTime, P::DailyMissionRefreshTime},
        {"LastAppOpenAdTime", P::SetLastAppOpenAdTime, P::LastAppOpenAdTime},
        {"LastLoginDate", P::SetLastLoginDate, P::LastLoginDate},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.key);
        c.set(when);
        // The key is checked before the getter runs, because reading DownloadFlightDateTime writes
        // that key itself when it is missing.
        EXPECT_TRUE(t.Store().HasKey(c.key));
        EXPECT_EQ(c.get(), when);
    }
}

TEST(PlayerPrefsPropertiesTest, RaisingTheCurrentLevelRaisesTheHighestOnly) {
    GameTestApp t;
    // The highest level follows the current one upwards only: 5 becomes 7 when the current level
    // is set to 7, and stays 7 when the current level drops to 3.
    P::SetUserHighestLevel(5);
    P::SetUserCurrLevel(7);
    EXPECT_EQ(t.Store().GetInt("User_Level", 0), 7);
    EXPECT_EQ(P::UserHighestLevel(), 7);
    P::SetUserCurrLevel(3);
    EXPECT_EQ(P::UserCurrLevel(), 3);
    EXPECT_EQ(P::UserHighestLevel(), 7);
}

TEST(PlayerPrefsPropertiesTest, LevelBestTimeKeepsOnlyBetterTimes) {
    GameTestApp t;
    P::SetLevelBestTime(4, 12.5f);
    EXPECT_FLOAT_EQ(P::GetLevelBestTimeRecord(4), 12.5f);
    // The dictionary is stored with text keys, so level 4 is found under "4" and not under the
    // number.
    auto stored = t.Store().GetSerializableDictionary<std::string, float>("levelBestTimeSerDictionary", {});
    ASSERT_EQ(stored.count("4"), 1u);
    EXPECT_FLOAT_EQ(stored["4"], 12.5f);

    // A key that is already pending would hide a second write from the count, so the store is
    // saved before the pending keys are counted.
    t.Store().SaveImmediate();
    auto pendingBefore = t.Store().PendingKeys().size();
    P::SetLevelBestTime(4, 13.0f);
    EXPECT_EQ(t.Store().PendingKeys().size(), pendingBefore) << "a slower time writes nothing";
    EXPECT_FLOAT_EQ(P::GetLevelBestTimeRecord(4), 12.5f);
    P::SetLevelBestTime(4, 11.0f);
    EXPECT_FLOAT_EQ(P::GetLevelBestTimeRecord(4), 11.0f);
    // A level without a record reads as 0, so callers cannot tell it from a stored time of 0.
    EXPECT_FLOAT_EQ(P::GetLevelBestTimeRecord(9), 0.0f);
}

TEST(PlayerPrefsPropertiesTest, RecordOfZeroCountsAsNoRecord) {
    GameTestApp t;
    P::SetLevelBestTime(2, 0.0f);
    // Compared as plain times, 30 is slower than 0 and would be dropped. It is accepted because 0
    // means that no time is recorded yet.
    P::SetLevelBestTime(2, 30.0f);
    EXPECT_FLOAT_EQ(P::GetLevelBestTimeRecord(2), 30.0f);
}

TEST(PlayerPrefsPropertiesTest, PerEntityKeysJoinPrefixTaskAndEvent) {
    GameTestApp t;
    // Task 2 and event 15 differ on purpose: swapped arguments would produce a key ending in
    // _15_2, and the reads below would find nothing.
    P::SetLiveEventCollectedCount(2, 15, 4);
    P::SetLiveEventTaskDone(2, 15, true);
    P::SetLiveEventTaskRewardClaimed(2, 15, true);
    P::SetLiveEventTaskRVWatched(2, 15, true);
    P::SetLiveEventTaskGameCount(2, 15, 5);
    P::SetLiveEventGameCount(2, 15, 6);
    P::SetLiveEventScore(2, 15, 7);
    P::SetLiveEventTaskAccumulateScore(2, 15, 8);
    P::SetLiveEventPreReg(15, true);
    P::SetLiveEventBestScore(15, 9);
    EXPECT_EQ(t.Store().GetInt("LiveEventCollectedCountForTask_2_15", 0), 4);
    EXPECT_TRUE(t.Store().GetBool("LiveEventTaskDone_2_15", false));
    EXPECT_TRUE(t.Store().GetBool("LiveEventTaskRewardClaimed_2_15", false));
    EXPECT_TRUE(t.Store().GetBool("LiveEventTaskRVWatched_2_15", false));
    EXPECT_EQ(t.Store().GetInt("LiveEventTaskGameCount_2_15", 0), 5);
    EXPECT_EQ(t.Store().GetInt("LiveEventGameCount_2_15", 0), 6);
    EXPECT_EQ(t.Store().GetInt("LiveEventScore_2_15", 0), 7);
    EXPECT_EQ(t.Store().GetInt("LiveEventTaskAccumulateScore_2_15", 0), 8);
    EXPECT_TRUE(t.Store().GetBool("LiveEventPreReg_15", false));
    // This key joins the event index without an underscore, unlike LiveEventPreReg_15. Saves hold
    // it in this form, so both spellings have to stay as they are.
    EXPECT_EQ(t.Store().GetInt("LiveEventBestScore15", 0), 9);
    EXPECT_EQ(P::GetLiveEventCollectedCount(2, 15), 4);
    EXPECT_EQ(P::GetLiveEventBestScore(15), 9);
    // Task 3 of the same event was never written, so its score of 0 shows that tasks do not share
    // a value.
    EXPECT_EQ(P::GetLiveEventScore(3, 15), 0);
    // Negative and zero indexes are written out as plain numbers and are neither skipped nor
    // clamped.
    EXPECT_EQ(P::TaskEventKey("LiveEventScore", -1, 0), "LiveEventScore_-1_0");
}

TEST(PlayerPrefsPropertiesTest, ClearingAReusedEventIndexLeavesNoProgressOfItsTasks) {
    GameTestApp t;
    // An older event left progress of two tasks under index 3, a third task beyond the new
    // event's task count, and progress under index 4.
    for (int task : {0, 1, 2})
        for (const std::string& prefix : P::LIVE_EVENT_TASK_KEY_PREFIXES()) t.Store().SetInt(P::TaskEventKey(prefix, task, 3), 9);
    for (const std::string& prefix : P::LIVE_EVENT_TASK_KEY_PREFIXES()) t.Store().SetInt(P::TaskEventKey(prefix, 0, 4), 9);
    const engine::DateTime free = *engine::DateTime::fromParts(2026, 3, 2, 10, 0, 0, 0, engine::DateTimeKind::Utc);
    // Besides the per-task keys, index 3 gets two values of the event as a whole. Clearing has to
    // remove the free game time and keep the PreReg flag.
    P::SetNextLiveEventFreeGameTime(3, free);
    P::SetLiveEventPreReg(3, true);
    ASSERT_TRUE(P::HasNextLiveEventFreeGameTime(3));
    EXPECT_EQ(P::GetNextLiveEventFreeGameTime(3, engine::DateTime()), free);

    // The second argument is a task count, so 2 clears tasks 0 and 1. Task 2 of event 3 and task 0
    // of event 4 must keep their keys.
    P::ClearLiveEventProgress(3, 2);

    // The loops here cover only the prefixes in this list. The fixed size makes a change to the
    // list fail, so that a new per-task key is added knowingly.
    EXPECT_EQ(P::LIVE_EVENT_TASK_KEY_PREFIXES().size(), 8u);
    for (const std::string& prefix : P::LIVE_EVENT_TASK_KEY_PREFIXES()) {
        SCOPED_TRACE(prefix);
        EXPECT_FALSE(t.Store().HasKey(P::TaskEventKey(prefix, 0, 3)));
        EXPECT_FALSE(t.Store().HasKey(P::TaskEventKey(prefix, 1, 3)));
        EXPECT_TRUE(t.Store().HasKey(P::TaskEventKey(prefix, 2, 3)));
        EXPECT_TRUE(t.Store().HasKey(P::TaskEventKey(prefix, 0, 4)));
    }
    EXPECT_EQ(P::GetLiveEventGameCount(0, 3), 0);
    EXPECT_EQ(P::GetLiveEventScore(1, 3), 0);
    EXPECT_EQ(P::GetLiveEventTaskAccumulateScore(0, 3), 0);
    // With the time gone the Has check is false again, so the new event does not inherit the old
    // one's waiting time.
    EXPECT_FALSE(P::HasNextLiveEventFreeGameTime(3));
    EXPECT_TRUE(P::IsLiveEventPreReg(3));
}

TEST(PlayerPrefsPropertiesTest, DailyMissionAndDailyQuestNamesShareTheirLists) {
    GameTestApp t;
    // Values go in through one name and come out through the other, which works only if both names
    // use the same stored list. The order 3, 1, 2 is unsorted to show that the list is kept as
    // given.
    P::SetDailyMissionKeys({3, 1, 2});
    EXPECT_EQ(P::DailyQuestKeys(), (std::vector<int>{3, 1, 2}));
    P::SetDailyQuestProgress({0, 5});
    EXPECT_EQ(P::DailyMissionProgress(), (std::vector<int>{0, 5}));
    P::SetDailyMissionState({MissionState::Claimed, MissionState::NotCompleted});
    // States are saved as their numbers, Claimed as 2 and NotCompleted as 0. Reordering the enum
    // would change the meaning of existing saves.
    EXPECT_EQ(t.Store().GetList<int>("dailyQuestState", {}), (std::vector<int>{2, 0}));
    EXPECT_EQ(P::DailyQuestState(), (std::vector<MissionState>{MissionState::Claimed, MissionState::NotCompleted}));
}

TEST(PlayerPrefsPropertiesTest, SingleSaveKeysGoToFilesOfTheirOwnAtOnce) {
    GameTestApp t;
    EXPECT_EQ(P::SINGLE_SAVE_DATA_KEYS(),
              (std::vector<std::string>{"levelBestTimeSerDictionary", "levelBestTimeDictionary", "dailyQuestKeys",
                                        "dailyQuestProgress", "dailyQuestState"}));
    // The store has to know the single-save keys before the write, since that decides which save
    // data receives the value.
    t.Store().InitSingleSaveKeys(P::SINGLE_SAVE_DATA_KEYS());
    P::SetDailyMissionKeys({4});
    const auto* single = t.Store().SingleSaveData("dailyQuestKeys");
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->HasKey("dailyQuestKeys"));
    // The value must be in one place only; a copy in the default save data could go stale.
    EXPECT_FALSE(t.Store().DefaultSaveData().HasKey("dailyQuestKeys"));
}

TEST(PlayerPrefsPropertiesTest, BoosterStocksByTypeAreNotClamped) {
    GameTestApp t;
    // From an empty stock of 0 this goes down to -1, and the negative number is stored as it is.
    P::ChangeBoosterNum(BoosterType::SpeedUp, -1);
    EXPECT_EQ(t.Store().GetInt("SpeedUp", 0), -1);
    P::ChangeBoosterNum(BoosterType::LongerTurbo, 3);
    P::ChangeBoosterNum(BoosterType::Invicible, 2);
    EXPECT_EQ(P::GetBoosterNum(BoosterType::LongerTurbo), 3);
    EXPECT_EQ(P::GetBoosterNum(BoosterType::Invicible), 2);
    // A type outside the enum is ignored: the change is lost and the stock reads as 0. The sum
    // below confirms that no real booster received the 5, because -1 + 3 + 2 = 4.
    P::ChangeBoosterNum(static_cast<BoosterType>(7), 5);
    EXPECT_EQ(P::GetBoosterNum(static_cast<BoosterType>(7)), 0);
    EXPECT_EQ(P::SpeedUpBoosterNum() + P::LoongerTurboNum() + P::InvicibleNum(), 4);
}

TEST(PlayerPrefsPropertiesTest, CountsSavedAtTheIntRangesEndsStayThereInsteadOfWrapping) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    GameTestApp t;
    // The limits are written straight into the store, as a loaded save would present them.
    for (const char* key : {"SpeedUp", "LongerTurbo", "Invicible"}) t.Store().SetInt(key, kMax);
    P::ChangeBoosterNum(BoosterType::SpeedUp, 1);
    P::ChangeBoosterNum(BoosterType::LongerTurbo, 1);
    // The largest step on the largest stock: the sum does not fit into an int, so the result has
    // to stop at kMax. The lower end is checked the same way with kMin - 1.
    P::ChangeBoosterNum(BoosterType::Invicible, kMax);
    EXPECT_EQ(P::SpeedUpBoosterNum(), kMax);
    EXPECT_EQ(P::LoongerTurboNum(), kMax);
    EXPECT_EQ(P::InvicibleNum(), kMax);
    P::SetSpeedUpBoosterNum(kMin);
    P::ChangeBoosterNum(BoosterType::SpeedUp, -1);
    EXPECT_EQ(P::SpeedUpBoosterNum(), kMin);

    P::SetCurrentWinStreak(kMax);
    P::SetTodayWinStreak(kMax);
    // Both streaks are already at the limit, and one more win must leave them there; a wrapped
    // count would turn negative.
    P::IncreaseWinStreak();
    EXPECT_EQ(P::CurrentWinStreak(), kMax);
    EXPECT_EQ(P::TodayWinStreak(), kMax);
}

TEST(PlayerPrefsPropertiesTest, WinStreakRulesRaiseTheHighestAndPostOnce) {
    GameTestApp t;
    game_testing::PostCounter<CheckWinStreakQuestEvent> checks;
    P::IncreaseWinStreak();
    P::IncreaseWinStreak();
    // Each increase changes several stored values but posts a single check, so two wins give a
    // count of 2.
    EXPECT_EQ(checks.count, 2);
    EXPECT_EQ(P::CurrentWinStreak(), 2);
    EXPECT_EQ(P::TodayWinStreak(), 2);
    EXPECT_EQ(P::HighestWinStreak(), 2);
    // A reset also posts one check, which makes 3. It clears the current and today's streak, while
    // the highest keeps the 2 reached before.
    P::ResetWinStreak();
    EXPECT_EQ(checks.count, 3);
    EXPECT_EQ(P::CurrentWinStreak(), 0);
    EXPECT_EQ(P::TodayWinStreak(), 0);
    EXPECT_EQ(P::HighestWinStreak(), 2);

    game_testing::PostCounter<CheckComboPassLevelQuestEvent> comboChecks;
    // This setter posts a check of its own event type, so writing the value is enough to have the
    // combo quest looked at.
    P::SetTodayStraightPassLevelWithCombo(1);
    EXPECT_EQ(comboChecks.count, 1);
}

TEST(PlayerPrefsPropertiesTest, DownloadFlightTimeIsStampedOnTheFirstRead) {
    GameTestApp t;
    engine::DateTime first = P::DonwloadFlightDateTime();
    EXPECT_TRUE(t.Store().HasKey("DownloadFlightDateTime"));
    // The frames in between give the clock a chance to move on. An equal second read then means
    // that the stored stamp was returned and not a new one.
    t.app.runFrames(90);
    EXPECT_EQ(P::DonwloadFlightDateTime(), first);
}

TEST(PlayerPrefsPropertiesTest, MissionStatesAreCachedAndStoredAsNumbers) {
    GameTestApp t;
    Larkspan::SerializableDictionary<int, int> saved;
    saved[7] = 1;
    // The saved states have to be in the store before the dictionary is first accessed, because
    // that access fills the cache. The stored 1 comes back as Completed.
    t.Store().SetSerializableDictionary("levelBestTimeDictionary", saved);
    EXPECT_EQ(P::AchievementStateDictionary().at(7), MissionState::Completed);

    P::SetAchievementState(3, MissionState::Claimed);
    P::RemoveAchievementState(7);
    // Adding 3 and removing 7 must reach the store as well as the cache. What remains is the
    // single pair 3 to 2, the number of Claimed.
    auto stored = t.Store().GetSerializableDictionary<int, int>("levelBestTimeDictionary", {});
    EXPECT_EQ(stored, (std::map<int, int>{{3, 2}}));
    // A fresh copy reads the store; the cache answers the same.
    EXPECT_EQ(P::GetAchievementStateDictionary(), (std::map<int, MissionState>{{3, MissionState::Claimed}}));
    EXPECT_EQ(P::AchievementStateDictionary().size(), 1u);
}

}  // namespace
