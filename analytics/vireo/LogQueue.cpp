/*
 * Holds analytics logs in memory until they are uploaded, written to disk or dropped. Receive
 * filters duplicates and Enqueue acts once the cap is reached, while PostQueueRoutine posts at
 * intervals; both send through SendQueued, which moves the logs from m_Queued to m_Pending, where
 * OnPostCompleted picks them up to recycle, set aside or requeue. LoadFromDiskRoutine feeds saved
 * files through the same intake. The key of each routine can also hold a marker, KEY_SUSPENDED or
 * KEY_DONE, so it must pass IsKey before it names a routine. The queue must be owned by a
 * shared_ptr, since routines and callbacks need one.
 */
#include "analytics/vireo/LogQueue.h"

#include <algorithm>
#include <cmath>

#include "analytics/vireo/HalcyonCloud.h"
#include "analytics/vireo/InternalPools.h"
#include "analytics/vireo/Schema.h"
#include "analytics/vireo/VireoClientException.h"
#include "engine/loop/Time.h"
#include "mantle/Objects/ActiveScene.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/Comparator.h"
#include "mantle/Runtime/MInvoke.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/Filesystem.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/WebRequests.h"

namespace Larkspan::Vireo {

using Mantle::ActiveScene;
using Mantle::Filesystem;

namespace {

Mantle::JsonAuthority::ObjMaker PooledObjects() {
    return [](int capacity) -> JsonObjectPtr { return InternalPools::GetMap(capacity); };
}

// Moves `from` onto the end of `to`; swaps when `to` is empty, so nothing is copied.
void MoveAppend(std::vector<Dict>& to, std::vector<Dict>& from) {
    if (to.empty()) to.swap(from);
    else to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}

// A refusal of the service that sending again cannot change. A time-out and a rate limit pass.
bool IsPermanentRefusal(const engine::WebResponse& response) {
    // A 400 is permanent; 408, 429 and 503 are not, nor is a failure that brought no ProtocolError
    // result, so those logs are requeued.
    return response.result == engine::WebResult::ProtocolError && response.code >= 400 && response.code < 500 &&
           response.code != 408 && response.code != 429;
}

}  // namespace

LogQueue::LogQueue(std::string logDirectory) : m_LogDirectory(std::move(logDirectory)) {}

bool LogQueue::CanSendFreely() const { return m_CanSendFreely && engine::Internet::isReachable(); }

bool LogQueue::IsKey(const std::optional<std::string>& key) {
    return key && !key->empty() && *key != KEY_SUSPENDED && *key != KEY_DONE;
}

bool LogQueue::IsPostingRoutineRunning() const {
    return IsKey(m_KeyPostLogsRoutine) && ActiveScene::Coroutines().IsRunning(Mantle::CoroutineKey(*m_KeyPostLogsRoutine));
}

bool LogQueue::IsLoadingRoutineRunning() const {
    return IsKey(m_KeyLoadFilesRoutine) && ActiveScene::Coroutines().IsRunning(Mantle::CoroutineKey(*m_KeyLoadFilesRoutine));
}

// The hash is narrowed to 32 bits and only hashes are remembered, so two uuids with the same hash
// count as one log. A log without a uuid gives none and is never treated as a duplicate.
std::optional<int32_t> LogQueue::UuidHash(const JsonObject& log) {
    const JsonValue* uuid = log.Find("uuid");
    if (uuid == nullptr || uuid->IsNone()) return std::nullopt;
    if (const std::string* text = uuid->GetString()) return static_cast<int32_t>(Mantle::detail::HashText(*text));
    return static_cast<int32_t>(Mantle::detail::HashText(Mantle::JsonAuthority::Write(*uuid)));
}

void LogQueue::Receive(const Dict& log) {
    if (!log) return;
    // A log whose single entry is "data" is the batch wrapper that WriteBody produces, so its
    // elements are taken in one by one and the wrapper itself is not queued.
    if (log->Count() == 1) {
        if (const JsonValue* data = log->Find("data")) {
            if (const JsonArray* batch = data->GetArray()) ReceiveBatch(*batch);
            else ReportNonFatal(VireoClientException::About(*this, "Receive"));
            return;
        }
    }
    if (std::optional<int32_t> hash = UuidHash(*log)) {
        // Dropped as it is: the duplicate may be the very map that waits in the queue.
        if (m_Deduper.contains(*hash)) return;
        // Before Enqueue, because that call may write the queue to disk and Forget its hashes; a
        // hash added afterwards would make the log a duplicate when its file is read back.
        m_Deduper.insert(*hash);
    }
    Enqueue(log);
}

void LogQueue::ReceiveBatch(const JsonArray& batch) {
    for (const JsonValue& element : batch) {
        if (element.IsObject()) {
            Receive(element.AsObject());
        } else if (const std::string* text = element.GetString()) {
            JsonObjectPtr parsed;
            {
                Mantle::JsonAuthority::Scope pooled(PooledObjects(), nullptr);
                parsed = Mantle::JsonAuthority::ReadDictionary(*text);
            }
            if (parsed) Receive(parsed);
            else ReportNonFatal(VireoClientException::About(*this, "ReceiveBatch"));
        } else {
            ReportNonFatal(VireoClientException::About(*this, "ReceiveBatch"));
        }
    }
}

void LogQueue::Enqueue(const Dict& log) {
    m_Queued.push_back(log);
    EnforceMemoryBound();
    // With a cap of 7, six logs wait and the seventh triggers the steps below. A cap of zero or
    // less turns this trigger off, and only MAX_LOGS_IN_MEMORY then limits the queue here.
    if (m_QueueCap <= 0 || m_Queued.size() < static_cast<std::size_t>(m_QueueCap)) return;
    const EgressFailurePolicy policy = m_HasFullDisk
                                           ? (m_HasLowMemory ? EgressFailurePolicy::ReleaseFromQueue
                                                             : EgressFailurePolicy::KeepInQueue)
                                           : EgressFailurePolicy::OffloadToDisk;
    if (!CanSendFreely()) {
        ExplicitEgressFailed(policy);
    } else if (IsPostingRoutineRunning()) {
        ExpeditePostingQueue();
    } else {
        try {
            PostQueueNow(HalcyonCloud::CurrentEndpoints(), policy);
        } catch (...) {
            ReportCurrent();
        }
    }
}

// Drops from the front of the queue. Logs requeued after a failed post go to its back, so position
// decides, not age.
void LogQueue::EnforceMemoryBound() {
    if (m_Queued.size() <= MAX_LOGS_IN_MEMORY) return;
    const std::size_t excess = m_Queued.size() - MAX_LOGS_IN_MEMORY;
    Mantle::MConsole::Warn("HalcyonCloud: " + std::to_string(excess) +
                           " logs dropped: they could neither be sent nor written to disk.");
    std::vector<Dict> oldest(m_Queued.begin(), m_Queued.begin() + static_cast<std::ptrdiff_t>(excess));
    m_Queued.erase(m_Queued.begin(), m_Queued.begin() + static_cast<std::ptrdiff_t>(excess));
    RecycleLogs(oldest);
}

// One log is written bare, several as {"data":[a,b]}. SendQueued picks SendLog or SendBatch by the
// same size test, so the two must change together.
std::string LogQueue::WriteBody(const std::vector<Dict>& logs) {
    Mantle::JsonAuthority::Scope compact(false);
    if (logs.size() == 1) return Mantle::JsonAuthority::Write(JsonValue(logs.front()));
    auto array = std::make_shared<JsonArray>();
    array->reserve(logs.size());
    for (const Dict& log : logs) array->emplace_back(log);
    MapPtr wrapper = InternalPools::GetMap(1);
    wrapper->Entries().Set("data", JsonValue(array));
    std::string body = Mantle::JsonAuthority::Write(JsonValue(Dict(wrapper)));
    InternalPools::Return(wrapper);
    return body;
}

std::optional<engine::WebRequestHandle> LogQueue::SendQueued(const Endpoints& endpoints, bool fromRoutine,
                                                            EgressFailurePolicy policy) {
    const std::string body = WriteBody(m_Queued);
    // The completion needs its own list: m_Queued is emptied below, and m_Pending may mix the logs
    // of several requests. The maps themselves are shared, so they can be matched by pointer
    // later.
    auto batch = std::make_shared<std::vector<Dict>>(m_Queued);
    std::weak_ptr<LogQueue> weak = weak_from_this();
    auto completion = [weak, batch, fromRoutine, policy](const engine::WebResponse& response) {
        if (auto self = weak.lock()) self->OnPostCompleted(*batch, response, fromRoutine, policy);
    };
    std::optional<engine::WebRequestHandle> sent =
        m_Queued.size() == 1 ? endpoints.SendLog(body, completion) : endpoints.SendBatch(body, completion);
    // Only an accepted request moves the logs; with none, they stay in m_Queued for the caller to
    // handle. The completion must run after this line, because it looks for its logs in m_Pending.
    if (sent) MoveAppend(m_Pending, m_Queued);
    return sent;
}

void LogQueue::RunPostingRoutine(const Endpoints& endpoints) {
    m_RoutineEndpoints = endpoints;
    std::string key;
    ActiveScene::Coroutines().RunWithGuid(PostQueueRoutine(shared_from_this(), endpoints), key);
    m_KeyPostLogsRoutine = key;
}

void LogQueue::PostQueueNow(const Endpoints& endpoints, EgressFailurePolicy policy) {
    if (m_Queued.empty()) return;
    if (PreDelayPostQueue()) {
        // Makes the delayed call go through: starting from 0, PreDelayPostQueue leaves the counter
        // at 1, this raises it to MAX_PREDELAYS + 1, and the next check returns false unless the
        // counter was reset meanwhile.
        m_PreDelayTries += MAX_PREDELAYS;
        std::weak_ptr<LogQueue> weak = weak_from_this();
        Mantle::MInvoke::AfterDelay(
            [weak, endpoints, policy] {
                if (auto self = weak.lock()) self->PostQueueNow(endpoints, policy);
            },
            Mantle::TimeInterval(int64_t{200000}));
        return;
    }
    if (Schema::HasBeaverIssues()) Schema::InitBaseLog(false);
    if (HalcyonCloud::IsReadyToUpload() && endpoints.CanSend() && engine::Internet::isReachable()) {
        // The routine pauses during a direct post. KEY_SUSPENDED records that it was running, and
        // OnPostCompleted restarts it on that marker whether the post succeeded or failed.
        if (IsKey(m_KeyPostLogsRoutine) && ActiveScene::Coroutines().Halt(Mantle::CoroutineKey(*m_KeyPostLogsRoutine)))
            m_KeyPostLogsRoutine = KEY_SUSPENDED;
        if (!SendQueued(endpoints, false, policy)) {
            std::vector<Dict> unsendable;
            unsendable.swap(m_Queued);
            ReportNonFatal(VireoClientException::About(*this, "PostQueueNow"));
            ExplicitEgressFailed(policy);
            RecycleLogs(unsendable);
            // Nothing is in flight to restart the halted routine.
            if (m_KeyPostLogsRoutine && *m_KeyPostLogsRoutine == KEY_SUSPENDED) RunPostingRoutine(m_RoutineEndpoints);
        }
        return;
    }
    ExplicitEgressFailed(policy);
}

void LogQueue::OnPostCompleted(const std::vector<Dict>& batch, const engine::WebResponse& response, bool fromRoutine,
                               EgressFailurePolicy policy) {
    // Only this request's logs leave the pending list: another request may still be in flight.
    std::vector<Dict> mine;
    // Matched by pointer, not by content. Logs that Drop or ReclaimPendingLogs has removed from
    // m_Pending in the meantime are not found, so they are neither recycled nor queued a second
    // time here.
    std::erase_if(m_Pending, [&](const Dict& log) {
        if (std::find(batch.begin(), batch.end(), log) == batch.end()) return false;
        mine.push_back(log);
        return true;
    });
    if (GoodBoyWebRequest(response)) {
        m_FailedPosts = 0;
        RecycleLogs(mine);
    } else if (IsPermanentRefusal(response)) {
        // Sending these again would be refused again, at every later post.
        SetAside(mine, response);
        RecycleLogs(mine);
    } else {
        ++m_FailedPosts;
        std::vector<Dict> back = std::move(mine);
        MoveAppend(m_Queued, back);
        // A post from the routine skips the policy: the logs are back in the queue and its next
        // round can try them again.
        if (!fromRoutine) ExplicitEgressFailed(policy);
        // Failures count in a row, since a success sets the counter to zero. After the offload it
        // starts again from zero, so later logs get the full number of tries.
        if (m_FailedPosts >= MAX_TRANSIENT_RETRIES && !m_Queued.empty()) {
            Mantle::MConsole::Warn("HalcyonCloud: " + std::to_string(m_FailedPosts) +
                                   " uploads failed in a row; the queue waits on disk for the next start.");
            m_FailedPosts = 0;
            ExplicitEgressFailed(EgressFailurePolicy::OffloadToDisk);
        }
        // Requeued logs did not pass through Enqueue, so the bound is checked here too.
        EnforceMemoryBound();
    }
    if (!fromRoutine && m_KeyPostLogsRoutine && *m_KeyPostLogsRoutine == KEY_SUSPENDED)
        RunPostingRoutine(m_RoutineEndpoints);
}

void LogQueue::SetAside(const std::vector<Dict>& batch, const engine::WebResponse& response) {
    if (batch.empty()) return;
    const std::string folder = m_LogDirectory + "/" + REJECTED_FOLDER;
    auto logs = std::make_shared<JsonArray>();
    for (const Dict& log : batch) logs->emplace_back(log);
    const std::string reason = "HTTP " + std::to_string(response.code) + (response.error.empty() ? "" : ": " + response.error);
    auto record = Mantle::MakeJsonObject({{"reason", JsonValue(reason)},
                                          {"status", JsonValue(static_cast<int64_t>(response.code))},
                                          {"body", JsonValue(response.body.substr(0, 512))},
                                          {"logs", JsonValue(logs)}});
    Mantle::MConsole::Error("HalcyonCloud: the service refused " + std::to_string(batch.size()) + " logs (" + reason +
                            "); they are kept aside and not sent again.");
    if (!Filesystem::TryWriteJson(NextFilePath(folder), JsonValue(record), false)) return;
    std::vector<Mantle::FileInfo> kept = Filesystem::GetFiles(folder);
    if (kept.size() <= MAX_REJECTED_FILES) return;
    // Names are decimal numbers, so the shorter one is the smaller: 999 sorts before 1000, where
    // comparing text alone would put 1000 first. The oldest files come first and are deleted.
    std::sort(kept.begin(), kept.end(), [](const Mantle::FileInfo& a, const Mantle::FileInfo& b) {
        return a.Name().size() != b.Name().size() ? a.Name().size() < b.Name().size() : a.Name() < b.Name();
    });
    for (std::size_t i = 0; i + MAX_REJECTED_FILES < kept.size(); ++i) Filesystem::TryDelete(&kept[i]);
}

// The policy is a bit set: 1 writes the queue to disk, 2 releases it. So 1 writes and keeps the
// logs, 3 writes and then empties the queue, 2 drops without writing, and 0 leaves everything as
// it is.
void LogQueue::ExplicitEgressFailed(EgressFailurePolicy policy) {
    const auto bits = static_cast<int32_t>(policy);
    if (bits & 1) BlitToDisk((bits & 2) != 0);
    else if (bits & 2) Drop();
}

std::string LogQueue::NextFilePath(const std::string& folder) const {
    // Named by the time in Unix milliseconds; a name already taken (two writes in one
    // millisecond) moves on to the next, so a later write never replaces an earlier file.
    auto millis = static_cast<int64_t>(std::floor(Mantle::DateTimes::NowUnixMillis()));
    std::string path = folder + "/" + std::to_string(millis);
    while (Filesystem::PathExists(path)) path = folder + "/" + std::to_string(++millis);
    return path;
}

// Without clear, the logs stay queued, and as long as their hashes stay in m_Deduper, reading the
// file back adds no second copy of a log with a uuid. After a failed write the queue is kept even
// when clear is set.
void LogQueue::BlitToDisk(bool clear) {
    // Lifted again once LoadFromDiskRoutine manages to delete a file.
    if (m_HasFullDisk) return;
    if (!m_Queued.empty()) {
        auto logs = std::make_shared<JsonArray>();
        logs->reserve(m_Queued.size());
        for (const Dict& log : m_Queued) logs->emplace_back(log);
        // Written to a temporary file and renamed: a kill mid-write leaves no torn file.
        if (!Filesystem::TryWriteJson(NextFilePath(m_LogDirectory), JsonValue(logs), false)) {
            if (Filesystem::GetLastIOResult() == Mantle::IOResult::DiskFull) {
                m_HasFullDisk = true;
                if (CanSendFreely()) ExpeditePostingQueue();
            }
            return;
        }
        StopLoadingFromDisk(true);
    }
    if (clear) {
        // Logs that left memory for a file are no duplicates when the file is read back.
        Forget(m_Queued);
        std::vector<Dict> written;
        written.swap(m_Queued);
        // Last, because recycling clears the maps and Forget still needs their uuid.
        RecycleLogs(written);
    }
}

void LogQueue::Forget(const std::vector<Dict>& logs) {
    for (const Dict& log : logs) {
        if (!log) continue;
        if (std::optional<int32_t> hash = UuidHash(*log))
            if (auto it = m_Deduper.find(*hash); it != m_Deduper.end()) m_Deduper.erase(it);
    }
}

void LogQueue::RecycleLogs(std::vector<Dict>& logs) {
    if (m_HasLowMemory) logs.clear();
    else InternalPools::ReturnChildren(logs);
}

bool LogQueue::TryReadQueueFile(const std::string& path, JsonArrayPtr& logs) {
    Mantle::JsonAuthority::Scope pooled(PooledObjects(), nullptr);
    return Filesystem::TryReadJsonArray(path, logs) && logs != nullptr;
}

// Taking self by value keeps the queue alive as long as the coroutine frame exists. The files are
// listed once, so a file written during the load waits for a later one.
engine::Routine LogQueue::LoadFromDiskRoutine(std::shared_ptr<LogQueue> self) {
    std::vector<Mantle::FileInfo> files = Filesystem::GetFiles(self->m_LogDirectory);
    for (Mantle::FileInfo& file : files) {
        if (HalcyonCloud::IsCollectionDisabled()) co_return;
        co_await engine::nextFrame();
        JsonArrayPtr logs;
        if (!TryReadQueueFile(file.FullName(), logs)) {
            Filesystem::TryDelete(&file);
            continue;
        }
        co_await engine::nextFrame();
        // Taking the logs in may post or write the queue, which stops this routine: it is not
        // halted in the middle of its own step but ends here, once the file is gone.
        self->m_ReceivingFromFile = true;
        try {
            self->ReceiveBatch(*logs);
        } catch (...) {
            ReportCurrent();
        }
        self->m_ReceivingFromFile = false;
        // Deleted in the same step: a file whose logs are in memory would send them again after
        // a restart if the routine stopped before it came to the delete.
        if (Filesystem::TryDelete(&file)) self->m_HasFullDisk = false;
        if (self->m_LoadingStopped) co_return;
        co_await engine::nextFrame();
    }
    // StartLoadingFromDisk runs only without a stored key, so this marker blocks another load
    // until ResetLoadFromDisk.
    self->m_KeyLoadFilesRoutine = KEY_DONE;
}

// True when a load was halted or will end itself after the current file. Callers overwrite the key
// afterwards, so m_LoadingStopped is what tells the routine to end.
bool LogQueue::HaltLoading() {
    if (!IsKey(m_KeyLoadFilesRoutine)) return false;
    if (m_ReceivingFromFile) {
        m_LoadingStopped = true;
        return true;
    }
    return ActiveScene::Coroutines().Halt(Mantle::CoroutineKey(*m_KeyLoadFilesRoutine));
}

void LogQueue::StartLoadingFromDisk() {
    if (m_KeyLoadFilesRoutine) return;
    m_LoadingStopped = false;
    std::string key;
    ActiveScene::Coroutines().RunWithGuid(LoadFromDiskRoutine(shared_from_this()), key);
    // A routine that ended in its first step has set its marker already.
    if (!m_KeyLoadFilesRoutine) m_KeyLoadFilesRoutine = key;
}

void LogQueue::StopLoadingFromDisk(bool untilReset) {
    // With nothing to halt the key is left alone, so a load already marked done or suspended is
    // not reopened.
    if (!HaltLoading()) return;
    if (untilReset) m_KeyLoadFilesRoutine = KEY_DONE;
    else m_KeyLoadFilesRoutine.reset();
}

void LogQueue::ResetLoadFromDisk() {
    HaltLoading();
    m_KeyLoadFilesRoutine.reset();
}

void LogQueue::StartPostingQueue(const Endpoints& endpoints) {
    if (IsPostingRoutineRunning()) return;
    m_Yielding = false;
    m_PreDelayTries = 0;
    RunPostingRoutine(endpoints);
}

void LogQueue::StopPostingQueue() {
    if (IsKey(m_KeyPostLogsRoutine)) ActiveScene::Coroutines().Halt(Mantle::CoroutineKey(*m_KeyPostLogsRoutine));
    m_Yielding = false;
    m_KeyPostLogsRoutine.reset();
}

void LogQueue::ExpeditePostingQueue() {
    HaltLoading();
    m_KeyLoadFilesRoutine = KEY_SUSPENDED;
    // Only a suspended routine, or one waiting after its send step, is restarted, which cuts the
    // interval wait short. One still in its pre-delay has m_Yielding false and is left to go on
    // towards its post.
    if (!m_KeyPostLogsRoutine || (!m_Yielding && *m_KeyPostLogsRoutine != KEY_SUSPENDED)) return;
    if (IsKey(m_KeyPostLogsRoutine)) ActiveScene::Coroutines().Halt(Mantle::CoroutineKey(*m_KeyPostLogsRoutine));
    m_Yielding = false;
    RunPostingRoutine(HalcyonCloud::CurrentEndpoints());
}

bool LogQueue::PreDelayPostQueue() {
    // Calls 0 to MAX_PREDELAYS - 1 may ask for a wait; after that, posting goes ahead without
    // waiting for the country lookup or the files still loading.
    const int32_t taken = m_PreDelayTries++;
    if (taken >= MAX_PREDELAYS) return false;
    if (Mantle::DeviceSpy::GeoIP::IsFetching()) return true;
    if (IsLoadingRoutineRunning()) return true;
    return !Mantle::DeviceSpy::GeoIP::FetchIfStale(HalcyonCloud::Advanced::GeoIPRequestInterval(),
                                                   HalcyonCloud::DEFAULT_WWW_TIMEOUT)
                ->IsCompleted();
}

bool LogQueue::GoodBoyWebRequest(const engine::WebResponse& request) {
    try {
        if (!Mantle::WebRequests::Succeeded(&request)) return false;
        m_PreDelayTries = 0;
        HalcyonCloud::NotifyLogsSent();
        return true;
    } catch (...) {
        ReportCurrent();
        return false;
    }
}

// Endpoints come by value because the coroutine outlives the call that starts it; a reference
// could dangle after the first suspension.
engine::Routine LogQueue::PostQueueRoutine(std::shared_ptr<LogQueue> self, Endpoints endpoints) {
    if (engine::Time::frameCount() <= 5)
        for (int i = 0; i < 6; ++i) co_await engine::nextFrame();
    while (self->PreDelayPostQueue()) {
        // Steps spent waiting for the country lookup are not counted.
        if (Mantle::DeviceSpy::GeoIP::IsFetching()) --self->m_PreDelayTries;
        co_await engine::waitFrames(3);
    }
    if (Schema::HasBeaverIssues()) {
        Schema::InitBaseLog(false);
        co_await engine::nextFrame();
    }
    for (;;) {
        if (HalcyonCloud::IsCollectionDisabled()) co_return;
        if (!self->m_Queued.empty() && engine::Internet::isReachable()) {
            std::optional<engine::WebRequestHandle> sent =
                self->SendQueued(endpoints, true, EgressFailurePolicy::KeepInQueue);
            self->m_Yielding = true;
            if (sent) {
                // Polled frame by frame: a halt while a predicate wait holds the handle would
                // release the handle's state twice (the compiler destroys that temporary twice).
                const engine::WebRequestHandle handle = *sent;
                while (!handle.isDone()) co_await engine::nextFrame();
            } else {
                // Left in m_Queued, the same logs would be tried again in later rounds.
                std::vector<Dict> unsendable;
                unsendable.swap(self->m_Queued);
                ReportNonFatal(VireoClientException::About(*self, "PostQueueRoutine"));
                self->RecycleLogs(unsendable);
            }
        } else {
            self->m_Yielding = true;
        }
        Mantle::IntervalWait wait = self->m_PostInterval.Yield(false);
        co_await wait;
        self->m_Yielding = false;
    }
}

// m_Pending is left out, because the body of those logs is already written. In a dictionary that
// is not the client's own, only an existing key is overwritten; none is added.
void LogQueue::RemapBaseValue(const std::string& key, const JsonValue& value) {
    for (const Dict& log : m_Queued) {
        if (VireoMap* map = AsPooledMap(log)) map->Entries().Remap(key, value);
        else if (log && log->ContainsKey(key)) log->Set(key, value);
    }
}

// Also forgets the logs in flight: their completion then finds nothing pending to recycle or
// requeue. With m_Deduper cleared, a log seen before is accepted again.
void LogQueue::Drop() {
    m_Queued.clear();
    m_Pending.clear();
    m_Deduper.clear();
}

void LogQueue::OnLowMemory() {
    StopLoadingFromDisk(true);
    m_HasLowMemory = true;
}

// A completion that arrives later finds these logs no longer pending and leaves them in the queue.
void LogQueue::ReclaimPendingLogs() {
    if (m_Pending.empty()) return;
    MoveAppend(m_Queued, m_Pending);
}

}  // namespace Larkspan::Vireo
