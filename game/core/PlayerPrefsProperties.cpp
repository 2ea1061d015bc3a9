/*
 * Gives typed access to the player's saved values: a getter names a key and what a missing value
 * reads as, and its setter writes the same key through the one SaveDataHelper. Values are read
 * from the store at each call, except the achievement states, which sit in a map loaded on first
 * use and written back whole after a change. Some setters do more than write: the current level
 * and the current win streak raise their highest values, and today's two streak counts post an
 * event. Live event values use keys built from the task and event numbers.
 */
#include "game/core/PlayerPrefsProperties.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"

#include <cmath>
#include <exception>
#include <optional>

using Larkspan::SaveDataHelper;

namespace {

// Looks the singleton up at each use, so no reference to it is held in this code between calls.
SaveDataHelper& Store() { return SaveDataHelper::Instance(); }

int GetInt(const char* key, int defaultValue) { return Store().GetInt(key, defaultValue); }
void SetInt(const char* key, int value) { Store().SetInt(key, value); }
bool GetBool(const char* key, bool defaultValue) { return Store().GetBool(key, defaultValue); }
void SetBool(const char* key, bool value) { Store().SetBool(key, value); }
engine::DateTime GetDate(const char* key, engine::DateTime defaultValue) { return Store().GetDateTime(key, defaultValue); }
void SetDate(const char* key, engine::DateTime value) { Store().SetDateTime(key, value); }

// An empty optional means the states have not been loaded yet, which is different from a loaded
// map with no entries. Callers get the optional itself by reference, so they can fill it and
// change the map in place.
std::optional<std::map<int, MissionState>>& AchievementCache() {
    static std::optional<std::map<int, MissionState>> cache;
    // Empties the cache on a test reset; otherwise one test's states would still be served to the
    // next, whatever its store holds.
    static engine::ResetOnTestReset reset{"PlayerPrefsProperties achievement cache", [] { cache.reset(); }};
    return cache;
}

// Numbers enter the save keys in this plain form, without padding or grouping: 7 becomes "7".
// Another format would make the existing entries unreachable.
std::string Decimal(int value) { return std::to_string(value); }

}  // namespace

// The three dailyQuest names repeat the literals used by the daily mission accessors below, so a
// key renamed there has to be renamed here too.
const std::vector<std::string>& PlayerPrefsProperties::SINGLE_SAVE_DATA_KEYS() {
    static const std::vector<std::string> keys = {"levelBestTimeSerDictionary", "levelBestTimeDictionary",
                                                  "dailyQuestKeys", "dailyQuestProgress", "dailyQuestState"};
    return keys;
}

int PlayerPrefsProperties::SessionCount() { return GetInt("Session_Count", 0); }
void PlayerPrefsProperties::SetSessionCount(int value) {
    // The launch counts sessions through here; a failing store must not stop the launch.
    try {
        SetInt("Session_Count", value);
    } catch (const std::exception& e) {
        // The method returns nothing, so a caller learns of the failure only from this log.
        // Exceptions not derived from std::exception still pass through.
        Larkspan::LsDebug::LogError(e);
    }
}
int PlayerPrefsProperties::MultitaskCount() { return GetInt("MultitaskCount", 0); }
void PlayerPrefsProperties::SetMultitaskCount(int value) { SetInt("MultitaskCount", value); }
int PlayerPrefsProperties::MultitaskDay() { return GetInt("MultitaskDay", 0); }
void PlayerPrefsProperties::SetMultitaskDay(int value) { SetInt("MultitaskDay", value); }
bool PlayerPrefsProperties::AskNotificationPermission() { return GetBool("AskNotificationPermission", false); }
void PlayerPrefsProperties::SetAskNotificationPermission(bool value) { SetBool("AskNotificationPermission", value); }
// Until a time has been set, this returns the current moment of each call and stores nothing, so
// two early reads can differ. DonwloadFlightDateTime below instead fixes its first answer in the
// store.
engine::DateTime PlayerPrefsProperties::FirstLaunchTime() { return GetDate("First_Launch_Time", engine::DateTime::now()); }
void PlayerPrefsProperties::SetFirstLaunchTime(engine::DateTime value) { SetDate("First_Launch_Time", value); }
int PlayerPrefsProperties::GameCount() { return GetInt("Game_Count", 0); }
void PlayerPrefsProperties::SetGameCount(int value) { SetInt("Game_Count", value); }

