#pragma once

#include "engine/core/Math.h"
#include "engine/time/DateTime.h"
#include "engine/value/EnumNames.h"

#include <string>
#include <vector>

// How the levels of an event are played.
enum class LiveEvent_GameType : int { DEFAULT = 0, COLLECTKEYS = 1, TRIPLECOLORCOLLECTKEYS = 2 };
// How a task is measured; DEFAULT never completes.
enum class LiveEvent_RequirementType : int { DEFAULT = 0, GAMES = 1, SCORE = 2, COLLECTKEYS = 3 };
// The screens of an event; their names form the event's asset keys.
enum class LiveEventAssetType : int { POP_UP = 0, PANEL = 1, BANNER = 2, GAME_OVER = 3, CLAIM_REWARD = 4 };

LS_ENUM_NAMES(LiveEvent_GameType, {LiveEvent_GameType::DEFAULT, "DEFAULT"},
              {LiveEvent_GameType::COLLECTKEYS, "COLLECTKEYS"},
              {LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS, "TRIPLECOLORCOLLECTKEYS"})
LS_ENUM_NAMES(LiveEvent_RequirementType, {LiveEvent_RequirementType::DEFAULT, "DEFAULT"},
              {LiveEvent_RequirementType::GAMES, "GAMES"}, {LiveEvent_RequirementType::SCORE, "SCORE"},
              {LiveEvent_RequirementType::COLLECTKEYS, "COLLECTKEYS"})
LS_ENUM_NAMES(LiveEventAssetType, {LiveEventAssetType::POP_UP, "POP_UP"}, {LiveEventAssetType::PANEL, "PANEL"},
              {LiveEventAssetType::BANNER, "BANNER"}, {LiveEventAssetType::GAME_OVER, "GAME_OVER"},
              {LiveEventAssetType::CLAIM_REWARD, "CLAIM_REWARD"})

// One scheduled event, one row of the live-event table. Dates are UTC; the end is inclusive.
struct LiveEvent {
    // The row's index: the identity of the event in every saved live-event value.
    int eventId = 0;
    // Unique; also the key of its asset bundle and the prefix of its asset keys.
    std::string eventName;
    bool enable = false;
    // Its screens live in a bundle that is downloaded before anything of it shows.
    bool IsRemote = false;
    engine::DateTime startDate;
    engine::DateTime endDate;
    // One list per task; the first number is the task's target.
    std::vector<std::vector<int>> requirement;
    // The skin each task earns, by task index (never shorter than the task list).
    std::vector<int> reward;
    engine::DateTime dailyFreeGameStartDate;
    LiveEvent_GameType gameType = LiveEvent_GameType::DEFAULT;
    // By task index (never longer than the task list).
    std::vector<LiveEvent_RequirementType> requirementTypes;
    // Ring colours of key levels, by task index; may be shorter than the task list.
    std::vector<engine::Color> LevelColors;

    int TaskCount() const { return static_cast<int>(requirement.size()); }
};
