/*
 * Loads the records of selected table rows in numbered runs and hands them to a callback.
 * CheckIfDownloadAsset starts a run or queues one, DownloadAssets selects the rows and starts
 * their loads, and OnRowAnswered gathers the answers until the last one triggers OnDownloadFinish.
 * Offline starts, failures and queued requests lead to RetryDownloadAssets, which comes back to
 * DownloadAssets after a delay. Raising m_Run is what makes answers of an earlier run count for
 * nothing.
 */
#include "game/meta/RemoteSkinAssetDownloader.h"

#include "ads/manager/AdsManager.h"
#include "engine/http/WebRequest.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightTableData.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/RemoteAssetKey.h"
#include "game/meta/LiveEventTable.h"
#include "game/meta/ProgressionManager.h"

#include <algorithm>

using Larkspan::LsDebug;
using Larkspan::SceneObjectApi;

// Callbacks hold m_Self weakly. They learn of the object's end either because the lock fails or,
// if something still holds the shared pointer, because the destructor wrote null into it.
RemoteSkinAssetDownloader::RemoteSkinAssetDownloader(ProgressionManager& manager)
    : owner(manager), m_Self(std::make_shared<RemoteSkinAssetDownloader*>(this)) {}

RemoteSkinAssetDownloader::~RemoteSkinAssetDownloader() {
    *m_Self = nullptr;
    retryDownloadCoroutine.stop();
}

void RemoteSkinAssetDownloader::Stop() {
    // Loads cannot be called back from here; with a new number their answers still release the
    // asset but touch no run state.
    ++m_Run;
    retryDownloadCoroutine.stop();
    isDownloading = false;
    isRedownloading = false;
    finishDownloadCallback = nullptr;
}

std::optional<std::string> RemoteSkinAssetDownloader::AssetKeyOf(const Row& row) {
    return RemoteAssetKey::Make(TAG, {row.GetValue<std::string>("Name", ""), "_", "Setting"});
}

void RemoteSkinAssetDownloader::CheckIfDownloadAsset(std::shared_ptr<Larkspan::FlightTableData> table,
                                                     FinishCallback callback) {
    // Stored even while a run is under way. That run goes on reading runTable, so swapping the
    // table here does not disturb its row pointers.
    customizationTable = std::move(table);
    finishDownloadCallback = std::move(callback);
    // The flag stays set until the queued run starts, its delay included. Requests in that time
    // only replace the table and the callback.
    if (isRedownloading) return;
    if (!isDownloading)
        DownloadAssets();
    else
        isRedownloading = true;
}

bool RemoteSkinAssetDownloader::IsNeeded(const Row& row) const {
    if (!row.GetValue<bool>("IsRemote", false)) return false;
    // A key that is not a number skips the ownership test, yet the row can still qualify through
    // its event.
    engine::Parsed<std::int32_t> id = engine::parseInt32(row.Key());
    if (id && owner.CheckUnlockState(id.value)) return true;
    return !AdsManager::IsLED() &&
           LiveEventTable::Instance().IsUpcomingOrCurrentEvent(row.GetValue<std::string>("EventName", ""));
}

void RemoteSkinAssetDownloader::DownloadAssets() {
    // This run takes the place of a waiting retry; left alone, the retry would start another run
    // over this one.
    retryDownloadCoroutine.stop();
    isRedownloading = false;
    isDownloading = true;
    ++m_Run;
    downloadedProgressions.clear();
    downloadingSkinDatas.clear();
    // Each run selects afresh from the table it reads and counts the rows that answered in it:
    // rows kept from earlier runs (a replaced table's among them) could never answer, and the
    // run would never finish.
    needSkinDatas.clear();
    failedDownloadDatas.clear();
    answeredSkinDatas.clear();
    // Comes after the sets are cleared, because dropping the previous table may free the rows they
    // pointed to.
    runTable = customizationTable;
    if (!engine::Internet::isReachable()) {
        // The callback gets an empty list. The failure set is empty too, so OnDownloadFinish
        // schedules nothing and the retry has to be requested separately.
        OnDownloadFinish();
        RetryDownloadAssets();
        return;
    }
    // Rows without a valid key are left out here, which is what lets DownloadAsset dereference
    // AssetKeyOf unchecked.
    if (runTable)
        for (const Row& row : *runTable)
            if (IsNeeded(row) && AssetKeyOf(row)) needSkinDatas.push_back(&row);
    if (needSkinDatas.empty()) {
        OnDownloadFinish();
        return;
    }
    // Loops over a copy: if the last load answers inside its own call, the callback may start a
    // new run that rebuilds needSkinDatas.
    const std::vector<const Row*> rows = needSkinDatas;
    for (const Row* row : rows) DownloadAsset(row);
}

