#pragma once

#include "engine/time/DateTime.h"
#include "framework/core/Singleton.h"
#include "framework/util/SerializableDictionary.h"

#include <map>
#include <string>
#include <vector>

enum class MissionState : int { NotCompleted = 0, Completed = 1, Claimed = 2 };
enum class BoosterType : int { SpeedUp = 0, LongerTurbo = 1, Invicible = 2 };

// The game's save model: one static accessor per saved fact, each bound to its fixed key of the
// save store. Stored data depends on these keys exactly as they are spelled, typos included.
class PlayerPrefsProperties : public Larkspan::Singleton<PlayerPrefsProperties> {
public:
    // Kept in files of their own and written at once (the start-up registers them).
    static const std::vector<std::string>& SINGLE_SAVE_DATA_KEYS();

    static int SessionCount();
    static void SetSessionCount(int value);
    static int MultitaskCount();
    static void SetMultitaskCount(int value);
    static int MultitaskDay();
    static void SetMultitaskDay(int value);
    static bool AskNotificationPermission();
    static void SetAskNotificationPermission(bool value);
    static engine::DateTime FirstLaunchTime();
    static void SetFirstLaunchTime(engine::DateTime value);
    static int GameCount();
    static void SetGameCount(int value);
    // Raises UserHighestLevel to the stored value.
    static int UserCurrLevel();
    static void SetUserCurrLevel(int value);
    static int UserHighestLevel();
    static void SetUserHighestLevel(int value);
    static int LevelCompleteCount();
    static void SetLevelCompleteCount(int value);
    static int LevelCompleteCountDaily();
    static void SetLevelCompleteCountDaily(int value);
    static int RateMeAttempt();
    static void SetRateMeAttempt(int value);
    // Stamps the current UTC time on the first read of a save without it.
    static engine::DateTime DonwloadFlightDateTime();
    static void SetDonwloadFlightDateTime(engine::DateTime value);
    static bool EnableVibration();
    static void SetEnableVibration(bool value);
    static int SpeedUpBoosterNum();
    static void SetSpeedUpBoosterNum(int value);
    static int LoongerTurboNum();
    static void SetLoongerTurboNum(int value);
    static int InvicibleNum();
    static void SetInvicibleNum(int value);
    static int TotalDiamondGain();
    static void SetTotalDiamondGain(int value);
    static engine::DateTime DailyMissionRefreshTime();
    static void SetDailyMissionRefreshTime(engine::DateTime value);
    static std::vector<int> DailyMissionKeys();
    static void SetDailyMissionKeys(const std::vector<int>& value);
    static std::vector<int> DailyMissionProgress();
    static void SetDailyMissionProgress(const std::vector<int>& value);
    static std::vector<MissionState> DailyMissionState();
    static void SetDailyMissionState(const std::vector<MissionState>& value);
    // Second names of the four daily-mission values.
    static engine::DateTime DailyQuestRefreshTime() { return DailyMissionRefreshTime(); }
    static void SetDailyQuestRefreshTime(engine::DateTime value) { SetDailyMissionRefreshTime(value); }
    static std::vector<int> DailyQuestKeys() { return DailyMissionKeys(); }
    static void SetDailyQuestKeys(const std::vector<int>& value) { SetDailyMissionKeys(value); }
    static std::vector<int> DailyQuestProgress() { return DailyMissionProgress(); }
    static void SetDailyQuestProgress(const std::vector<int>& value) { SetDailyMissionProgress(value); }
    static std::vector<MissionState> DailyQuestState() { return DailyMissionState(); }
    static void SetDailyQuestState(const std::vector<MissionState>& value) { SetDailyMissionState(value); }
    static bool IsFirstClickLevelButton();
    static void SetIsFirstClickLevelButton(bool value);
    static int IntervalProgress();
    static void SetIntervalProgress(int value);
    static bool HadLogFirstNRv();
    static void SetHadLogFirstNRv(bool value);
    static bool HadLogGameComplete();
    static void SetHadLogGameComplete(bool value);
    static int AppOpenAdCount();
    static void SetAppOpenAdCount(int value);
    static int AppOpenAdCountToday();
    static void SetAppOpenAdCountToday(int value);
    static engine::DateTime LastAppOpenAdTime();
    static void SetLastAppOpenAdTime(engine::DateTime value);
    static engine::DateTime LastLoginDate();
    static void SetLastLoginDate(engine::DateTime value);
    static int CurrentLevelLockSkinProgress();
    static void SetCurrentLevelLockSkinProgress(int value);
    // Raises HighestWinStreak first.
    static int CurrentWinStreak();
    static void SetCurrentWinStreak(int value);
    // Posts CheckWinStreakQuestEvent after storing.
    static int TodayWinStreak();
    static void SetTodayWinStreak(int value);
    static int HighestWinStreak();
    static void SetHighestWinStreak(int value);
    // Posts CheckComboPassLevelQuestEvent after storing.
    static int TodayStraightPassLevelWithCombo();
    static void SetTodayStraightPassLevelWithCombo(int value);

