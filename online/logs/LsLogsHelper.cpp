/*
 * Stores each event in its own numbered file and uploads the files in id order. Two counters in
 * the settings frame the queue: OldestLogId is the next id to send and LogId the one the next
 * event gets, so with 3 and 7 the ids 3 to 6 are waiting. LogEventAsync writes a file and advances
 * LogId; SendCachedLog sends one file, and OnLogFinished deletes it, advances OldestLogId and
 * calls SendCachedLog again. isSending limits this to one request at a time. Counters and files
 * outlast the process, so Initialize resumes what an earlier run left.
 */
#include "online/logs/LsLogsHelper.h"

#include "engine/http/WebRequest.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "engine/time/DateTime.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/flight/FlightHelper.h"
#include "framework/http/HttpRequest.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/ApplicationInfo.h"
#include "online/logs/LsErrorLoggerHelper.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>
#include <sstream>

namespace Larkspan {

// Both counters read as 0 when nothing is stored, so the first file is lsSessionLog_0.
int LsLogsHelper::LogId() { return engine::Settings::getInt(SaveKeys::LS_LOGS_LOG_ID, 0); }
void LsLogsHelper::SetLogId(int value) { engine::Settings::setInt(SaveKeys::LS_LOGS_LOG_ID, value); }
int LsLogsHelper::OldestLogId() { return engine::Settings::getInt(SaveKeys::LS_LOGS_OLDEST_ID, 0); }
void LsLogsHelper::SetOldestLogId(int value) { engine::Settings::setInt(SaveKeys::LS_LOGS_OLDEST_ID, value); }
std::string LsLogsHelper::FileNameFor(int id) { return std::string(FILE_NAME) + "_" + std::to_string(id); }

void LsLogsHelper::Initialize() {
    buildVersion = LsErrorLoggerHelper::BuildVersion();
    if (!engine::Application::isPlaying()) return;
    LsDebug::Log("LsLogsHelper: Session started");
    SendCachedLog();
}

namespace {

// Removes the space character only; tabs and line breaks stay.
std::string withoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

std::string lowerCase(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "Android OS 13 / API-33 (...)" carries the version as its third word; a shorter text has none.
std::string androidVersion(const std::string& operatingSystem) {
    std::istringstream words(operatingSystem);
    std::string word;
    for (int i = 0; i < 3; ++i)
        if (!(words >> word)) return "";
    return word;
}

bool optedOut() { return engine::Settings::getInt(SaveKeys::IS_OPT_OUT, 0) == 1; }

}  // namespace

LsLogsHelper::Parameters LsLogsHelper::BasicParameters() {
    const auto& identity = engine::Application::identity();
    Parameters basic;
    basic.emplace_back("device", identity.deviceName);
    if (identity.platform == engine::Platform::Android)
        basic.emplace_back("ios", androidVersion(identity.operatingSystem));
    else if (identity.platform == engine::Platform::IOS)
        basic.emplace_back("ios", identity.operatingSystem);
    // One reading serves both fields, so date and time cannot fall on different sides of midnight.
    // It is UTC, unlike the local time in the names SetAside makes.
    auto now = engine::DateTime::utcNow();
    basic.emplace_back("startdate", now.format("yyyy-MM-dd"));
    basic.emplace_back("starttime", now.format("HH-mm-ss"));
    basic.emplace_back("uniqueid", ApplicationInfo::Udid());
    basic.emplace_back("version", ApplicationInfo::Version());
    basic.emplace_back("flight", std::to_string(GlobalContext::Flight().FlightNumberForLogging()));
    return basic;
}

std::string LsLogsHelper::BuildEventLine(const std::string& eventName, const std::string& eventCategory,
                                         const std::optional<Parameters>& parameters) {
    // Category "Game Play" and event "Level Start" give
    // event_category=gameplay;;;event_name=levelstart.
    std::string line = "event_category=" + lowerCase(withoutBlanks(eventCategory)) +
                       ";;;event_name=" + lowerCase(withoutBlanks(eventName));
    if (parameters) {
        Parameters merged = BasicParameters();
        for (const auto& [key, value] : *parameters) {
            // Named through a reference: clang 14 cannot capture a structured binding.
            const auto& name = key;
            // Keys are compared as given, since they are lower-cased only when the line is
            // written. A caller's "version" replaces the basic value in its place, while "Version"
            // becomes an entry of its own. If the caller repeats a key, the last value wins.
            auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& entry) { return entry.first == name; });
            if (same != merged.end())
                same->second = value;
            else
                merged.emplace_back(key, value);
        }
        for (const auto& [key, value] : merged) line += ";;;" + lowerCase(key) + "=" + value;
    }
    // Blanks go from the values as well, but their case is kept: "Red Car" ends up as RedCar.
    return withoutBlanks(std::move(line));
}