// A new player starts at level 1, not 0, and the highest level below has the same default.
int PlayerPrefsProperties::UserCurrLevel() { return GetInt("User_Level", 1); }
// The highest level only follows upwards from here. With a highest level of 7, setting 9 raises it
// to 9, and setting 3 afterwards leaves it at 9.
void PlayerPrefsProperties::SetUserCurrLevel(int value) {
    SetInt("User_Level", value);
    // Reads the level back, so the comparison uses what the store now returns and not the
    // argument.
    int stored = UserCurrLevel();
    if (UserHighestLevel() < stored) SetUserHighestLevel(stored);
}
int PlayerPrefsProperties::UserHighestLevel() { return GetInt("userHighestLevel", 1); }
// Writes the value as given, even a lower one; the rule that it only rises is kept by
// SetUserCurrLevel, not here.
void PlayerPrefsProperties::SetUserHighestLevel(int value) { SetInt("userHighestLevel", value); }
// The key is spelled unlike the method. It names data in existing saves, so a change of spelling
// would make their counts read as 0; the same holds for "Invicible" below.
int PlayerPrefsProperties::LevelCompleteCount() { return GetInt("LeveCompleteCount", 0); }
void PlayerPrefsProperties::SetLevelCompleteCount(int value) { SetInt("LeveCompleteCount", value); }
int PlayerPrefsProperties::LevelCompleteCountDaily() { return GetInt("LevelCompleteCountDaily", 0); }
void PlayerPrefsProperties::SetLevelCompleteCountDaily(int value) { SetInt("LevelCompleteCountDaily", value); }
int PlayerPrefsProperties::RateMeAttempt() { return GetInt("Rate_Me_Attempt", 0); }
void PlayerPrefsProperties::SetRateMeAttempt(int value) { SetInt("Rate_Me_Attempt", value); }

engine::DateTime PlayerPrefsProperties::DonwloadFlightDateTime() {
    // The first read stores the current UTC time, so later reads return that same moment and the
    // time elapsed since then can grow. This getter can therefore write to the store.
    if (!Store().HasKey("DownloadFlightDateTime")) SetDate("DownloadFlightDateTime", engine::DateTime::utcNow());
    return GetDate("DownloadFlightDateTime", engine::DateTime::utcNow());
}
void PlayerPrefsProperties::SetDonwloadFlightDateTime(engine::DateTime value) { SetDate("DownloadFlightDateTime", value); }

// Vibration is on until the player's choice has been stored, unlike most flags here, which start
// as false.
bool PlayerPrefsProperties::EnableVibration() { return GetBool("Vibration_On", true); }
void PlayerPrefsProperties::SetEnableVibration(bool value) { SetBool("Vibration_On", value); }
int PlayerPrefsProperties::SpeedUpBoosterNum() { return GetInt("SpeedUp", 0); }
void PlayerPrefsProperties::SetSpeedUpBoosterNum(int value) { SetInt("SpeedUp", value); }
int PlayerPrefsProperties::LoongerTurboNum() { return GetInt("LongerTurbo", 0); }
void PlayerPrefsProperties::SetLoongerTurboNum(int value) { SetInt("LongerTurbo", value); }
int PlayerPrefsProperties::InvicibleNum() { return GetInt("Invicible", 0); }
void PlayerPrefsProperties::SetInvicibleNum(int value) { SetInt("Invicible", value); }
int PlayerPrefsProperties::TotalDiamondGain() { return GetInt("TotalDiamondGain", 0); }
void PlayerPrefsProperties::SetTotalDiamondGain(int value) { SetInt("TotalDiamondGain", value); }

