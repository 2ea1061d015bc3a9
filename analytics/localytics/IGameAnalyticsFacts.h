#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

// What the analytics facade reads of the running game for its game start and end events and its
// live-ops events. The game implements it and the app installs it (Installed<...>); without it
// those attributes are left out and the live-ops events are not logged.
class IGameAnalyticsFacts {
public:
    // The counters of the game being played.
    struct GameCounters {
        int tapCount = 0;
        int boostCount = 0;
        int boostItemCount = 0;
        bool revived = false;
        // Gems gained in the running level.
        int diamondGained = 0;
    };
    // The current live event and the player's task in it.
    struct LiveEventStep {
        int eventId = 0;
        std::string eventName;
        int taskNum = 0;
        // Each task's required number, in task order: one entry a task of the event.
        std::vector<int> taskTargets;
        // Keys collected and placed in the running level.
        int keysCollected = 0;
        int keysSpawned = 0;
    };

    virtual ~IGameAnalyticsFacts() = default;
    virtual int CurrentLevelId() = 0;
    // "normal", "bonus_level", "daily_challenge" or "live_event".
    virtual std::string GameMode() = 0;
    // The skin the ball wears.
    virtual int CurrentUsedSkinIndex() = 0;
    virtual GameCounters RunningGame() = 0;
    // None while no live event is current.
    virtual std::optional<LiveEventStep> CurrentLiveEventStep() = 0;
};

}  // namespace Larkspan
