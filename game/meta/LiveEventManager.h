#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/time/DateTime.h"
#include "engine/ui/Sprite.h"
#include "game/meta/LiveEvent.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/screens/GameMenu.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Level;

// The templates of one live event's game: the key model and the collect effect.
struct EventAssetGroup {
    int Id = 0;
    LiveEvent_GameType gameType = LiveEvent_GameType::DEFAULT;
    std::string Name;
    engine::Handle<engine::SceneObject> collectableModel;
    engine::Handle<engine::SceneObject> CollectableEffectPrefeb;
};

// The live-event runtime of one game scene. Once the server clock is known it finds the running
// and the coming event, works out the player's task, clears what an older event left under the
// coming event's index, and sets up the event's screens; it counts keys, decides when a task is
// done and pays its skin, and starts event games (free, already paid, or after a video).
class LiveEventManager : public engine::Component {
public:
    // Built by the scene's code, never a template copy.
    static constexpr bool kCopyable = false;
    static constexpr const char* RV_SOURCE = "live_event";
    static constexpr const char* LAST_EVENT_LEVEL = "lastEventLevel";

    static LiveEventManager* instance();

    // The table's running event (none until the server clock is synchronised).
    const LiveEvent* CurrentLiveEvent() const;
    // A running event that is enabled, playable and inside its window by the server clock.
    bool IsCurrentLiveEventOpened() const;

    // The event's remote switches, read at each use.
    static bool EnableLiveEventPopup();
    static bool EnableLiveEventBanner();
    static bool EnableLiveEventUIABTest();
    // A video before every event game that is not free (else one per task).
    static bool WatchRvPerGame();

    // The icon of the current task's reward skin; none without a running event.
    std::shared_ptr<const engine::Sprite> GetCurrentEventCharacterIcon() const;
    // One more key for the task, kept up to the task's target.
    void AddCollectedCount(int taskNum);
    // Whether the task's requirement is met; marks it done (and logs it the first time).
    bool CheckTaskDone(int taskNum);
    bool IsCurrentTaskDone() { return CheckTaskDone(currentTaskNum); }
    // Pays a done task's skin once: ready and owned.
    void ClaimReward(int taskNum);
    // Whether the last game was an event game and no automatic restart waits; asking clears it.
    bool ShouldAutoOpenProgressionPanel();
    // The group of the running event's game type; the last group when none matches.
    const EventAssetGroup* GetCurrentEventAssets() const;
    engine::TimeSpan GetCurrentLiveEventRemainingTime() const;
    // The pre-event popup is due for the coming event.
    bool ShouldShowPreEventPopup() const;

    // The set-up once the server clock is known (freshly: answered for this scene).
    void OnServerTime(bool freshlySynced);
    // The event's collectables, screens and reward claim.
    void InitEvent();
    // The banner, the panel when due, and the run's one popup.
    void ShowUI();

    // Entry: a free game is due from the event's free-game date, at most one a day, and only
    // until a task was completed in a won game.
    bool IsTimeAfterLiveEventFreeGameDate() const;
    bool HasPlayedLiveEventOnce() const;
    bool CheckHasLiveEventFreeGame();
    bool IsFreeGameDue() { return IsTimeAfterLiveEventFreeGameDate() && CheckHasLiveEventFreeGame(); }
    void SetNextLiveEventFreeGameTime();
    bool HasLiveEventTaskRVWatched() const;
    void SetWatchedLiveEventTaskRV();
    // No video is asked: a free game is due, or this task's video was watched and one per task
    // is enough.
    bool IsEntryFree();
    // Tries to start an event game; the callback runs at the end of the call in every case,
    // before a video has finished.
    void StartLiveEvent(std::function<void()> callback);
    void StartDefaultLiveEvent(Level* level, int levelId);

    // Set by the scene before the manager wakes.
    engine::Handle<GameMenu> gameMenu;
    std::vector<EventAssetGroup> eventAssets;

    std::optional<LiveEvent> upcomingLiveEvent;
    int NDayBeforeEvent = 1;
    int currentTaskNum = 0;
    int taskCount = 0;
    bool allTasksCompleted = false;
    std::vector<EventAssetGroup> eventAssetGroups;
    int keysGenearatedThisLevel = 0;
    int keysCollectedThisLevel = 0;
    engine::Handle<LiveEventSkinUnlockViewController> liveEventSkinUnlockView_script;
    engine::Handle<LiveEventAutoClaimRewardPanel> autoClaimRewardPanel;

    // Process-wide: one popup a run; the last game started here was an event game; the next
    // scene starts an event game at once (paid on the end panel).
    static bool hasShownPopup;
    static bool isPreviousGameLiveEvent;
    static bool shouldAutoStartLiveEventGame;
    // Per-game statistics of the live-ops log.
    static int keysGenearatedPerGame;
    static int keysCollectedPerGame;
    static double time_sec;
    static bool revived;
    static int boostCount;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    // A task index the event can answer for: below the task count and every per-task list.
    bool IsValidTask(int taskNum) const;
    int TaskTarget(int taskNum) const;
    void FindCurrentTask(const LiveEvent& event);
    void ShowNoAd();
    void RegisterShowUI();
    void UnregisterShowUI();

    bool m_WaitsForRemoteSkins = false;
};
