#pragma once

#include "engine/routine/Routine.h"
#include "game/meta/ProgressionSetting.h"

#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {
struct DataAsset;
}
namespace Larkspan {
class FlightRowData;
class FlightTableData;
}  // namespace Larkspan
class ProgressionManager;

// Downloads the records of the remote skins the player needs now: the skins owned, and the
// rewards of live events that have not ended (not on a low-end device). One run at a time: a
// request during a run queues one more, and a run that met no network or a failed record tries
// again 30 s of game time later. Each run hands its records to the newest request's callback,
// at most once per request.
class RemoteSkinAssetDownloader {
public:
    static constexpr const char* TAG = "RemoteSkinAssetDownloader";
    static constexpr float RETRY_SECONDS = 30.0f;
    using FinishCallback = std::function<void(std::vector<std::shared_ptr<Progression>>)>;
    using Row = Larkspan::FlightRowData;

    // The retries run on the owner's object and end with it.
    explicit RemoteSkinAssetDownloader(ProgressionManager& owner);
    ~RemoteSkinAssetDownloader();
    RemoteSkinAssetDownloader(const RemoteSkinAssetDownloader&) = delete;
    RemoteSkinAssetDownloader& operator=(const RemoteSkinAssetDownloader&) = delete;

    void CheckIfDownloadAsset(std::shared_ptr<Larkspan::FlightTableData> table, FinishCallback callback);
    // Ends the pending retry and ignores the loads still running (the owner goes).
    void Stop();

    bool IsDownloading() const { return isDownloading; }
    bool IsRedownloading() const { return isRedownloading; }
    bool IsRetryPending() const { return retryDownloadCoroutine.running(); }
    // The record key of a row: its "Name" and "_Setting"; none (logged) for a name that is a path.
    static std::optional<std::string> AssetKeyOf(const Row& row);

    // Rows selected by the running or the last run, in table order.
    std::vector<const Row*> needSkinDatas;
    // Rows whose load of the running or the last run failed.
    std::set<const Row*> failedDownloadDatas;

private:
    void DownloadAssets();
    void DownloadAsset(const Row* row);
    void OnRowAnswered(int run, const Row* row, const std::string& key, std::shared_ptr<const engine::DataAsset> asset);
    void OnDownloadFinish();
    void RetryDownloadAssets();
    bool IsNeeded(const Row& row) const;

    ProgressionManager& owner;
    // The run's records with their keys, in arrival order: rows that load one key give one record.
    std::vector<std::pair<std::string, std::shared_ptr<Progression>>> downloadedProgressions;
    std::set<const Row*> downloadingSkinDatas;
    std::set<const Row*> answeredSkinDatas;
    bool isDownloading = false;
    bool isRedownloading = false;
    engine::RoutineHandle retryDownloadCoroutine;
    std::shared_ptr<Larkspan::FlightTableData> customizationTable;
    // The table of the running run: its rows stay alive until every load answered.
    std::shared_ptr<Larkspan::FlightTableData> runTable;
    FinishCallback finishDownloadCallback;
    int m_Run = 0;
    // Load answers check it: the downloader may be gone when they arrive.
    std::shared_ptr<RemoteSkinAssetDownloader*> m_Self;
};