// A missing entry gives a default-constructed DateTime and not the current moment, so a caller can
// tell that no refresh has been recorded. LastLoginDate does the same.
engine::DateTime PlayerPrefsProperties::DailyMissionRefreshTime() { return GetDate("dailyQuestRefreshTime", engine::DateTime()); }
void PlayerPrefsProperties::SetDailyMissionRefreshTime(engine::DateTime value) { SetDate("dailyQuestRefreshTime", value); }
std::vector<int> PlayerPrefsProperties::DailyMissionKeys() { return Store().GetList<int>("dailyQuestKeys", {}); }
void PlayerPrefsProperties::SetDailyMissionKeys(const std::vector<int>& value) { Store().SetList("dailyQuestKeys", value); }
std::vector<int> PlayerPrefsProperties::DailyMissionProgress() { return Store().GetList<int>("dailyQuestProgress", {}); }
void PlayerPrefsProperties::SetDailyMissionProgress(const std::vector<int>& value) {
    Store().SetList("dailyQuestProgress", value);
}
std::vector<MissionState> PlayerPrefsProperties::DailyMissionState() {
    std::vector<MissionState> states;
    // States are saved as the numbers of MissionState, in list order. Those numbers are part of
    // the save format: renumbering the enumerators would change the meaning of existing saves. The
    // cast does not check the range.
    for (int value : Store().GetList<int>("dailyQuestState", {})) states.push_back(static_cast<MissionState>(value));
    return states;
}
void PlayerPrefsProperties::SetDailyMissionState(const std::vector<MissionState>& value) {
    std::vector<int> numbers;
    for (MissionState state : value) numbers.push_back(static_cast<int>(state));
    Store().SetList("dailyQuestState", numbers);
}

// Starts as true and has to be set to false after the first click; nothing in the getter changes
// it.
bool PlayerPrefsProperties::IsFirstClickLevelButton() { return GetBool("IsFirstClickLevelButton", true); }
void PlayerPrefsProperties::SetIsFirstClickLevelButton(bool value) { SetBool("IsFirstClickLevelButton", value); }
int PlayerPrefsProperties::IntervalProgress() { return GetInt("IntervalProgress", 0); }
void PlayerPrefsProperties::SetIntervalProgress(int value) { SetInt("IntervalProgress", value); }
bool PlayerPrefsProperties::HadLogFirstNRv() { return GetBool("HadLogFirstNRv", false); }
void PlayerPrefsProperties::SetHadLogFirstNRv(bool value) { SetBool("HadLogFirstNRv", value); }
bool PlayerPrefsProperties::HadLogGameComplete() { return GetBool("HadLogGameComplete", false); }
void PlayerPrefsProperties::SetHadLogGameComplete(bool value) { SetBool("HadLogGameComplete", value); }
int PlayerPrefsProperties::AppOpenAdCount() { return GetInt("AppOpenAdCount", 0); }
void PlayerPrefsProperties::SetAppOpenAdCount(int value) { SetInt("AppOpenAdCount", value); }
int PlayerPrefsProperties::AppOpenAdCountToday() { return GetInt("AppOpenAdCountToday", 0); }
void PlayerPrefsProperties::SetAppOpenAdCountToday(int value) { SetInt("AppOpenAdCountToday", value); }
engine::DateTime PlayerPrefsProperties::LastAppOpenAdTime() { return GetDate("LastAppOpenAdTime", engine::DateTime::now()); }
void PlayerPrefsProperties::SetLastAppOpenAdTime(engine::DateTime value) { SetDate("LastAppOpenAdTime", value); }
engine::DateTime PlayerPrefsProperties::LastLoginDate() { return GetDate("LastLoginDate", engine::DateTime()); }
void PlayerPrefsProperties::SetLastLoginDate(engine::DateTime value) { SetDate("LastLoginDate", value); }
int PlayerPrefsProperties::CurrentLevelLockSkinProgress() { return GetInt("CurrentLevelLockSkinProgress", 0); }
void PlayerPrefsProperties::SetCurrentLevelLockSkinProgress(int value) { SetInt("CurrentLevelLockSkinProgress", value); }

int PlayerPrefsProperties::CurrentWinStreak() { return GetInt("CurrentWinStreak", 0); }
void PlayerPrefsProperties::SetCurrentWinStreak(int value) {
    // Compares with the highest streak before the write and raises it if needed. With a highest of
    // 5, a streak of 6 stores 6 in both places, while a reset to 0 leaves the highest at 5.
    if (HighestWinStreak() < value) SetHighestWinStreak(value);
    SetInt("CurrentWinStreak", value);
}
int PlayerPrefsProperties::TodayWinStreak() { return GetInt("TodayWinStreak", 0); }
void PlayerPrefsProperties::SetTodayWinStreak(int value) {
    SetInt("TodayWinStreak", value);
    // Posted after the write, so a listener that reads TodayWinStreak gets the new value. It goes
    // out on every call, also when the count is unchanged or reset to 0.
    Larkspan::EventCenter::PostEvent<CheckWinStreakQuestEvent>();
}
int PlayerPrefsProperties::HighestWinStreak() { return GetInt("HighestWinStreak", 0); }
void PlayerPrefsProperties::SetHighestWinStreak(int value) { SetInt("HighestWinStreak", value); }
int PlayerPrefsProperties::TodayStraightPassLevelWithCombo() { return GetInt("TodayStraightPassLevelWithCombo", 0); }
void PlayerPrefsProperties::SetTodayStraightPassLevelWithCombo(int value) {
    SetInt("TodayStraightPassLevelWithCombo", value);
    // As with today's win streak, the count is stored before the event tells listeners to look at
    // it.
    Larkspan::EventCenter::PostEvent<CheckComboPassLevelQuestEvent>();
}

