/*
 * At startup on Android, asks a Java plug-in how earlier processes of the app ended, adds new
 * crashes and ANRs to running totals, and logs an event for each new main-process exit.
 * InitializeOnLoad starts the chain: GetApplicationExitInfo calls the plug-in and parses its
 * reply, then OnAppLaunchExitInfo filters the records, has ProcessNewExitInfo count them and logs
 * the result. The settings keep the totals, the newest handled timestamp and the last started
 * version; the state behind S() mirrors the totals for the static getters. Totals must be loaded
 * before new exits are counted.
 */
#include "analytics/exitinfo/ApplicationExitInfoManager.h"

#include "analytics/vireo/HalcyonCloud.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "engine/time/DateTime.h"
#include "framework/util/ApplicationInfo.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace Larkspan {

namespace {

// Kept outside the component so that the static getters work without an instance. The four totals
// mirror their settings keys, while wasInstability is not stored and describes just the exits
// found by this start.
struct ManagerState {
    engine::Handle<ApplicationExitInfoManager> instance;
    bool wasInstability = false;
    int32_t totalCrashCount = 0;
    int32_t totalUserPerceivedCrashCount = 0;
    int32_t totalANRCount = 0;
    int32_t totalUserPerceivedANRCount = 0;
};

// The state is created on first use, and the reset hook is registered along with it, once. Being
// static, the state can be used by the hook's lambda without a capture.
ManagerState& S() {
    static ManagerState s;
    static engine::ResetOnTestReset reset{"ApplicationExitInfoManager", [] { s = ManagerState{}; }};
    return s;
}

// The field under `key` when present and not null, checked for its kind.
const engine::Value* Field(const engine::ValueMap& object, const char* key, bool (engine::Value::*is)() const) {
    // A missing key and an explicit null are treated alike: the caller gets nullptr and leaves its
    // default in place. A value of the wrong kind throws, which makes GetApplicationExitInfo
    // reject the whole reply.
    const engine::Value* value = object.find(key);
    if (!value || value->isNone()) return nullptr;
    if (!(value->*is)()) throw std::invalid_argument(std::string("exit info field \"") + key + "\" has the wrong kind");
    return value;
}

void Read(const engine::ValueMap& object, const char* key, std::string& into) {
    if (const engine::Value* v = Field(object, key, &engine::Value::isText)) into = v->asText();
}

void Read(const engine::ValueMap& object, const char* key, int64_t& into) {
    if (const engine::Value* v = Field(object, key, &engine::Value::isInt)) into = v->asInt();
}

void Read(const engine::ValueMap& object, const char* key, int32_t& into) {
    if (const engine::Value* v = Field(object, key, &engine::Value::isInt)) {
        // Checked in 64 bits before narrowing. A value of 3000000000 would otherwise turn into
        // -1294967296 and look like a real reading.
        const int64_t wide = v->asInt();
        if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
            throw std::invalid_argument(std::string("exit info field \"") + key + "\" is out of range");
        into = static_cast<int32_t>(wide);
    }
}

bool IsCrash(const ApplicationExitInfo& info) {
    return info.reason == ApplicationExitInfoManager::REASON_CRASH ||
           info.reason == ApplicationExitInfoManager::REASON_CRASH_NATIVE;
}

// Adds to the total in memory and writes the sum, not the increment, so the memory value must
// already hold the stored total. Saving the settings is left to the caller.
void StoreTotal(const char* key, int32_t& total, int32_t added) {
    if (added <= 0) return;
    total += added;
    engine::Settings::setInt(key, total);
}

}  // namespace

