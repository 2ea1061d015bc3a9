#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "analytics/vireo/Endpoints.h"
#include "analytics/vireo/VireoMap.h"
#include "engine/http/WebRequest.h"
#include "engine/routine/Routine.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Vireo {

// What to do with queued logs that cannot be sent.
enum class EgressFailurePolicy : int32_t {
    KeepInQueue = 0,
    BlitToDisk = 1,
    ReleaseFromQueue = 2,
    OffloadToDisk = 3,
    Default = 3,
};

// The logs between their making and their upload: it drops logs it has seen, posts the queue as
// one log or a batch (periodically and at the cap), keeps the logs of a failed upload, writes the
// queue to files and reads them back.
class LogQueue : public std::enable_shared_from_this<LogQueue> {
public:
    static constexpr int32_t MAX_PREDELAYS = 100;
    static constexpr const char* KEY_SUSPENDED = "sus";
    static constexpr const char* KEY_DONE = "done";
    // Failed posts of transient errors in a row before the queue goes to a file instead.
    static constexpr int32_t MAX_TRANSIENT_RETRIES = 3;
    // Logs held in memory at most; beyond it (only while files cannot be written) the oldest go.
    static constexpr std::size_t MAX_LOGS_IN_MEMORY = 1000;
    // Batches the service refused, kept aside for inspection; the oldest beyond this are deleted.
    static constexpr std::size_t MAX_REJECTED_FILES = 16;
    static constexpr const char* REJECTED_FOLDER = "rejected";

    explicit LogQueue(std::string logDirectory);

    const std::vector<Dict>& Logs() const { return m_Queued; }
    const std::vector<Dict>& PendingLogs() const { return m_Pending; }
    const std::string& LogDirectory() const { return m_LogDirectory; }
    void PostInterval(Mantle::TimeInterval interval) { m_PostInterval = interval; }
    Mantle::TimeInterval PostInterval() const { return m_PostInterval; }
    void QueueCap(int32_t cap) { m_QueueCap = cap; }
    int32_t QueueCap() const { return m_QueueCap; }
    // Uploads allowed and the internet reachable.
    bool CanSendFreely() const;
    void CanSendFreely(bool value) { m_CanSendFreely = value; }
    bool HasFullDisk() const { return m_HasFullDisk; }
    bool HasLowMemory() const { return m_HasLowMemory; }
    int32_t PreDelayTries() const { return m_PreDelayTries; }
    const std::optional<std::string>& LoadFilesRoutineKey() const { return m_KeyLoadFilesRoutine; }
    const std::optional<std::string>& PostLogsRoutineKey() const { return m_KeyPostLogsRoutine; }
    bool IsPostingRoutineRunning() const;
    bool IsLoadingRoutineRunning() const;
    bool IsYielding() const { return m_Yielding; }
    std::size_t SeenCount() const { return m_Deduper.size(); }

    void Receive(const Dict& log);
    void ReceiveBatch(const JsonArray& batch);
    void Enqueue(const Dict& log);
    void PostQueueNow(const Endpoints& endpoints, EgressFailurePolicy policy);
    void ExplicitEgressFailed(EgressFailurePolicy policy);
    void BlitToDisk(bool clear);
    void StartLoadingFromDisk();
    void StopLoadingFromDisk(bool untilReset);
    void ResetLoadFromDisk();
    void StartPostingQueue(const Endpoints& endpoints);
    void StopPostingQueue();
    void ExpeditePostingQueue();
    bool PreDelayPostQueue();
    bool GoodBoyWebRequest(const engine::WebResponse& request);
    void RemapBaseValue(const std::string& key, const JsonValue& value);
    void Drop();
    void OnLowMemory();
    void ReclaimPendingLogs();

    // The body of a post: the one log alone, or {"data":[...]} for two or more.
    static std::string WriteBody(const std::vector<Dict>& logs);
    // The queue file's readers: a JSON array of log objects or of texts holding one each.
    static bool TryReadQueueFile(const std::string& path, JsonArrayPtr& logs);

private:
    static engine::Routine PostQueueRoutine(std::shared_ptr<LogQueue> self, Endpoints endpoints);
    static engine::Routine LoadFromDiskRoutine(std::shared_ptr<LogQueue> self);
    // Sends the queue, moving it into the pending list; none when nothing could be sent.
    std::optional<engine::WebRequestHandle> SendQueued(const Endpoints& endpoints, bool fromRoutine,
                                                       EgressFailurePolicy policy);
    void OnPostCompleted(const std::vector<Dict>& batch, const engine::WebResponse& response, bool fromRoutine,
                         EgressFailurePolicy policy);
    void SetAside(const std::vector<Dict>& batch, const engine::WebResponse& response);
    void Forget(const std::vector<Dict>& logs);
    void RecycleLogs(std::vector<Dict>& logs);
    void EnforceMemoryBound();
    void RunPostingRoutine(const Endpoints& endpoints);
    // Stops the loading routine; true when one was running.
    bool HaltLoading();
    std::string NextFilePath(const std::string& folder) const;
    static bool IsKey(const std::optional<std::string>& key);
    static std::optional<int32_t> UuidHash(const JsonObject& log);

    std::string m_LogDirectory;
    Mantle::TimeInterval m_PostInterval;
    int32_t m_QueueCap = 0;
    int32_t m_PreDelayTries = 0;
    int32_t m_FailedPosts = 0;
    bool m_HasFullDisk = false;
    bool m_HasLowMemory = false;
    bool m_CanSendFreely = false;
    std::vector<Dict> m_Queued;
    std::vector<Dict> m_Pending;
    std::unordered_multiset<int32_t> m_Deduper;
    std::optional<std::string> m_KeyLoadFilesRoutine;
    std::optional<std::string> m_KeyPostLogsRoutine;
    Endpoints m_RoutineEndpoints;
    bool m_Yielding = false;
    // The loading routine is inside its own step, taking a file's logs in.
    bool m_ReceivingFromFile = false;
    bool m_LoadingStopped = false;
};

}  // namespace Larkspan::Vireo