// ---- per task and event ----

std::string PlayerPrefsProperties::TaskEventKey(const std::string& prefix, int t, int e) {
    // The task comes before the event: prefix "LiveEventScore", task 2 and event 7 give
    // "LiveEventScore_2_7". The separator between the numbers keeps pairs apart, since 1 and 12
    // give "_1_12" but 11 and 2 give "_11_2".
    return prefix + "_" + Decimal(t) + "_" + Decimal(e);
}

// This and the accessors down to the accumulated score share the key form above. A pair never
// written reads as 0 or false. A new prefix must also join LIVE_EVENT_TASK_KEY_PREFIXES, or
// ClearLiveEventProgress will leave its entries behind.
int PlayerPrefsProperties::GetLiveEventCollectedCount(int t, int e) {
    return Store().GetInt(TaskEventKey("LiveEventCollectedCountForTask", t, e), 0);
}
void PlayerPrefsProperties::SetLiveEventCollectedCount(int t, int e, int count) {
    Store().SetInt(TaskEventKey("LiveEventCollectedCountForTask", t, e), count);
}
bool PlayerPrefsProperties::IsLiveEventTaskDone(int t, int e) {
    return Store().GetBool(TaskEventKey("LiveEventTaskDone", t, e), false);
}
void PlayerPrefsProperties::SetLiveEventTaskDone(int t, int e, bool value) {
    Store().SetBool(TaskEventKey("LiveEventTaskDone", t, e), value);
}
bool PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(int t, int e) {
    return Store().GetBool(TaskEventKey("LiveEventTaskRewardClaimed", t, e), false);
}
void PlayerPrefsProperties::SetLiveEventTaskRewardClaimed(int t, int e, bool value) {
    Store().SetBool(TaskEventKey("LiveEventTaskRewardClaimed", t, e), value);
}
bool PlayerPrefsProperties::IsLiveEventTaskRVWatched(int t, int e) {
    return Store().GetBool(TaskEventKey("LiveEventTaskRVWatched", t, e), false);
}
void PlayerPrefsProperties::SetLiveEventTaskRVWatched(int t, int e, bool value) {
    Store().SetBool(TaskEventKey("LiveEventTaskRVWatched", t, e), value);
}
int PlayerPrefsProperties::GetLiveEventTaskGameCount(int t, int e) {
    return Store().GetInt(TaskEventKey("LiveEventTaskGameCount", t, e), 0);
}
void PlayerPrefsProperties::SetLiveEventTaskGameCount(int t, int e, int count) {
    Store().SetInt(TaskEventKey("LiveEventTaskGameCount", t, e), count);
}
int PlayerPrefsProperties::GetLiveEventGameCount(int t, int e) {
    return Store().GetInt(TaskEventKey("LiveEventGameCount", t, e), 0);
}
void PlayerPrefsProperties::SetLiveEventGameCount(int t, int e, int count) {
    Store().SetInt(TaskEventKey("LiveEventGameCount", t, e), count);
}
int PlayerPrefsProperties::GetLiveEventScore(int t, int e) {
    return Store().GetInt(TaskEventKey("LiveEventScore", t, e), 0);
}
void PlayerPrefsProperties::SetLiveEventScore(int t, int e, int score) {
    Store().SetInt(TaskEventKey("LiveEventScore", t, e), score);
}
int PlayerPrefsProperties::GetLiveEventTaskAccumulateScore(int t, int e) {
    return Store().GetInt(TaskEventKey("LiveEventTaskAccumulateScore", t, e), 0);
}
void PlayerPrefsProperties::SetLiveEventTaskAccumulateScore(int t, int e, int score) {
    Store().SetInt(TaskEventKey("LiveEventTaskAccumulateScore", t, e), score);
}
// Kept per event, without a task number, so it is not reached by the per-task clearing below.
bool PlayerPrefsProperties::IsLiveEventPreReg(int e) { return Store().GetBool("LiveEventPreReg_" + Decimal(e), false); }
void PlayerPrefsProperties::SetLiveEventPreReg(int e, bool value) { Store().SetBool("LiveEventPreReg_" + Decimal(e), value); }
// This key has no underscore before the number: event 7 gives "LiveEventBestScore7". Building it
// like its neighbours would lose the saved scores.
int PlayerPrefsProperties::GetLiveEventBestScore(int e) { return Store().GetInt("LiveEventBestScore" + Decimal(e), 0); }
void PlayerPrefsProperties::SetLiveEventBestScore(int e, int score) {
    Store().SetInt("LiveEventBestScore" + Decimal(e), score);
}