void RemoteSkinAssetDownloader::DownloadAsset(const Row* row) {
    if (!downloadingSkinDatas.insert(row).second) return;
    std::string key = *AssetKeyOf(*row);
    std::weak_ptr<RemoteSkinAssetDownloader*> self = m_Self;
    const int run = m_Run;
    AddressableLoadManager::Instance().LoadDataAsset(key, [self, run, row, key](std::shared_ptr<const engine::DataAsset> asset) {
        auto alive = self.lock();
        if (alive && *alive) {
            (*alive)->OnRowAnswered(run, row, key, std::move(asset));
        } else {
            // With the downloader gone OnRowAnswered does not run, so the load's reference is
            // given back here.
            AddressableLoadManager::Instance().ReleaseDataAsset(key);
        }
    });
}

void RemoteSkinAssetDownloader::OnRowAnswered(int run, const Row* row, const std::string& key,
                                              std::shared_ptr<const engine::DataAsset> asset) {
    // The record is read out of the asset, so the load's reference goes at once; the asset
    // cache keeps the file for the next run.
    AddressableLoadManager::Instance().ReleaseDataAsset(key);
    if (run != m_Run) return;
    std::shared_ptr<Progression> record;
    if (asset) {
        // An asset that states no type is accepted. A different type or unreadable data leaves the
        // record null, and the row then counts as failed just like a missing asset.
        if (!asset->type.empty() && asset->type != "Progression")
            LsDebug::LogError(TAG, "The skin record " + key + " holds a " + asset->type);
        else if (!(record = Progression::FromValue(asset->data)))
            LsDebug::LogError(TAG, "The skin record " + key + " is not a skin");
    }
    if (record) {
        failedDownloadDatas.erase(row);
        auto known = std::find_if(downloadedProgressions.begin(), downloadedProgressions.end(),
                                  [&](const auto& entry) { return entry.first == key; });
        if (known == downloadedProgressions.end()) downloadedProgressions.emplace_back(key, std::move(record));
    } else {
        failedDownloadDatas.insert(row);
    }
    answeredSkinDatas.insert(row);
    // Failures are counted as answers as well: with three rows, two records and one failure end
    // the run at the third answer.
    if (answeredSkinDatas.size() == needSkinDatas.size()) OnDownloadFinish();
}

void RemoteSkinAssetDownloader::OnDownloadFinish() {
    // Cleared before the callback runs, so a request made inside it can start a run directly
    // instead of being queued.
    isDownloading = false;
    // Taken out before the call: a callback that asks again sets the next run's receiver.
    FinishCallback callback = std::move(finishDownloadCallback);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly.
    finishDownloadCallback = nullptr;
    std::vector<std::shared_ptr<Progression>> records;
    for (const auto& [key, record] : downloadedProgressions) records.push_back(record);
    if (callback) callback(std::move(records));
    if (isRedownloading || !failedDownloadDatas.empty()) RetryDownloadAssets();
}

void RemoteSkinAssetDownloader::RetryDownloadAssets() {
    retryDownloadCoroutine.stop();
    std::weak_ptr<RemoteSkinAssetDownloader*> self = m_Self;
    // Hosted on the owner's object. While there is no network, each firing only schedules the next
    // one.
    retryDownloadCoroutine = SceneObjectApi::DelayCallback(Larkspan::HostHandle(&owner), RETRY_SECONDS, [self] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        // This routine is ending: what follows must not stop it from inside.
        (*alive)->retryDownloadCoroutine.reset();
        if (engine::Internet::isReachable())
            (*alive)->DownloadAssets();
        else
            (*alive)->RetryDownloadAssets();
    });
}
