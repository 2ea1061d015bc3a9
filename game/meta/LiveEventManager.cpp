#include "game/meta/LiveEventManager.h"

#include "engine/core/ProcessRegistry.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "ads/manager/AdsManager.h"
#include "framework/flight/FlightHelper.h"
#include "game/template/SceneLoader.h"

namespace {
LiveEventManager* s_Instance = nullptr;
engine::ResetOnTestReset s_Reset{"LiveEventManager", [] {
                                     s_Instance = nullptr;
                                     LiveEventManager::shouldAutoStartLiveEventGame = false;
                                     LiveEventManager::keysGenearatedPerGame = 0;
                                     LiveEventManager::keysCollectedPerGame = 0;
                                     LiveEventManager::time_sec = 0;
                                     LiveEventManager::revived = false;
                                     LiveEventManager::boostCount = 0;
                                     LiveEventManager::lastGameWasEventGame = false;
                                 }};
}  // namespace

bool LiveEventManager::shouldAutoStartLiveEventGame = false;
int LiveEventManager::keysGenearatedPerGame = 0;
int LiveEventManager::keysCollectedPerGame = 0;
double LiveEventManager::time_sec = 0;
bool LiveEventManager::revived = false;
int LiveEventManager::boostCount = 0;
bool LiveEventManager::lastGameWasEventGame = false;

LiveEventManager* LiveEventManager::instance() { return s_Instance; }

void LiveEventManager::onCreate() { s_Instance = this; }

void LiveEventManager::onDestroy() {
    if (s_Instance == this) s_Instance = nullptr;
}

void LiveEventManager::InitEvent(const LiveEvent& liveEvent, std::vector<EventAssetGroup> assetGroups) {
    currentLiveEvent = liveEvent;
    eventAssetGroups = std::move(assetGroups);
    Larkspan::EventCenter::PostEvent<OnLiveEventInitialize>();
}

int LiveEventManager::TaskTarget(int taskNum) const {
    if (!currentLiveEvent || taskNum < 0 || taskNum >= static_cast<int>(currentLiveEvent->requirement.size())) return 0;
    const auto& numbers = currentLiveEvent->requirement[static_cast<std::size_t>(taskNum)];
    return numbers.empty() ? 0 : numbers.front();
}

void LiveEventManager::AddCollectedCount(int taskNum) {
    if (!IsCurrentLiveEventOpened()) return;
    ++keysCollectedThisLevel;
    int eventId = currentLiveEvent->eventId;
    int count = PlayerPrefsProperties::GetLiveEventCollectedCount(taskNum, eventId) + 1;
    PlayerPrefsProperties::SetLiveEventCollectedCount(taskNum, eventId, std::min(count, TaskTarget(taskNum)));
}

bool LiveEventManager::CheckTaskDone(int taskNum) {
    if (!IsCurrentLiveEventOpened() || taskNum < 0 ||
        taskNum >= static_cast<int>(currentLiveEvent->requirementTypes.size()))
        return false;
    int eventId = currentLiveEvent->eventId;
    int reached = 0;
    switch (currentLiveEvent->requirementTypes[static_cast<std::size_t>(taskNum)]) {
        case LiveEvent_RequirementType::COLLECTKEYS:
            reached = PlayerPrefsProperties::GetLiveEventCollectedCount(taskNum, eventId);
            break;
        case LiveEvent_RequirementType::GAMES:
            reached = PlayerPrefsProperties::GetLiveEventGameCount(taskNum, eventId);
            break;
        case LiveEvent_RequirementType::SCORE:
            reached = PlayerPrefsProperties::GetLiveEventTaskAccumulateScore(taskNum, eventId) +
                      PlayerPrefsProperties::GetLiveEventScore(taskNum, eventId);
            break;
        case LiveEvent_RequirementType::DEFAULT:
            return false;
    }
    if (reached < TaskTarget(taskNum)) return false;
    PlayerPrefsProperties::SetLiveEventTaskDone(taskNum, eventId, true);
    return true;
}

const EventAssetGroup* LiveEventManager::GetCurrentEventAssets() const {
    if (eventAssetGroups.empty()) return nullptr;
    if (currentLiveEvent)
        for (const auto& group : eventAssetGroups)
            if (group.gameType == currentLiveEvent->gameType) return &group;
    return &eventAssetGroups.front();
}

namespace {
bool EventSwitch(const char* key, bool defaultValue) {
    return Larkspan::FlightHelper::GetValue<bool>("EnableFeatures", key, "value", defaultValue, false);
}
}  // namespace

bool LiveEventManager::EnableLiveEventPopup() { return EventSwitch("enableLiveEventPopup", false); }
bool LiveEventManager::EnableLiveEventBanner() { return EventSwitch("enableLiveEventBanner", false); }
bool LiveEventManager::WatchRvPerGame() { return EventSwitch("liveEventRVABTest", true); }

bool LiveEventManager::ShouldAutoOpenProgressionPanel() {
    const bool open = lastGameWasEventGame;
    lastGameWasEventGame = false;
    return open;
}

void LiveEventManager::StartLiveEvent(std::function<void()> callback) {
    AdsManager* ads = AdsManager::instance();
    if (!IsCurrentLiveEventOpened() || !ads) {
        if (callback) callback();
        return;
    }
    Larkspan::EventCenter::PostEvent<OnRvGameRequestEvent>();
    ads->ShowRV(
        "live_event",
        [](bool success) {
            if (!success) return;
            shouldAutoStartLiveEventGame = true;
            lastGameWasEventGame = true;
            Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(DailyMissionType::PlayLiveEvent, 1));
            Orchard::SceneLoader::ReloadScene(Orchard::SceneLoader::SceneTransition::Fade);
        },
        [callback] {
            Larkspan::EventCenter::PostEvent<OnRvGameRVCloseEvent>();
            if (callback) callback();
        });
}
