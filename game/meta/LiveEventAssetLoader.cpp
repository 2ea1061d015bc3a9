/*
 * Downloads the asset bundles of remote events ahead of time and hands out their screen templates.
 * Init starts a download pass and repeats it when the event table changes; a change during a pass
 * is queued until EndPass, and a failure plans a retry instead. isDownloading and the two name
 * sets describe the running pass. Loaded templates are kept by address, each holding one reference
 * in the load manager, until another event becomes current and its templates are asked for.
 */
#include "game/meta/LiveEventAssetLoader.h"

#include "ads/manager/AdsManager.h"
#include "engine/http/WebRequest.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/GameEvents.h"
#include "game/core/RemoteAssetKey.h"
#include "game/scenes/LiveEventScreenLayouts.h"
#include "game/meta/LiveEventTable.h"
#include "game/template/SceneLoader.h"
#include "game/tower/GameController.h"

using Larkspan::HostHandle;
using Larkspan::SceneObjectApi;

void LiveEventAssetLoader::Init() {
    // Stands before the early return, so the layouts are registered even where no download is
    // made.
    LiveEventScreenLayouts::Register();
    if (AdsManager::IsLED()) return;
    PreDownloadEventAssets();
    using Larkspan::EventCenter;
    // The check lets Init run again without a second registration, which would handle each table
    // update twice.
    if (!EventCenter::IsRegistered<OnLiveEventTableUpdated>(this, &LiveEventAssetLoader::OnLiveEventDataUpdated))
        EventCenter::RegisterEvent<OnLiveEventTableUpdated>(this, &LiveEventAssetLoader::OnLiveEventDataUpdated);
}

void LiveEventAssetLoader::PreDownloadEventAssets() {
    // Being offline is handled like a failed download, so the pass is tried again after
    // RETRY_SECONDS.
    if (!engine::Internet::isReachable()) return OnDownloadFailed();
    // A pass can start while a retry is still waiting; stopping it keeps that retry from starting
    // another pass on top.
    retryDownloadCoroutine.stop();
    isDownloading = true;
    availableEvents = availableEventSource ? availableEventSource() : TableEvents();
    downloadingEvents.clear();
    downloadedEvents.clear();
    for (const std::string& eventName : availableEvents) {
        // The names come from the remote table: a bundle key, never a path.
        if (!RemoteAssetKey::Make(TAG, {eventName})) continue;
        // A name listed twice is requested once, as insert reports false for the second.
        if (!downloadingEvents.insert(eventName).second) continue;
        AddressableLoadManager::Instance().DownloadAllDependencies(eventName, [this, eventName](bool ok) {
            if (ok)
                OnDownloadSuccess(eventName);
            else
                OnDownloadFailed();
        });
    }
    // With nothing requested no download callback will come to end the pass, so it ends here and
    // queued passes can run.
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
    // The running event's screens appear with the next scene; only the menu is reloaded for it.
    const LiveEvent* current = LiveEventTable::Instance().GetCurrentEvent();
    GameController* game = GameController::instance;
    if (current && current->eventName == eventName && game && !game->IsGameStarted())
        Orchard::SceneLoader::ReloadScene(Orchard::SceneLoader::SceneTransition::Fade);
}

// The queue is moved out and the flag lowered before the callbacks run, because each one starts a
// pass that raises the flag again and may lead to new entries in the queue.
void LiveEventAssetLoader::EndPass() {
    isDownloading = false;
    auto planned = std::move(reDownloadCallback);
    reDownloadCallback.clear();
    for (auto& pass : planned)
        if (pass) pass();
}

void LiveEventAssetLoader::OnDownloadFailed() {
    // Queued passes can be dropped: the retry reads the event names afresh and so picks up the
    // table change they stood for.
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

// An event named "Spring" and PANEL give "Spring_PANEL"; without a current event the key is empty.
std::string LiveEventAssetLoader::GetAssetKey(LiveEventAssetType assetType) {
    const LiveEvent* event = LiveEventTable::Instance().GetCurrentEvent();
    if (!event) return "";
    return event->eventName + "_" + engine::enumText(assetType);
}

void LiveEventAssetLoader::ReleaseTemplatesOtherThan(const std::string& eventName) {
    for (auto it = loadedPrefabs.begin(); it != loadedPrefabs.end();) {
        if (it->second.eventName == eventName) {
            ++it;
            continue;
        }
        // Released before the erase, since the address passed on lives in the entry being removed.
        // erase then returns the next entry, so the loop does not step on by itself.
        AddressableLoadManager::Instance().ReleaseSceneObject(it->first);
        it = loadedPrefabs.erase(it);
    }
}

// The callback is called only with a usable template. With no current event, a bundle not yet
// downloaded or a failed load it is not called, so a caller must not wait for it.
void LiveEventAssetLoader::GetCurrentEventPrefab(LiveEventAssetType assetType, std::function<void(engine::SceneObject*)> callback) {
    const LiveEvent* event = LiveEventTable::Instance().GetCurrentEvent();
    if (!event || event->eventName.empty() || !IsEventDownloaded(*event)) return;
    ReleaseTemplatesOtherThan(event->eventName);
    const std::string address = GetAssetKey(assetType);
    auto kept = loadedPrefabs.find(address);
    if (kept != loadedPrefabs.end() && kept->second.prefab) {
        if (callback) callback(kept->second.prefab.get());
        return;
    }
    AddressableLoadManager::Instance().LoadSceneObject(
        address, [this, address, eventName = event->eventName, callback](AddressableLoadManager::SceneObjectHandle prefab) {
            if (!prefab) {
                AddressableLoadManager::Instance().ReleaseSceneObject(address);
                return;
            }
            auto [slot, added] = loadedPrefabs.try_emplace(address, KeptTemplate{eventName, prefab});
            // A second load of the same address holds a second reference: give it back.
            if (!added) AddressableLoadManager::Instance().ReleaseSceneObject(address);
            slot->second.prefab = prefab;
            if (callback) callback(prefab.get());
        });
}

// Unlike GetCurrentEventPrefab, this also reports a failed load, by passing null. If two requests
// overlap, the first to arrive is kept and the second gives its reference back.
void LiveEventAssetLoader::GetLiveEventSkinUnlockViewPrefab(std::function<void(engine::SceneObject*)> callback) {
    if (skinUnlockViewPrefab) {
        if (callback) callback(skinUnlockViewPrefab.get());
        return;
    }
    AddressableLoadManager::Instance().LoadSceneObject(UNLOCK_VIEW_KEY, [this, callback](AddressableLoadManager::SceneObjectHandle prefab) {
        if (!prefab) {
            AddressableLoadManager::Instance().ReleaseSceneObject(UNLOCK_VIEW_KEY);
        } else if (skinUnlockViewPrefab) {
            AddressableLoadManager::Instance().ReleaseSceneObject(UNLOCK_VIEW_KEY);
        } else {
            skinUnlockViewPrefab = prefab;
        }
        if (callback) callback(prefab ? prefab.get() : nullptr);
    });
}
