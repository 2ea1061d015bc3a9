#pragma once

#include "framework/core/Singleton.h"
#include "game/core/GameEvents.h"

#include <memory>
#include <string>
#include <vector>

namespace Larkspan {
class FlightTableData;
}

enum class Difficulty : int { Easy = 0, Medium = 1, Hard = 2 };

// One possible daily mission, a row of "DailyQuestConfig".
struct DailyMissionData {
    int key = 0;
    // "MISSION_" and the type's name.
    std::string localizationName;
    DailyMissionType questType = DailyMissionType::CompleteLevels;
    int requirement = 0;
    int rewardAmount = 100;
    Difficulty difficulty = Difficulty::Easy;
};

// The catalogue of daily missions: the flight table "DailyQuestConfig", rows keyed 0 to n - 1,
// read again at every flight update.
class DailyQuestConfig : public Larkspan::Singleton<DailyQuestConfig> {
public:
    static constexpr const char* TABLE = "DailyQuestConfig";

    void Initialize() override;
    void Parse();
    // The type's name; a number outside the enumeration as its digits.
    static std::string TypeName(DailyMissionType type);
    // The row of a key, or null.
    const DailyMissionData* GetDataByKey(int key) const;

    std::shared_ptr<Larkspan::FlightTableData> flightConfigTable;
    std::vector<DailyMissionData> QuestDataList;
};