// Tells a stored time from a missing one, which the getter below cannot do, as it returns the
// caller's default for a missing entry without storing it.
bool PlayerPrefsProperties::HasNextLiveEventFreeGameTime(int e) {
    return Store().HasKey("NextLiveEventFreeGameTime_" + Decimal(e));
}
engine::DateTime PlayerPrefsProperties::GetNextLiveEventFreeGameTime(int e, engine::DateTime defaultValue) {
    return Store().GetDateTime("NextLiveEventFreeGameTime_" + Decimal(e), defaultValue);
}
void PlayerPrefsProperties::SetNextLiveEventFreeGameTime(int e, engine::DateTime value) {
    Store().SetDateTime("NextLiveEventFreeGameTime_" + Decimal(e), value);
}

// These must match the literals in the accessors above character for character, since the clearing
// builds its keys from this list.
const std::vector<std::string>& PlayerPrefsProperties::LIVE_EVENT_TASK_KEY_PREFIXES() {
    static const std::vector<std::string> prefixes = {
        "LiveEventCollectedCountForTask", "LiveEventTaskDone", "LiveEventTaskRewardClaimed",
        "LiveEventTaskRVWatched",         "LiveEventTaskGameCount", "LiveEventGameCount",
        "LiveEventScore",                 "LiveEventTaskAccumulateScore"};
    return prefixes;
}

// Removes the event's next free game time and its per-task entries, after which their getters
// return defaults. The pre-registration flag and the best score stay. The event number itself is
// not stored anywhere here, so the caller supplies both numbers.
void PlayerPrefsProperties::ClearLiveEventProgress(int e, int taskCount) {
    Store().DeleteKey("NextLiveEventFreeGameTime_" + Decimal(e));
    // Tasks count from 0, so taskCount must cover the highest task ever written for the event. A
    // count of 3 deletes eight keys for each of tasks 0, 1 and 2, which is 24; a count of 0
    // deletes none.
    for (int t = 0; t < taskCount; ++t)
        for (const std::string& prefix : LIVE_EVENT_TASK_KEY_PREFIXES()) Store().DeleteKey(TaskEventKey(prefix, t, e));
}

// ---- boosters ----

void PlayerPrefsProperties::ChangeBoosterNum(BoosterType type, int changAmount) {
    // Each case reads the stored count, adds the amount, which may be negative, and writes the sum
    // back. SaturatedAdd stands in for a plain +, whose overflow on int is undefined. A type
    // outside these cases changes nothing.
    switch (type) {
        case BoosterType::SpeedUp: SetSpeedUpBoosterNum(GameCurrencyManager::SaturatedAdd(SpeedUpBoosterNum(), changAmount)); break;
        case BoosterType::LongerTurbo: SetLoongerTurboNum(GameCurrencyManager::SaturatedAdd(LoongerTurboNum(), changAmount)); break;
        case BoosterType::Invicible: SetInvicibleNum(GameCurrencyManager::SaturatedAdd(InvicibleNum(), changAmount)); break;
    }
}

int PlayerPrefsProperties::GetBoosterNum(BoosterType type) {
    switch (type) {
        case BoosterType::SpeedUp: return SpeedUpBoosterNum();
        case BoosterType::LongerTurbo: return LoongerTurboNum();
        case BoosterType::Invicible: return InvicibleNum();
    }
    // Reached only by a value that is none of the cases above, such as a number cast to
    // BoosterType.
    return 0;
}

// ---- level best times ----

