/*
 * Turns the remote mission table into a list that other code searches by key. Initialize fills the
 * list once and registers Parse for later flight updates, so the whole list is thrown away and
 * rebuilt each time. A pointer from GetDataByKey points into that list and must not be kept across
 * a Parse.
 */
#include "game/meta/DailyQuestConfig.h"

#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTableData.h"

std::string DailyQuestConfig::TypeName(DailyMissionType type) {
    switch (type) {
        case DailyMissionType::CompleteLevels: return "CompleteLevels";
        case DailyMissionType::DestroyStacks: return "DestroyStacks";
        case DailyMissionType::ComboBoostTimes: return "ComboBoostTimes";
        case DailyMissionType::ReviveTimes: return "ReviveTimes";
        case DailyMissionType::PlayLiveEvent: return "PlayLiveEvent";
        case DailyMissionType::PlayDailyChallenge: return "PlayDailyChallenge";
    }
    return std::to_string(static_cast<int>(type));
}

void DailyQuestConfig::Initialize() {
    Parse();
    Larkspan::EventCenter::RegisterEvent<Larkspan::OnFlightUpdateEvent>(this, &DailyQuestConfig::Parse);
}

void DailyQuestConfig::Parse() {
    flightConfigTable = Larkspan::GlobalContext::Flight().GetFlightTableData(TABLE);
    // Cleared before the null check, so a missing table leaves an empty catalogue, and lookups
    // give null instead of rows from the previous table.
    QuestDataList.clear();
    if (!flightConfigTable) return;
    const int count = flightConfigTable->Count();
    for (int i = 0; i < count; ++i) {
        const Larkspan::FlightRowData* row = nullptr;
        if (!flightConfigTable->TryGetRowData(std::to_string(i), row)) {
            // Rows past a gap in the keys are not reached: the table is read by its count.
            Larkspan::LsDebug::LogError("DailyQuestConfig", "no row keyed " + std::to_string(i));
            continue;
        }
        DailyMissionData data;
        data.key = i;
        // The number is cast without a range check. If 99 matches no case of TypeName, the row is
        // still kept and its text key becomes "MISSION_99".
        data.questType = static_cast<DailyMissionType>(row->GetValue<int>("quest_type", 0));
        data.requirement = row->GetValue<int>("quest_requirement", 0);
        data.rewardAmount = row->GetValue<int>("reward_amount", 100);
        // A reward pays gems: a negative one from the remote table would take them on the claim.
        if (data.rewardAmount < 0) {
            Larkspan::LsDebug::LogError("DailyQuestConfig", "row " + std::to_string(i) + " has a negative reward_amount: 100 is taken");
            data.rewardAmount = 100;
        }
        data.difficulty = static_cast<Difficulty>(row->GetValue<int>("difficulty", 0));
        data.localizationName = "MISSION_" + TypeName(data.questType);
        QuestDataList.push_back(std::move(data));
    }
}

const DailyMissionData* DailyQuestConfig::GetDataByKey(int key) const {
    // Keys are compared one by one because a key is not a list position: once row 2 is skipped,
    // key 3 sits at index 2.
    for (const DailyMissionData& data : QuestDataList)
        if (data.key == key) return &data;
    return nullptr;
}
