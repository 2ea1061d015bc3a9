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
    // The names of the remote events a pass downloads; without one, the event table's remote
    // events that run now or start within its look-ahead.
    using EventSource = std::function<std::vector<std::string>()>;

    // Nothing on a low-end device; otherwise a first pass, and a new one at every table change.
    void Init();
    void SetEventSource(EventSource source) { availableEventSource = std::move(source); }
    bool IsEventDownloaded(const std::string& eventName) const { return downloadedEvents.count(eventName) != 0; }
    bool IsDownloading() const { return isDownloading; }

    void PreDownloadEventAssets();
    void OnLiveEventDataUpdated();

    // Hands the current event's screen template of that type to the callback: at once when it
    // was loaded before, else once loaded by its address (the event's name, "_" and the type's
    // name) and kept. Without a current event, or when it cannot be loaded, the callback never
    // runs.
    void GetCurrentEventPrefab(LiveEventAssetType assetType, std::function<void(engine::SceneObject*)> callback);

private:
    static std::vector<std::string> TableEvents();
    void OnDownloadSuccess(const std::string& eventName);
    void OnDownloadFailed();
    void EndPass();

    EventSource availableEventSource;
    std::vector<std::string> availableEvents;
    std::set<std::string> downloadingEvents;
    std::set<std::string> downloadedEvents;
    bool isDownloading = false;
    bool listening = false;
    std::vector<std::function<void()>> reDownloadCallback;
    engine::RoutineHandle retryDownloadCoroutine;
    std::map<std::string, engine::Handle<engine::SceneObject>> loadedPrefabs;
};
