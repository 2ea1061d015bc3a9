/*
 * Draws the day's missions, advances them from game events and pays them out. The set is three
 * parallel lists in the save store, and a slot number means the same mission in each. The kept
 * manager redraws on a later date and then listens for two events, one adding to stored progress
 * and one testing a single value. Both look up open slots of the event's type, which also repairs
 * the stored lists, and then update those slots by number. A mission moves from not completed to
 * completed to claimed.
 */
#include "game/meta/DailyMissionManager.h"

#include "analytics/localytics/Localytics.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/random/Random.h"
#include "engine/time/DateTime.h"
#include "framework/core/EventCenter.h"
#include "framework/core/LsDebug.h"
#include "game/meta/DailyQuestConfig.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LiveEventManager.h"

#include <algorithm>
#include <cstddef>
#include <string>

using Larkspan::EventCenter;

namespace {

DailyMissionManager* s_Instance = nullptr;
engine::ResetOnTestReset s_Reset{"DailyMissionManager", [] { s_Instance = nullptr; }};

// The stored set as three lists of one length. A save whose lists differ in length, or a slot
// whose row a shortened table no longer has, would be read from nothing: such slots are dropped
// and the set stored again.
struct Slots {
    std::vector<int> keys;
    std::vector<MissionState> states;
    std::vector<int> progress;

    // Lists of 4, 4 and 3 entries are cut to 3. Storing the repaired set matters beyond this call:
    // the update methods read the save store directly, so slot numbers found here must fit the
    // lists there.
    static Slots Read() {
        Slots s{PlayerPrefsProperties::DailyMissionKeys(), PlayerPrefsProperties::DailyMissionState(),
                PlayerPrefsProperties::DailyMissionProgress()};
        const std::size_t length = std::min({s.keys.size(), s.states.size(), s.progress.size()});
        // Compared before the resizing below, after which the lengths would be equal and the
        // damage unnoticed.
        bool dropped = length != s.keys.size() || length != s.states.size() || length != s.progress.size();
        s.keys.resize(length);
        s.states.resize(length);
        s.progress.resize(length);
        const DailyQuestConfig& config = DailyQuestConfig::Instance();
        // Runs from the back, so an erase moves only slots that were already checked.
        for (std::size_t i = s.keys.size(); i-- > 0;) {
            if (config.GetDataByKey(s.keys[i])) continue;
            Larkspan::LsDebug::LogWarning(DailyMissionManager::TAG,
                                          "the stored mission " + std::to_string(s.keys[i]) + " has no row; dropped");
            s.keys.erase(s.keys.begin() + static_cast<std::ptrdiff_t>(i));
            s.states.erase(s.states.begin() + static_cast<std::ptrdiff_t>(i));
            s.progress.erase(s.progress.begin() + static_cast<std::ptrdiff_t>(i));
            dropped = true;
        }
        if (dropped) s.Store();
        return s;
    }
    void Store() const {
        PlayerPrefsProperties::SetDailyMissionKeys(keys);
        PlayerPrefsProperties::SetDailyMissionState(states);
        PlayerPrefsProperties::SetDailyMissionProgress(progress);
    }
};

// The types the three difficulty draws may use. The daily challenge and live event types are left
// to the special draw.
bool IsBaseType(DailyMissionType type) {
    return type == DailyMissionType::CompleteLevels || type == DailyMissionType::DestroyStacks ||
           type == DailyMissionType::ComboBoostTimes || type == DailyMissionType::ReviveTimes;
}

void LogCompleted(const DailyMissionData& data) {
    Localytics::Log_AchievementComplete(DailyQuestConfig::TypeName(data.questType), data.requirement, false);
}

}  // namespace

DailyMissionManager* DailyMissionManager::instance() { return s_Instance; }

void DailyMissionManager::onCreate() {
    // A later copy leaves before it registers or sets m_Kept, so its onDestroy does not touch the
    // first manager's registrations.
    if (s_Instance) {
        engine::Object::destroy(&sceneObject());
        return;
    }
    s_Instance = this;
    m_Kept = true;
    engine::Object::dontDestroyOnLoad(&sceneObject());
    const engine::DateTime today = engine::DateTime::now().date();
    // Compares calendar dates of the local clock. The same date, or a clock set back, keeps the
    // current set. The date is saved after the draw, so a draw cut short is repeated at the next
    // start.
    if (today > PlayerPrefsProperties::DailyMissionRefreshTime()) {
        RefreshMissions();
        PlayerPrefsProperties::SetDailyMissionRefreshTime(today);
    }
    EventCenter::RegisterEvent<DailyMissionProgressUpdatedEvent>(this, &DailyMissionManager::ProcessDailyQuestProgress);
    EventCenter::RegisterEvent<DailyMissionRequirementCheckEvent>(this, &DailyMissionManager::CheckDailyQuestRequirement);
}