Larkspan::SerializableDictionary<std::string, float> PlayerPrefsProperties::GetLevelBestTimeDictionary() {
    // Returns a separate dictionary: changing it does not touch the save until it is handed back
    // to the store, as SetLevelBestTime does.
    return Store().GetSerializableDictionary<std::string, float>(LEVEL_BEST_TIME_KEY, {});
}

float PlayerPrefsProperties::GetLevelBestTimeRecord(int level) {
    auto dictionary = GetLevelBestTimeDictionary();
    auto it = dictionary.find(Decimal(level));
    // Zero stands for "no record" throughout, so callers must test for it before showing or
    // comparing a time.
    if (it == dictionary.end()) return 0.0f;
    // A time that is no finite positive number is a damaged save: it reads as no record, so the
    // next win replaces it instead of every win counting as the first.
    if (!std::isfinite(it->second) || it->second < 0) {
        Larkspan::LsDebug::LogWarning("PlayerPrefsProperties", "the best time of level " + Decimal(level) + " is " +
                                                                   engine::formatGeneral(it->second) + "; no record is taken");
        return 0.0f;
    }
    return it->second;
}

void PlayerPrefsProperties::SetLevelBestTime(int level, float time) {
    float record = GetLevelBestTimeRecord(level);
    // A record of 42.5 is replaced by 40, while 42.5 or 45 returns here without a write. A record
    // of 0 means none yet, so the first time is taken whatever its length.
    if (!(time < record || record == 0.0f)) return;
    // All levels share one stored entry, so the whole dictionary is read, changed and written
    // back; writing only this level would drop the others.
    auto dictionary = GetLevelBestTimeDictionary();
    dictionary[Decimal(level)] = time;
    Store().SetSerializableDictionary(LEVEL_BEST_TIME_KEY, dictionary);
}

// ---- mission states ----

const std::map<int, MissionState>& PlayerPrefsProperties::AchievementStateDictionary() {
    auto& cache = AchievementCache();
    // Loads from the store only while the cache is empty. Later calls return the same map, so a
    // caller holding the reference sees changes made by SetAchievementState and
    // RemoveAchievementState.
    if (!cache) cache = GetAchievementStateDictionary();
    return *cache;
}

// Reads the store directly, past the cache, and returns a new map. Changes to that map affect
// neither the cache nor the save.
std::map<int, MissionState> PlayerPrefsProperties::GetAchievementStateDictionary() {
    std::map<int, MissionState> states;
    for (const auto& [key, value] : Store().GetSerializableDictionary<int, int>(ACHIEVEMENT_STATE_KEY, {}))
        states[key] = static_cast<MissionState>(value);
    return states;
}

void PlayerPrefsProperties::SetAchievementState(int key, MissionState state) {
    // Called for its effect of filling the cache. Without it the next line could dereference an
    // empty optional, and the save that follows needs the earlier states so as not to drop them.
    AchievementStateDictionary();
    (*AchievementCache())[key] = state;
    SaveAchievementData();
}

void PlayerPrefsProperties::RemoveAchievementState(int key) {
    AchievementStateDictionary();
    // Erasing a key that is not there does nothing, yet the map is still saved. The load above is
    // needed here for the same reason as in SetAchievementState.
    AchievementCache()->erase(key);
    SaveAchievementData();
}

void PlayerPrefsProperties::SaveAchievementData() {
    Larkspan::SerializableDictionary<int, int> numbers;
    // Writes every state from the cache as its number, replacing the stored dictionary. If nothing
    // has been loaded yet, this call loads first, so a save with no prior change writes back what
    // was stored.
    for (const auto& [key, state] : AchievementStateDictionary()) numbers[key] = static_cast<int>(state);
    Store().SetSerializableDictionary(ACHIEVEMENT_STATE_KEY, numbers);
}

// ---- win streaks ----

void PlayerPrefsProperties::ResetWinStreak() {
    // The highest streak survives the reset, and the second call posts the win streak event.
    SetCurrentWinStreak(0);
    SetTodayWinStreak(0);
}

void PlayerPrefsProperties::IncreaseWinStreak() {
    // The current streak goes first and may raise the highest one; today's count follows and posts
    // the event, so listeners find both already updated. From a current streak of 4 and 2 today,
    // the counts become 5 and 3.
    SetCurrentWinStreak(GameCurrencyManager::SaturatedAdd(CurrentWinStreak(), 1));
    SetTodayWinStreak(GameCurrencyManager::SaturatedAdd(TodayWinStreak(), 1));
}