void LsLogsHelper::LogEventAsync(const std::string& eventName, const std::string& eventCategory,
                                 const std::optional<Parameters>& parameters) {
    if (optedOut() || engine::Application::identity().platform == engine::Platform::Editor) return;
    // An exception while the line is built or handed to the writer is logged here and does not
    // reach the caller.
    try {
        std::string line = BuildEventLine(eventName, eventCategory, parameters);
        // Enciphered and written by the background writer; a failed write is reported by the file
        // functions themselves.
        FileHelper::SaveFileInBackground(Paths::DocumentsDirectory(), FileNameFor(LogId()),
                                         engine::Json::write(engine::Value::map({{"log", engine::Value(line)}})).value(),
                                         true);
    } catch (const std::exception& e) {
        LsDebug::LogError(std::string("LsLogsHelper.SaveLog: error=") + e.what());
    }
    // The id is spent whatever happened to the write; the sender steps over a missing file.
    if (LogId() < std::numeric_limits<int>::max()) SetLogId(LogId() + 1);
    // Starts a transfer if none is running. Otherwise this returns at once, and the running chain
    // gets to the new file through OnLogFinished.
    SendCachedLog();
}

void LsLogsHelper::SetAside(const std::string& directory, const std::string& file, const std::string& why) {
    // The new name no longer matches FileNameFor, so the queue does not come across the file
    // again.
    std::string base = file + UNREADABLE_SUFFIX + engine::DateTime::now().format("yyyyMMdd-HHmmss");
    std::string name = base;
    // A taken name gets -1, then -2 and so on, so an earlier set-aside copy is not written over.
    for (int n = 1; FileHelper::IsFileExist(directory, name); ++n) name = base + "-" + std::to_string(n);
    auto moved = engine::Files::moveFile(Paths::Combine(directory, file), Paths::Combine(directory, name));
    if (moved) {
        LsDebug::LogError("LsLogsHelper: unreadable session log " + file + " (" + why + ") set aside as " + name);
        return;
    }
    // It must not hold the queue up: gone is better than stuck.
    LsDebug::LogError("LsLogsHelper: unreadable session log " + file + " (" + why + ") could not be set aside (" +
                      moved.message + ") and is deleted");
    FileHelper::DeleteFile(directory, file);
}

