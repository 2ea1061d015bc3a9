#pragma once

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"

#include <vector>

struct DailyMissionData;

// The day's missions: three base missions, one per difficulty and each of its own type, and one
// special mission. The set, its states and its progress live in the save store; the kept manager
// draws a new set on a later calendar date, counts the game's progress events and pays the
// rewards. It survives scene loads; later copies destroy themselves.
class DailyMissionManager : public engine::Component {
public:
    static constexpr const char* TAG = "DailyMissionManager";
    static constexpr int MissionCount = 4;

    static DailyMissionManager* instance();

    // Draws and stores a new set (the refresh date is the caller's).
    static void RefreshMissions();
    // A stored mission is completed but not claimed.
    static bool haveUnclaimedQuest();
    // Pays every completed mission at once.
    static void ClaimReward();
    static void AddMissionToList(const DailyMissionData& data, std::vector<int>& keys, std::vector<MissionState>& states,
                                 std::vector<int>& progress);
    // The not-completed slots of the type, in slot order.
    static bool TryFindMatchTypeQuestIndex(DailyMissionType type, std::vector<int>& indexList);
    static void UpdateProgressValue(int index, int value);
    static void UpdateQuestState(int index, MissionState state);

    void ProcessDailyQuestProgress(DailyMissionProgressUpdatedEvent& e);
    void CheckDailyQuestRequirement(DailyMissionRequirementCheckEvent& e);

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    bool m_Kept = false;
};
