#include "game/meta/DailyMissionManager.h"

#include "game/core/PlayerPrefsProperties.h"

#include <algorithm>

bool DailyMissionManager::haveUnclaimedQuest() {
    const std::vector<MissionState> states = PlayerPrefsProperties::DailyMissionState();
    return std::any_of(states.begin(), states.end(), [](MissionState s) { return s == MissionState::Completed; });
}