void LsLogsHelper::SendCachedLog() {
    if (isSending || optedOut()) return;
    if (engine::Application::identity().platform == engine::Platform::Editor) return;
    if (!engine::Internet::isReachable()) return;
    // Marks the last step begun, for the message in the catch block. The values are labels and do
    // not rise in order: 12 comes between 3 and 4.
    int traceId = 0;
    try {
        traceId = 1;
        std::string directory = Paths::DocumentsDirectory();
        // This id is not used yet, so the loop stops before it, and oldest equal to newest means
        // that nothing waits. A stored oldest of 9 with a newest of 4 is set to 4, an empty queue.
        const int newest = LogId();
        int oldest = OldestLogId();
        // Outside the ids written so far (a store from an older build or damaged settings): start
        // from the nearest end of them.
        if (oldest < 0) oldest = 0;
        if (oldest > newest) oldest = newest;
        // Every id below LogId was spent on a write; a missing file (a failed write) is skipped
        // one id at a time, so the files after it are still sent. Bounded per call, so a wide gap
        // from damaged settings cannot stall the frame; the next trigger goes on from there.
        for (int steps = 0; steps < MAX_STEPS_PER_CALL && oldest < newest; ++steps) {
            traceId = 2;
            std::string file = FileNameFor(oldest);
            traceId = 3;
            std::string path = Paths::Combine(directory, file);
            traceId = 12;
            if (!FileHelper::IsFileExist(directory, file)) {
                ++oldest;
                continue;
            }
            traceId = 4;
            auto content = FileHelper::LoadFile(directory, file, true);
            traceId = 6;
            // Left unset, it marks the file as unreadable. A log entry that holds an empty text is
            // set and still goes out.
            std::optional<std::string> log;
            // Stands for missing or empty content; the branches below replace it when there is
            // content but no usable log text.
            std::string problem = "empty";
            if (content && !content->empty()) {
                traceId = 8;
                auto parsed = engine::Json::parse(*content);
                traceId = 9;
                if (!parsed) problem = "not JSON";
                else if (const std::string* text = (*parsed)["log"].ifText()) log = *text;
                else problem = "no log text";
            }
            if (!log) {
                if (!content || content->empty()) LsDebug::LogError("LsLogsHelper: file is null, path=" + path);
                // Afterwards the id is stepped over like a missing one, so a damaged file costs
                // one step and the next file gets its turn.
                SetAside(directory, file, problem);
                ++oldest;
                continue;
            }
            traceId = 10;
            // Must be stored before the request, because OnLogFinished finds the file to delete
            // through OldestLogId. If 3 is stored but files 3 and 4 are missing, 5 is written
            // here; without that, the reply would delete nothing, advance to 4 and leave file 5 to
            // be sent again.
            SetOldestLogId(oldest);
            isSending = true;
            FormFields fields;
            fields.Add("appName", GlobalContext::Environment().CurrentPlatform().appName);
            fields.Add("uid", ApplicationInfo::Udid());
            // This is the build version with its "d" in debug builds, whereas the version inside
            // an event line is the plain app version.
            fields.Add("version", buildVersion);
            fields.Add("flight", std::to_string(GlobalContext::Flight().FlightNumberForLogging()));
            fields.Add("log", *log);
            traceId = 11;
            auto request = HttpRequest::Request(
                TrellisConsts::API_LOG_TO_SQL(), fields, GlobalContext::Environment().CurrentPlatform(),
                [](bool isSuccess, const std::string& result, const std::string& error) {
                    LsLogsHelper::Instance().OnLogFinished(isSuccess, result, error);
                },
                HttpRequest::REQUEST_TIME_OUT);
            // Not sent (no global context to run it): the file waits for the next trigger.
            if (!request) isSending = false;
            // One call sends one file at most; a successful reply brings the next.
            return;
        }
        // Reached when no file was sent. Storing the position keeps the progress over skipped ids:
        // with ids 0 to 199 all missing, the first call ends at 64 and the next at 128.
        SetOldestLogId(oldest);
    } catch (const std::exception& e) {
        // Without this, an exception after the flag was set would make later calls return at the
        // top.
        isSending = false;
        LsDebug::LogError("LsLogsHelper.SendCachedLog: traceId=" + std::to_string(traceId) + ",error=" + e.what());
    }
}

void LsLogsHelper::OnLogFinished(bool isSuccess, const std::string& result, const std::string& error) {
    // Cleared first, since SendCachedLog returns at once while it is set.
    isSending = false;
    if (!isSuccess) {
        // Reply bodies are logged by their length only.
        LsDebug::LogError("LsLogsHelper.OnLogFinished: error=" + error + ",result length=" + std::to_string(result.size()));
        // File and counter stay as they are and no retry starts here. The next event or the next
        // start sends the same file again.
        return;
    }
    // OldestLogId still names the file just sent, because SendCachedLog does not move it while
    // isSending is set. Deleting comes before advancing: if the process ends in between, the next
    // run finds the file missing and steps over it, while the other order could leave a file
    // behind that the queue no longer reaches.
    FileHelper::DeleteFile(Paths::DocumentsDirectory(), FileNameFor(OldestLogId()));
    SetOldestLogId(OldestLogId() + 1);
    SendCachedLog();
}

}  // namespace Larkspan
