#include "game/meta/LiveEventAssetLoader.h"

#include "ads/manager/AdsManager.h"
#include "engine/http/WebRequest.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/GameEvents.h"
#include "game/core/RemoteAssetKey.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/LiveEventTable.h"

using Larkspan::HostHandle;
using Larkspan::SceneObjectApi;

void LiveEventAssetLoader::Init() {
    if (AdsManager::IsLED()) return;
    PreDownloadEventAssets();
    if (!listening) {
        listening = true;
        Larkspan::EventCenter::RegisterEvent<OnLiveEventTableUpdated>(this, &LiveEventAssetLoader::OnLiveEventDataUpdated);
    }
}

void LiveEventAssetLoader::PreDownloadEventAssets() {
    if (!engine::Internet::isReachable()) return OnDownloadFailed();
    retryDownloadCoroutine.stop();
    isDownloading = true;
    availableEvents = availableEventSource ? availableEventSource() : TableEvents();
    downloadingEvents.clear();
    downloadedEvents.clear();
    for (const std::string& eventName : availableEvents) {
        // The names come from the remote table: a bundle key, never a path.
        if (!RemoteAssetKey::Make(TAG, {eventName})) continue;
        if (!downloadingEvents.insert(eventName).second) continue;
        AddressableLoadManager::Instance().DownloadAllDependencies(eventName, [this, eventName](bool ok) {
            if (ok)
                OnDownloadSuccess(eventName);
            else
                OnDownloadFailed();
        });
    }
    if (downloadingEvents.empty()) EndPass();
}

std::vector<std::string> LiveEventAssetLoader::TableEvents() {
    std::vector<std::string> names;
    for (const LiveEvent& e : LiveEventTable::Instance().GetAvailableRemoteEvents()) names.push_back(e.eventName);
    return names;
}

void LiveEventAssetLoader::OnDownloadSuccess(const std::string& eventName) {
    downloadedEvents.insert(eventName);
    if (downloadedEvents.size() == downloadingEvents.size()) EndPass();
}

void LiveEventAssetLoader::EndPass() {
    isDownloading = false;
    auto planned = std::move(reDownloadCallback);
    reDownloadCallback.clear();
    for (auto& pass : planned)
        if (pass) pass();
}

void LiveEventAssetLoader::OnDownloadFailed() {
    reDownloadCallback.clear();
    isDownloading = false;
    retryDownloadCoroutine.stop();
    // Several failures of one pass leave one retry, after the last of them.
    retryDownloadCoroutine = SceneObjectApi::DelayCallback(HostHandle(Larkspan::GlobalContext::Instance()), RETRY_SECONDS,
                                                           [this] { PreDownloadEventAssets(); });
}

void LiveEventAssetLoader::OnLiveEventDataUpdated() {
    if (!isDownloading) return PreDownloadEventAssets();
    reDownloadCallback.push_back([this] { PreDownloadEventAssets(); });
}

void LiveEventAssetLoader::GetCurrentEventPrefab(LiveEventAssetType assetType, std::function<void(engine::SceneObject*)> callback) {
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr;
    if (!event || event->eventName.empty()) return;
    const std::string address = event->eventName + "_" + engine::enumText(assetType);
    auto kept = loadedPrefabs.find(address);
    if (kept != loadedPrefabs.end() && kept->second) {
        if (callback) callback(kept->second.get());
        return;
    }
    AddressableLoadManager::Instance().LoadSceneObject(address, [this, address, callback](AddressableLoadManager::SceneObjectHandle prefab) {
        if (!prefab) return;
        loadedPrefabs[address] = prefab;
        if (callback) callback(prefab.get());
    });
}