// Turns the plug-in's reply into typed records and throws std::invalid_argument on malformed
// input. One bad record discards the whole reply, so no partial list reaches the counting.
ExitInfoResponse ExitInfoResponse::FromJson(const std::string& text) {
    engine::Outcome<engine::Value> parsed = engine::Json::parse(text);
    if (!parsed) throw std::invalid_argument("exit info reply is no JSON: " + parsed.error());
    const engine::ValueMap* root = parsed.value().ifMap();
    if (!root) throw std::invalid_argument("exit info reply is no JSON object");
    ExitInfoResponse response;
    if (const engine::Value* v = Field(*root, "success", &engine::Value::isBool)) response.success = v->asBool();
    Read(*root, "error", response.error);
    if (const engine::Value* list = Field(*root, "exitInfoList", &engine::Value::isList)) {
        // Filled on the side and assigned at the end, so exitInfoList stays unset when the reply
        // has no list. OnAppLaunchExitInfo tells that case, which it warns about, from an empty
        // list, which it passes over silently.
        std::vector<ApplicationExitInfo> records;
        for (const engine::Value& entry : list->asList()) {
            const engine::ValueMap* object = entry.ifMap();
            if (!object) throw std::invalid_argument("exit info record is no JSON object");
            ApplicationExitInfo info;
            Read(*object, "reason", info.reason);
            Read(*object, "reasonString", info.reasonString);
            Read(*object, "timestamp", info.timestamp);
            Read(*object, "pid", info.pid);
            Read(*object, "processName", info.processName);
            Read(*object, "description", info.description);
            Read(*object, "importance", info.importance);
            Read(*object, "pss", info.pss);
            Read(*object, "rss", info.rss);
            Read(*object, "anrName", info.anrName);
            Read(*object, "anrStackTrace", info.anrStackTrace);
            records.push_back(std::move(info));
        }
        response.exitInfoList = std::move(records);
    }
    return response;
}

// --- the manager's life --------------------------------------------------------------------

void ApplicationExitInfoManager::RegisterInitializeOnLoad() {
    // The hook is registered on every platform; the platform is tested when the hook runs.
    engine::Application::addStartupHook(engine::StartupPhase::BeforeFirstScene, OBJECT_NAME, [] {
        if (engine::Application::identity().platform == engine::Platform::Android) InitializeOnLoad();
    });
}

ApplicationExitInfoManager* ApplicationExitInfoManager::Instance() {
    if (ApplicationExitInfoManager* existing = S().instance.get()) return existing;
    engine::SceneObject* object = engine::SceneObject::create(OBJECT_NAME);
    object->addComponent<ApplicationExitInfoManager>();
    // Read again because onCreate, not this function, stores the instance. The result can be null
    // if onCreate has not stored one, so callers must check it.
    return S().instance.get();
}

void ApplicationExitInfoManager::onCreate() {
    ManagerState& s = S();
    // A second copy removes its own scene object and returns before touching the plug-in, leaving
    // the first instance in charge.
    if (s.instance && s.instance.get() != this) {
        engine::Object::destroy(&sceneObject());
        return;
    }
    s.instance = engine::Handle<ApplicationExitInfoManager>(this);
    engine::Object::dontDestroyOnLoad(&sceneObject());
    try {
        engine::JavaClass plugin(PLUGIN_CLASS);
        // An invalid class leaves pluginClass empty without a log line here;
        // GetApplicationExitInfo reports it when it is called.
        if (plugin.valid()) pluginClass = std::move(plugin);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Failed to initialize ApplicationExitInfo plugin: ") + e.what());
    }
}

void ApplicationExitInfoManager::onDestroy() {
    // The comparison keeps a duplicate that is being destroyed from clearing the handle of the
    // real instance.
    if (S().instance.get() == this) S().instance = {};
}

// Chooses between a fresh baseline and a normal check by comparing the running version with the
// one stored by the previous start. After a change, the totals return to zero and the plug-in is
// not asked at all.
void ApplicationExitInfoManager::InitializeOnLoad() {
    ApplicationExitInfoManager* manager = Instance();
    const std::string version = ApplicationInfo::Version();
    if (version != engine::Settings::getString(LAST_APP_VERSION, "")) {
        // Exits from before an update, and the first start of an install, are never reported.
        ResetInstabilityCounts();
        // Must follow the reset, which deletes this same key. With the present moment as the mark,
        // the next start of this version takes up just the exits that happen after it.
        engine::Settings::setString(LAST_PROCESSED_TIMESTAMP, std::to_string(engine::DateTime::utcNow().toUnixMilliseconds()));
    } else {
        // Must come before the request, because new exits are added to these values and the sums
        // are written back. With 5 crashes stored and 1 new, skipping this step would store 1
        // instead of 6.
        InitializeLocalVariables();
        // The callback runs inside this call, so the exits are counted and logged before the
        // version is stored below.
        if (manager) manager->GetApplicationExitInfo(MAX_RESULTS, &OnAppLaunchExitInfo);
    }
    engine::Settings::setString(LAST_APP_VERSION, version);
    engine::Settings::save();
}