    // Per task t and event e.
    static int GetLiveEventCollectedCount(int t, int e);
    static void SetLiveEventCollectedCount(int t, int e, int count);
    static bool IsLiveEventTaskDone(int t, int e);
    static void SetLiveEventTaskDone(int t, int e, bool value);
    static bool IsLiveEventTaskRewardClaimed(int t, int e);
    static void SetLiveEventTaskRewardClaimed(int t, int e, bool value);
    static bool IsLiveEventTaskRVWatched(int t, int e);
    static void SetLiveEventTaskRVWatched(int t, int e, bool value);
    static int GetLiveEventTaskGameCount(int t, int e);
    static void SetLiveEventTaskGameCount(int t, int e, int count);
    static int GetLiveEventGameCount(int t, int e);
    static void SetLiveEventGameCount(int t, int e, int count);
    static int GetLiveEventScore(int t, int e);
    static void SetLiveEventScore(int t, int e, int score);
    static int GetLiveEventTaskAccumulateScore(int t, int e);
    static void SetLiveEventTaskAccumulateScore(int t, int e, int score);
    static bool IsLiveEventPreReg(int e);
    static void SetLiveEventPreReg(int e, bool value);
    static int GetLiveEventBestScore(int e);
    static void SetLiveEventBestScore(int e, int score);
    // The earliest next free event game; the event's free-game start when none was stored.
    static bool HasNextLiveEventFreeGameTime(int e);
    static engine::DateTime GetNextLiveEventFreeGameTime(int e, engine::DateTime defaultValue);
    static void SetNextLiveEventFreeGameTime(int e, engine::DateTime value);
    // Everything an earlier event left under index e for tasks 0..taskCount-1, and its free-game
    // time. Event ids are table rows, so a new event in a reused row would inherit that progress
    // (and be paid its skins) otherwise. The reminder asked for the coming event stays.
    static void ClearLiveEventProgress(int e, int taskCount);
    // The prefixes of every per-task live-event value.
    static const std::vector<std::string>& LIVE_EVENT_TASK_KEY_PREFIXES();
    // The stored keys themselves ("LiveEventCollectedCountForTask_2_15").
    static std::string TaskEventKey(const std::string& prefix, int t, int e);

    // Boosters by type; an unknown type value changes nothing and reads 0. No clamping.
    static void ChangeBoosterNum(BoosterType type, int changAmount);
    static int GetBoosterNum(BoosterType type);

    // Level best times, by the level's decimal text.
    static Larkspan::SerializableDictionary<std::string, float> GetLevelBestTimeDictionary();
    static float GetLevelBestTimeRecord(int level);
    // Stores the time only when it beats the record; a record of 0 counts as none.
    static void SetLevelBestTime(int level, float time);

    // Mission states, cached on first use.
    static const std::map<int, MissionState>& AchievementStateDictionary();
    static std::map<int, MissionState> GetAchievementStateDictionary();
    static void SetAchievementState(int key, MissionState state);
    static void RemoveAchievementState(int key);
    static void SaveAchievementData();

    static void ResetWinStreak();
    static void IncreaseWinStreak();

    static constexpr const char* LEVEL_BEST_TIME_KEY = "levelBestTimeSerDictionary";
    // The mission-state map has always been kept under this key.
    static constexpr const char* ACHIEVEMENT_STATE_KEY = "levelBestTimeDictionary";
};