void DailyMissionManager::onDestroy() {
    if (!m_Kept) return;
    EventCenter::UnregisterAll(this);
    if (s_Instance == this) s_Instance = nullptr;
}

// The three lists must grow together; a push to only one would shift the slots against each other.
void DailyMissionManager::AddMissionToList(const DailyMissionData& data, std::vector<int>& keys,
                                           std::vector<MissionState>& states, std::vector<int>& progress) {
    keys.push_back(data.key);
    states.push_back(MissionState::NotCompleted);
    progress.push_back(0);
}

// Replaces the whole stored set, including completed missions not yet claimed. The set may come
// out shorter than MissionCount when a draw finds no row.
void DailyMissionManager::RefreshMissions() {
    const std::vector<DailyMissionData>& all = DailyQuestConfig::Instance().QuestDataList;
    Slots set;
    std::vector<const DailyMissionData*> candidates;
    for (const DailyMissionData& data : all)
        if (IsBaseType(data.questType)) candidates.push_back(&data);
    for (Difficulty d : {Difficulty::Easy, Difficulty::Medium, Difficulty::Hard}) {
        std::vector<const DailyMissionData*> pool;
        for (const DailyMissionData* data : candidates)
            if (data->difficulty == d) pool.push_back(data);
        // Earlier picks may have taken every type this difficulty offers: the day goes without.
        if (pool.empty()) {
            Larkspan::LsDebug::LogWarning(TAG, "no mission left for difficulty " + std::to_string(static_cast<int>(d)));
            continue;
        }
        const DailyMissionData* picked = pool[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(pool.size())))];
        const DailyMissionType taken = picked->questType;
        // Removes the picked type from every difficulty, not just this one. If Easy takes
        // DestroyStacks, the Medium and Hard pools no longer contain it.
        std::erase_if(candidates, [taken](const DailyMissionData* data) { return data->questType == taken; });
        AddMissionToList(*picked, set.keys, set.states, set.progress);
    }

    std::vector<DailyMissionType> special{DailyMissionType::PlayDailyChallenge};
    // The live event type joins the draw only while an event is current and has tasks left;
    // otherwise the special mission is the daily challenge.
    if (LiveEventManager* events = LiveEventManager::instance(); events && events->CurrentLiveEvent() && !events->allTasksCompleted)
        special.push_back(DailyMissionType::PlayLiveEvent);
    const DailyMissionType s = special[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(special.size())))];
    // Gives each row of the type a random number and takes the lowest, which picks one row at
    // random. Equal numbers keep table order.
    std::vector<std::pair<float, const DailyMissionData*>> rows;
    for (const DailyMissionData& data : all)
        if (data.questType == s) rows.emplace_back(engine::Random::value(), &data);
    if (!rows.empty()) {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        AddMissionToList(*rows.front().second, set.keys, set.states, set.progress);
    }
    // Stored only once the draw is finished, so the save store never holds a half-built set from
    // here.
    set.Store();
}

bool DailyMissionManager::haveUnclaimedQuest() {
    const Slots set = Slots::Read();
    return std::any_of(set.states.begin(), set.states.end(), [](MissionState s) { return s == MissionState::Completed; });
}

// Completed and claimed slots are passed over, so later events neither add to them nor log their
// completion again. The returned numbers are valid until the set is redrawn or repaired.
bool DailyMissionManager::TryFindMatchTypeQuestIndex(DailyMissionType type, std::vector<int>& indexList) {
    indexList.clear();
    const Slots set = Slots::Read();
    const DailyQuestConfig& config = DailyQuestConfig::Instance();
    for (std::size_t i = 0; i < set.keys.size(); ++i) {
        const DailyMissionData* data = config.GetDataByKey(set.keys[i]);
        if (data && data->questType == type && set.states[i] == MissionState::NotCompleted)
            indexList.push_back(static_cast<int>(i));
    }
    return !indexList.empty();
}