void ApplicationExitInfoManager::ResetInstabilityCounts() {
    ManagerState& s = S();
    s.totalCrashCount = s.totalUserPerceivedCrashCount = s.totalANRCount = s.totalUserPerceivedANRCount = 0;
    // Deleting is enough to zero the totals, since InitializeLocalVariables reads a missing key as
    // 0. The handled mark goes too, and the caller sets a new one.
    for (const char* key : {TOTAL_CRASH_COUNT, TOTAL_USER_PERCEIVED_CRASH_COUNT, TOTAL_ANR_COUNT,
                            TOTAL_USER_PERCEIVED_ANR_COUNT, LAST_PROCESSED_TIMESTAMP})
        engine::Settings::deleteKey(key);
    engine::Settings::save();
}

void ApplicationExitInfoManager::InitializeLocalVariables() {
    ManagerState& s = S();
    s.wasInstability = false;
    s.totalCrashCount = engine::Settings::getInt(TOTAL_CRASH_COUNT, 0);
    s.totalUserPerceivedCrashCount = engine::Settings::getInt(TOTAL_USER_PERCEIVED_CRASH_COUNT, 0);
    s.totalANRCount = engine::Settings::getInt(TOTAL_ANR_COUNT, 0);
    s.totalUserPerceivedANRCount = engine::Settings::getInt(TOTAL_USER_PERCEIVED_ANR_COUNT, 0);
}

// --- the plug-in's records -----------------------------------------------------------------

void ApplicationExitInfoManager::GetApplicationExitInfo(int maxResults, const ExitInfoCallback& callback) {
    if (!pluginClass) {
        engine::Log::error("Plugin not initialized");
        // The callback still gets a response, carrying the error text, so a caller learns of the
        // failure in the same way as for a failed call.
        if (callback) {
            ExitInfoResponse failed;
            failed.error = "Plugin not initialized";
            callback(&failed);
        }
        return;
    }
    ExitInfoResponse response;
    // Covers both the Java call and the parsing, so an exception from either becomes one failed
    // response with its message.
    try {
        response = ExitInfoResponse::FromJson(pluginClass->callStatic<std::string>("getApplicationExitInfo", maxResults));
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Error calling plugin: ") + e.what());
        ExitInfoResponse failed;
        failed.error = e.what();
        if (callback) callback(&failed);
        return;
    }
    const size_t count = response.exitInfoList ? response.exitInfoList->size() : 0;
    engine::Log::info("Retrieved " + std::to_string(count) + " exit info records");
    // Outside the try block, so an exception thrown by the callback is not reported as a plug-in
    // error. The response is a local variable: the callback must copy whatever it wants to keep.
    if (callback) callback(&response);
}

void ApplicationExitInfoManager::OnAppLaunchExitInfo(const ExitInfoResponse* response) {
    if (!response) {
        engine::Log::warning("Received null response");
        return;
    }
    if (!response->success) {
        engine::Log::warning("Exit info check failed: " + response->error);
        return;
    }
    if (!response->exitInfoList) {
        engine::Log::warning("Exit exitInfoList is null");
        return;
    }
    if (response->exitInfoList->empty()) return;
    engine::Log::info("Found " + std::to_string(response->exitInfoList->size()) + " exit records on app launch");
    const std::string package = ApplicationInfo::BundleId();
    // Android names an app's private extra processes with a colon. For the package
    // com.example.game, the process com.example.game is kept and com.example.game:push is dropped;
    // a name without a colon is kept even if it differs from the package. Dropped records are
    // neither counted nor logged, and they do not move the handled mark.
    std::vector<ApplicationExitInfo> mainProcess;
    for (const ApplicationExitInfo& info : *response->exitInfoList)
        if (info.processName == package || info.processName.find(':') == std::string::npos) mainProcess.push_back(info);
    if (mainProcess.empty()) {
        engine::Log::warning("No main process exits found");
        return;
    }
    // This function is static and ProcessNewExitInfo needs an object, so the instance is looked up
    // again here.
    ApplicationExitInfoManager* manager = S().instance.get();
    if (!manager) {
        engine::Log::error("[ApplicationExitInfoManager] Instance was destroyed before callback completed.");
        return;
    }
    const std::vector<ApplicationExitInfo> fresh = manager->ProcessNewExitInfo(mainProcess);
    // Judged from the new exits alone: a crash already handled by an earlier start does not set
    // the flag again.
    S().wasInstability = std::any_of(fresh.begin(), fresh.end(), [](const ApplicationExitInfo& info) {
        return IsCrash(info) || info.reason == REASON_ANR;
    });
    // The totals are final by now, so all events of one start carry the same figures. With 5
    // crashes stored and 2 new, both events report 7.
    for (const ApplicationExitInfo& info : fresh) LogAppDeathEvent(info);
}

