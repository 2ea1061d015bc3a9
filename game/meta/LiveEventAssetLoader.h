#pragma once

#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "framework/core/Singleton.h"
#include "game/meta/LiveEvent.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Downloads ahead of time the bundles of the remote live events that run now or start soon, one
// pass at a time: a failed pass is tried again 30 s later, and a change of the event table plans
// a new pass (after the running one).
class LiveEventAssetLoader : public Larkspan::Singleton<LiveEventAssetLoader> {
public:
    static constexpr const char* TAG = "LiveEventAssetLoader";
    static constexpr float RETRY_SECONDS = 30.0f;
    static constexpr const char* UNLOCK_VIEW_KEY = "LiveEventSkinUnlockView";
    // The names of the remote events a pass downloads; without one, the event table's remote
    // events that run now or start within its look-ahead.
    using EventSource = std::function<std::vector<std::string>()>;

    // Nothing on a low-end device; otherwise a first pass, and a new one at every table change.
    void Init();
    void SetEventSource(EventSource source) { availableEventSource = std::move(source); }
    bool IsEventDownloaded(const std::string& eventName) const { return downloadedEvents.count(eventName) != 0; }
    // A local event is always there; a remote one once its bundle came in this pass.
    bool IsEventDownloaded(const LiveEvent& liveEvent) const { return !liveEvent.IsRemote || IsEventDownloaded(liveEvent.eventName); }
    bool IsDownloading() const { return isDownloading; }

    void PreDownloadEventAssets();
    void OnLiveEventDataUpdated();

    // Hands the current event's screen template of that type to the callback: at once when it
    // was loaded before, else once loaded by its address (GetAssetKey) and kept. Without a
    // current event, before a remote one is downloaded, or when it cannot be loaded, the callback
    // never runs. Templates kept for an event that is no longer current are given back.
    void GetCurrentEventPrefab(LiveEventAssetType assetType, std::function<void(engine::SceneObject*)> callback);
    // The current event's name, "_" and the type's name; "" without a current event.
    static std::string GetAssetKey(LiveEventAssetType assetType);
    // The cage view shared by every event, loaded once; a failed load calls back with none.
    void GetLiveEventSkinUnlockViewPrefab(std::function<void(engine::SceneObject*)> callback);

private:
    static std::vector<std::string> TableEvents();
    void OnDownloadSuccess(const std::string& eventName);
    void ReleaseTemplatesOtherThan(const std::string& eventName);
    void OnDownloadFailed();
    void EndPass();

    EventSource availableEventSource;
    std::vector<std::string> availableEvents;
    std::set<std::string> downloadingEvents;
    std::set<std::string> downloadedEvents;
    bool isDownloading = false;
    std::vector<std::function<void()>> reDownloadCallback;
    engine::RoutineHandle retryDownloadCoroutine;
    struct KeptTemplate {
        std::string eventName;
        engine::Handle<engine::SceneObject> prefab;
    };
    // By address, so by event and type: a later event never gets an earlier one's screens.
    std::map<std::string, KeptTemplate> loadedPrefabs;
    engine::Handle<engine::SceneObject> skinUnlockViewPrefab;
};
