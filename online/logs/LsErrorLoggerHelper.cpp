/*
 * Takes error reports through a queue, a request and its reply, and keeps on disk what has been
 * delivered. Log puts a new report into queuedLogs, Send posts one at a time under isSending, and
 * OnLogFinished moves a delivered report to cachedErrors, saves and goes on with the queue. The
 * file holds cachedErrors only; queuedLogs lives in memory. Initialize has to come first, as it
 * loads the cache and sets the buildVersion that goes out with the reports.
 */
#include "online/logs/LsErrorLoggerHelper.h"

#include "engine/json/Json.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/ApplicationInfo.h"
#include "framework/util/SceneObjectApi.h"

#include <algorithm>
#include <utility>

namespace Larkspan {

namespace {

// Each entry becomes a JSON text of its own, and saveRoutine puts these texts into an outer array.
// LoadCache therefore parses twice, first the array and then each element.
std::string textForm(const LsErrorLoggerHelper::Error& e) {
    return engine::Json::write(
               engine::Value::map({{"description", engine::Value(e.description)}, {"additionalInfo", engine::Value(e.additionalInfo)}}))
        .value();
}

bool optedOut() { return engine::Settings::getInt(SaveKeys::IS_OPT_OUT, 0) == 1; }

engine::Routine saveRoutine() {
    auto& helper = LsErrorLoggerHelper::Instance();
    for (;;) {
        engine::ValueList elements;
        for (const auto& e : helper.cachedErrors) elements.emplace_back(textForm(e));
        FileHelper::SaveFile(Paths::DocumentsDirectory(), LsErrorLoggerHelper::FILE_NAME,
                             engine::Json::write(engine::Value(std::move(elements))).value(), true);
        // isSaving stays set during this wait, so calls to Save only set isSavingQueued. Three
        // such calls lead to one further write, which builds the list anew and covers them all.
        co_await engine::nextFrame();
        helper.isSaving = false;
        // Nothing suspends between clearing isSaving and setting it again below, so no second
        // routine can start in between.
        if (!helper.isSavingQueued) break;
        helper.isSavingQueued = false;
        helper.isSaving = true;
    }
}

}  // namespace

std::string LsErrorLoggerHelper::BuildVersion() {
    return ApplicationInfo::Version() + (GlobalContext::Environment().IsDebugBuild() ? "d" : "");
}

void LsErrorLoggerHelper::Initialize() {
    buildVersion = BuildVersion();
    if (!engine::Application::isPlaying()) return;
    LoadCache();
    std::string stored = engine::Settings::getString(SaveKeys::LS_ERROR_LOGGER_VERSION, "");
    // The cache counts for one build only. With a missing or different stored version, file and
    // list are dropped and each description may be sent again. A debug build differs too: 1.4.0
    // and 1.4.0d are two builds.
    if (!engine::Settings::hasKey(SaveKeys::LS_ERROR_LOGGER_VERSION) || stored != buildVersion) {
        engine::Settings::setString(SaveKeys::LS_ERROR_LOGGER_VERSION, buildVersion);
        engine::Settings::save();
        FileHelper::DeleteFile(Paths::DocumentsDirectory(), FILE_NAME);
        cachedErrors.clear();
    }
    // Comes after the cache is settled, because it drops queued reports whose description is
    // cached.
    SendQueuedLogs();
}

void LsErrorLoggerHelper::LoadCache() {
    cachedErrors.clear();
    std::string directory = Paths::DocumentsDirectory();
    if (!FileHelper::IsFileExist(directory, FILE_NAME)) return;
    auto content = FileHelper::LoadFile(directory, FILE_NAME, true);
    if (!content || content->empty()) {
        LsDebug::LogError("LsErrorLoggerHelper: file is null, path=" + Paths::Combine(directory, FILE_NAME));
        return;
    }
    // A cache that is not an array of texts holding objects reads as an empty cache; an entry
    // that does not read is left out.
    auto parsed = engine::Json::parse(*content);
    if (!parsed || !parsed->isList()) {
        LsDebug::LogError("LsErrorLoggerHelper: the cache does not read and counts as empty, path=" +
                          Paths::Combine(directory, FILE_NAME));
        return;
    }
    for (const auto& element : parsed->asList()) {
        auto entry = engine::Json::parse(element.isText() ? element.asText() : std::string());
        if (!element.isText() || !entry || !entry->isMap()) {
            LsDebug::LogError("LsErrorLoggerHelper: a cache entry does not read and is left out");
            continue;
        }
        // A field that yields no text is kept as an empty one, and the entry still counts.
        const auto* description = (*entry)["description"].ifText();
        const auto* info = (*entry)["additionalInfo"].ifText();
        cachedErrors.push_back(Error{description ? *description : "", info ? *info : ""});
    }
}

// Compares descriptions only, so the same error with different additional info counts as already
// sent.
bool LsErrorLoggerHelper::IsCached(const std::string& description) const {
    for (const auto& e : cachedErrors)
        if (e.description == description) return true;
    return false;
}

void LsErrorLoggerHelper::Log(const std::string& description, const std::string& additionalInfo) {
    if (optedOut() || engine::Application::identity().platform == engine::Platform::Editor) return;
    // A known description adds nothing to the queue, but the call still gives reports left over
    // from a failure another try.
    if (IsCached(description)) return SendQueuedLogs();
    // The device text is added here only, so a report waiting in the queue carries it once.
    const auto& identity = engine::Application::identity();
    std::string info = additionalInfo + ",Device ID=" + ApplicationInfo::Udid() + ",Device Model=" +
                       identity.deviceModel + ",Operating System=" + identity.operatingSystem +
                       ",SystemLanguage=" + identity.systemLanguage + ",ApkDate=" + buildVersion;
    // The same description may already be waiting here. Once one of them is delivered,
    // SendQueuedLogs drops the others when they reach the front.
    queuedLogs.push_back(Error{description, std::move(info)});
    Save();
    if (isSending) return;
    // Sends the new report, not the front one. If A is waiting after a failure and B is logged, B
    // goes out first, and its success then leads to A.
    Send(queuedLogs.back());
}

void LsErrorLoggerHelper::SendQueuedLogs() {
    if (isSending) return;
    while (!queuedLogs.empty() && IsCached(queuedLogs.front().description)) queuedLogs.pop_front();
    if (!queuedLogs.empty()) Send(queuedLogs.front());
}

void LsErrorLoggerHelper::Send(const Error& error) {
    isSending = true;
    // A copy, since the queue can change before the reply comes. It is set before the request, so
    // the reply can tell which report it belongs to.
    inFlight = error;
    FormFields fields;
    fields.Add("appName", GlobalContext::Environment().CurrentPlatform().appName);
    fields.Add("errorDescription", error.description);
    fields.Add("additionalInfo", error.additionalInfo);
    fields.Add("version", buildVersion);
    auto request = HttpRequest::Request(
        TrellisConsts::API_SUBMIT_ERROR_LOG(), fields, GlobalContext::Environment().CurrentPlatform(),
        [](bool isSuccess, const std::string& result, const std::string& err) {
            LsErrorLoggerHelper::Instance().OnLogFinished(isSuccess, result, err);
        },
        HttpRequest::REQUEST_TIME_OUT);
    // Never sent (no global context to run it): nothing is in flight, the report stays queued.
    if (!request) {
        isSending = false;
        inFlight.reset();
    }
}

void LsErrorLoggerHelper::OnLogFinished(bool isSuccess, const std::string& result, const std::string& error) {
    isSending = false;
    // Takes the report out and leaves inFlight empty before SendQueuedLogs can fill it for the
    // next request.
    std::optional<Error> sent = std::exchange(inFlight, std::nullopt);
    // A failed report stays queued and no retry starts here, so an unreachable server is not asked
    // in a loop. The next call to Log or SendQueuedLogs sends again.
    if (!isSuccess) {
        // Reply bodies are logged by their length only.
        LsDebug::LogError("LsErrorLoggerHelper.OnLogFinished: error=" + error +
                          ",result length=" + std::to_string(result.size()));
        return;
    }
    if (sent) {
        // Searched for instead of popped from the front, because Log sends from the back. It joins
        // cachedErrors before SendQueuedLogs runs, so that waiting duplicates are recognised.
        auto entry = std::find(queuedLogs.begin(), queuedLogs.end(), *sent);
        if (entry != queuedLogs.end()) queuedLogs.erase(entry);
        cachedErrors.push_back(std::move(*sent));
    }
    Save();
    SendQueuedLogs();
}

void LsErrorLoggerHelper::Save() {
    if (isSaving) {
        isSavingQueued = true;
        return;
    }
    GlobalContext* host = GlobalContext::Instance();
    if (!host) return;
    isSaving = true;
    // The routine clears isSaving when it ends. If it does not start, the flag must be cleared
    // here, or later calls to Save would only queue and nothing would be written.
    if (!SceneObjectApi::LsStartCoroutine(host, saveRoutine())) isSaving = false;
}

}  // namespace Larkspan