// Picks out the exits after the stored mark, counts them, moves the mark and returns them oldest
// first. With a mark of 100 and timestamps 130, 120, 100, 90, the loop stops at 100, the result is
// 120, 130 and the new mark is 130. The input must be ordered newest first, or the early stop
// would skip new exits.
std::vector<ApplicationExitInfo> ApplicationExitInfoManager::ProcessNewExitInfo(
    const std::vector<ApplicationExitInfo>& exitInfoList) {
    const int64_t lastHandled = GetLastProcessedTimestamp();
    // Starting from the old mark means the stored timestamp cannot move backwards.
    int64_t newest = lastHandled;
    int32_t crashes = 0, userPerceivedCrashes = 0, anrs = 0, userPerceivedANRs = 0;
    std::vector<ApplicationExitInfo> fresh;
    for (const ApplicationExitInfo& info : exitInfoList) {
        // Newest first: the first exit already handled ends the new ones.
        if (info.timestamp <= lastHandled) break;
        fresh.push_back(info);
        if (IsCrash(info)) {
            ++crashes;
            // A foreground crash is counted twice on purpose of the totals: once among all crashes
            // and once in the user-perceived subset. ANRs follow the same scheme.
            if (info.importance == IMPORTANCE_FOREGROUND) ++userPerceivedCrashes;
        } else if (info.reason == REASON_ANR) {
            ++anrs;
            if (IsUserPerceivedANR(info)) ++userPerceivedANRs;
        }
        newest = std::max(newest, info.timestamp);
    }
    std::reverse(fresh.begin(), fresh.end());
    if (!fresh.empty()) {
        // Moves for any new exit, including one that is neither a crash nor an ANR; otherwise such
        // an exit would be logged again at each start.
        SetLastProcessedTimestamp(newest);
        if (crashes > 0 || userPerceivedCrashes > 0 || anrs > 0 || userPerceivedANRs > 0)
            UpdateInstabilityCounts(crashes, userPerceivedCrashes, anrs, userPerceivedANRs);
        // One save covers the mark and the totals, and it comes before the caller logs the events.
        // An exit is therefore not counted again if the process ends while events are being sent.
        engine::Settings::save();
        const ManagerState& s = S();
        engine::Log::info("Processed " + std::to_string(fresh.size()) + " new exit(s): " + std::to_string(crashes) +
                          " crashes (" + std::to_string(userPerceivedCrashes) + " user-perceived), " +
                          std::to_string(anrs) + " ANRs (" + std::to_string(userPerceivedANRs) + " user-perceived). " +
                          "Total crashes: " + std::to_string(s.totalCrashCount) +
                          ", Total user_perceived_crashes: " + std::to_string(s.totalUserPerceivedCrashCount) +
                          ", Total ANRs: " + std::to_string(s.totalANRCount) +
                          ", Total user_perceived_ANRs: " + std::to_string(s.totalUserPerceivedANRCount));
    }
    return fresh;
}

int64_t ApplicationExitInfoManager::GetLastProcessedTimestamp() const {
    const std::string stored = engine::Settings::getString(LAST_PROCESSED_TIMESTAMP, "0");
    int64_t value = 0;
    const char* end = stored.data() + stored.size();
    const std::from_chars_result parsed = std::from_chars(stored.data(), end, value);
    // The whole text must be a number that fits: an empty string, "12x" and an overflowing value
    // all give 0. A mark of 0 makes every record with a positive timestamp count as new.
    return parsed.ec == std::errc() && parsed.ptr == end ? value : 0;
}

void ApplicationExitInfoManager::SetLastProcessedTimestamp(int64_t timestamp) {
    engine::Settings::setString(LAST_PROCESSED_TIMESTAMP, std::to_string(timestamp));
}

