#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "game/meta/LiveEvent.h"

#include <functional>
#include <optional>

// The templates of one live event's game: the key model and the collect effect.
struct EventAssetGroup {
    LiveEvent_GameType gameType = LiveEvent_GameType::DEFAULT;
    engine::Handle<engine::SceneObject> collectableModel;
    engine::Handle<engine::SceneObject> CollectableEffectPrefeb;
};

// The live events' game state that the tower game reads and writes: the running event, its
// task, the keys of the level and the statistics of one event game. The event table, its
// schedule and the event screens come with the live events themselves.
class LiveEventManager : public engine::Component {
public:
    static LiveEventManager* instance();

    // The running event, none until one is set up.
    const LiveEvent* CurrentLiveEvent() const { return currentLiveEvent ? &*currentLiveEvent : nullptr; }
    // Sets the running event and its assets up and tells the game (OnLiveEventInitialize).
    void InitEvent(const LiveEvent& liveEvent, std::vector<EventAssetGroup> assetGroups = {});

    bool IsCurrentLiveEventOpened() const { return currentLiveEvent.has_value(); }

    // The event's remote switches, read at each use: its popups and panel, its menu banner, and
    // a video before every event game.
    static bool EnableLiveEventPopup();
    static bool EnableLiveEventBanner();
    static bool WatchRvPerGame();
    // Whether the last game was an event game (its panel then opens by itself); asking clears it.
    bool ShouldAutoOpenProgressionPanel();
    // Starts an event game after a rewarded video ("live_event"): the scene reloads into the
    // event's level. The callback runs when the attempt has ended, started or not.
    void StartLiveEvent(std::function<void()> callback);
    // One more key of the task collected this level, kept up to the task's target.
    void AddCollectedCount(int taskNum);
    // Whether the task's requirement is met; marks it done when it is.
    bool CheckTaskDone(int taskNum);
    // The group of the running event's game type, the first group when none matches.
    const EventAssetGroup* GetCurrentEventAssets() const;

    int currentTaskNum = 0;
    bool allTasksCompleted = false;
    int keysGenearatedThisLevel = 0;
    int keysCollectedThisLevel = 0;

    // Per-game statistics and switches, process-wide.
    static bool shouldAutoStartLiveEventGame;
    static int keysGenearatedPerGame;
    static int keysCollectedPerGame;
    static double time_sec;
    static bool revived;
    static int boostCount;
    static bool lastGameWasEventGame;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    int TaskTarget(int taskNum) const;

    std::optional<LiveEvent> currentLiveEvent;
    std::vector<EventAssetGroup> eventAssetGroups;
};
