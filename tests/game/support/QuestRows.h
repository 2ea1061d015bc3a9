/*
 * Formats a daily quest as a flight row, so that tests can put quests into the flight that
 * DailyQuestConfig's table names.
 */
#pragma once

#include "game/meta/DailyQuestConfig.h"
#include "tests/game/support/GameTestApp.h"

#include <string>

namespace game_testing {

// One "DailyQuestConfig" row.
inline FlightRow Quest(int key, DailyMissionType type, int requirement, int reward, Difficulty difficulty) {
    // Both enums go in as integers: key 4, type 1, requirement 20, reward 50 and difficulty 2 give
    // "pk_id=4;quest_type=1;quest_requirement=20;reward_amount=50;difficulty=2;".
    return {DailyQuestConfig::TABLE, "pk_id=" + std::to_string(key) + ";quest_type=" + std::to_string(static_cast<int>(type)) +
                                         ";quest_requirement=" + std::to_string(requirement) +
                                         ";reward_amount=" + std::to_string(reward) +
                                         ";difficulty=" + std::to_string(static_cast<int>(difficulty)) + ";"};
}

}  // namespace game_testing
