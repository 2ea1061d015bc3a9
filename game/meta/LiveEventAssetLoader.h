#pragma once

#include "engine/routine/Routine.h"
#include "framework/core/Singleton.h"

#include <functional>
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
};