void ApplicationExitInfoManager::UpdateInstabilityCounts(int32_t newCrashes, int32_t newUserPerceivedCrashes,
                                                         int32_t newANRs, int32_t newUserPerceivedANRs) {
    ManagerState& s = S();
    // Each total is written separately and just when it grew, so a start with one background crash
    // touches a single key.
    StoreTotal(TOTAL_CRASH_COUNT, s.totalCrashCount, newCrashes);
    StoreTotal(TOTAL_USER_PERCEIVED_CRASH_COUNT, s.totalUserPerceivedCrashCount, newUserPerceivedCrashes);
    StoreTotal(TOTAL_ANR_COUNT, s.totalANRCount, newANRs);
    StoreTotal(TOTAL_USER_PERCEIVED_ANR_COUNT, s.totalUserPerceivedANRCount, newUserPerceivedANRs);
}

// --- kinds and the event -------------------------------------------------------------------

bool ApplicationExitInfoManager::IsUserPerceivedANR(const ApplicationExitInfo& info) {
    // Rests on the wording of Android's description, matched with exact case. An input timeout
    // means the user was waiting for a response; an ANR with another description, or none, counts
    // as not user-perceived.
    return info.reason == REASON_ANR && !info.description.empty() &&
           info.description.find("Input dispatching timed out") != std::string::npos;
}

bool ApplicationExitInfoManager::IsUserPerceivedCrash(const ApplicationExitInfo& info) {
    // The same test as the count in ProcessNewExitInfo. The two must stay in step, or the event's
    // type would disagree with its totals.
    return IsCrash(info) && info.importance == IMPORTANCE_FOREGROUND;
}

std::optional<std::string> ApplicationExitInfoManager::GetInstabilityType(const ApplicationExitInfo& info) {
    // Crashes and ANRs each split into two types, so a native crash in the foreground gives
    // "user_perceived_crash". Other reasons have no type.
    if (IsCrash(info)) return IsUserPerceivedCrash(info) ? "user_perceived_crash" : "non_user_perceived_crash";
    if (info.reason == REASON_ANR) return IsUserPerceivedANR(info) ? "user_perceived_anr" : "non_user_perceived_anr";
    return std::nullopt;
}

void ApplicationExitInfoManager::LogAppDeathEvent(const ApplicationExitInfo& info) {
    using Vireo::JsonValue;
    const ManagerState& s = S();
    // An exit that is neither a crash nor an ANR still sends the instability_type attribute, with
    // an empty JSON value in place of a name.
    const std::optional<std::string> type = GetInstabilityType(info);
    Vireo::EventBuilder event = Vireo::HalcyonCloud::BuildEvent("App Death", std::nullopt)
                                    .Attribute("reason", JsonValue(info.reason))
                                    .Attribute("reason_string", JsonValue(info.reasonString))
                                    .Attribute("description", JsonValue(info.description))
                                    .Attribute("timestamp", JsonValue(info.timestamp))
                                    .Attribute("process_name", JsonValue(info.processName))
                                    .Attribute("pid", JsonValue(info.pid))
                                    .Attribute("importance", JsonValue(info.importance))
                                    .Attribute("pss", JsonValue(info.pss))
                                    .Attribute("rss", JsonValue(info.rss))
                                    .Attribute("instability_type", type ? JsonValue(*type) : JsonValue())
                                    .Attribute("total_crash_count", JsonValue(s.totalCrashCount))
                                    .Attribute("user_perceived_crash_count", JsonValue(s.totalUserPerceivedCrashCount))
                                    .Attribute("total_anr_count", JsonValue(s.totalANRCount))
                                    .Attribute("user_perceived_anr_count", JsonValue(s.totalUserPerceivedANRCount));
    // Added after the chain so that these two attributes are left out altogether when they have no
    // text.
    if (!info.anrName.empty()) event.Attribute("anr_name", JsonValue(info.anrName));
    if (!info.anrStackTrace.empty()) event.Attribute("anr_stack_trace", JsonValue(info.anrStackTrace));
    event.LogNow();
}

// These getters read the shared state without creating the manager. Before the startup hook has
// run, and on platforms other than Android, they return false and 0.
bool ApplicationExitInfoManager::WasInstability() { return S().wasInstability; }
int32_t ApplicationExitInfoManager::TotalCrashCount() { return S().totalCrashCount; }
int32_t ApplicationExitInfoManager::TotalUserPerceivedCrashCount() { return S().totalUserPerceivedCrashCount; }
int32_t ApplicationExitInfoManager::TotalANRCount() { return S().totalANRCount; }
int32_t ApplicationExitInfoManager::TotalUserPerceivedANRCount() { return S().totalUserPerceivedANRCount; }

}  // namespace Larkspan