void DailyMissionManager::ProcessDailyQuestProgress(DailyMissionProgressUpdatedEvent& e) {
    std::vector<int> slots;
    if (!TryFindMatchTypeQuestIndex(e.type, slots)) return;
    const DailyQuestConfig& config = DailyQuestConfig::Instance();
    for (int i : slots) {
        // Read anew for each slot, because UpdateProgressValue writes the full list back and an
        // older copy would miss the change.
        std::vector<int> progress = PlayerPrefsProperties::DailyMissionProgress();
        const auto at = static_cast<std::size_t>(i);
        UpdateProgressValue(i, GameCurrencyManager::SaturatedAdd(progress[at], e.value));
        const DailyMissionData* data = config.GetDataByKey(PlayerPrefsProperties::DailyMissionKeys()[at]);
        // Tests the stored sum: with a requirement of 3 and progress 2, an event of 1 stores 3 and
        // completes the mission. Going past the requirement completes it too.
        if (data && PlayerPrefsProperties::DailyMissionProgress()[at] >= data->requirement) {
            UpdateQuestState(i, MissionState::Completed);
            LogCompleted(*data);
        }
    }
}

// Tests the event's value alone and leaves the stored progress as it is. With a requirement of 5,
// values of 3 and then 4 complete nothing, while a single 5 does.
void DailyMissionManager::CheckDailyQuestRequirement(DailyMissionRequirementCheckEvent& e) {
    std::vector<int> slots;
    if (!TryFindMatchTypeQuestIndex(e.type, slots)) return;
    const DailyQuestConfig& config = DailyQuestConfig::Instance();
    for (int i : slots) {
        const DailyMissionData* data = config.GetDataByKey(PlayerPrefsProperties::DailyMissionKeys()[static_cast<std::size_t>(i)]);
        if (data && e.value >= data->requirement) {
            UpdateQuestState(i, MissionState::Completed);
            LogCompleted(*data);
        }
    }
}

void DailyMissionManager::ClaimReward() {
    Slots set = Slots::Read();
    std::vector<std::size_t> claimed;
    for (std::size_t i = 0; i < set.states.size(); ++i) {
        if (set.states[i] != MissionState::Completed) continue;
        set.states[i] = MissionState::Claimed;
        claimed.push_back(i);
    }
    // The claimed states are stored before the currency is added, so an interruption in between
    // cannot lead to the same mission being paid twice.
    PlayerPrefsProperties::SetDailyMissionState(set.states);
    int reward = 0;
    const DailyQuestConfig& config = DailyQuestConfig::Instance();
    // Completed missions worth 50 and 100 are paid as one sum of 150 and logged as a count of 2.
    // With none completed, 0 is added and a count of 0 is logged.
    for (std::size_t i : claimed)
        if (const DailyMissionData* data = config.GetDataByKey(set.keys[i])) reward = GameCurrencyManager::SaturatedAdd(reward, data->rewardAmount);
    GameCurrencyManager::AddCurrencyAmount(reward);
    Localytics::Log_OnClaimAchievement(static_cast<int>(claimed.size()), false);
}

// Replaces the value rather than adding to it; the caller passes the new total. An index outside
// the list is logged and nothing is stored.
void DailyMissionManager::UpdateProgressValue(int index, int value) {
    std::vector<int> progress = PlayerPrefsProperties::DailyMissionProgress();
    if (index < 0 || static_cast<std::size_t>(index) >= progress.size()) {
        Larkspan::LsDebug::LogErrorFormat(TAG, "quest index out of bound! index: {0}, quest count:{1}", index,
                                          static_cast<int>(progress.size()));
        return;
    }
    progress[static_cast<std::size_t>(index)] = value;
    PlayerPrefsProperties::SetDailyMissionProgress(progress);
}

// Does not check the mission's present state, so the caller decides whether the step is allowed.
// The event handlers pass only slots that were not completed.
void DailyMissionManager::UpdateQuestState(int index, MissionState state) {
    std::vector<MissionState> states = PlayerPrefsProperties::DailyMissionState();
    if (index < 0 || static_cast<std::size_t>(index) >= states.size()) {
        Larkspan::LsDebug::LogErrorFormat(TAG, "quest index out of bound! index: {0}, quest count:{1}", index,
                                          static_cast<int>(states.size()));
        return;
    }
    states[static_cast<std::size_t>(index)] = state;
    PlayerPrefsProperties::SetDailyMissionState(states);
}
