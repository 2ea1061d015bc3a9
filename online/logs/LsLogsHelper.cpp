#include "online/logs/LsLogsHelper.h"

#include "engine/http/WebRequest.h"
#include "engine/json/Json.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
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

#include <exception>

namespace Larkspan {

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

void LsLogsHelper::SendCachedLog() {
    if (isSending || engine::Settings::getInt(SaveKeys::IS_OPT_OUT, 0) == 1) return;
    if (engine::Application::identity().platform == engine::Platform::Editor) return;
    if (!engine::Internet::isReachable()) return;
    int traceId = 0;
    try {
        traceId = 1;
        std::string directory = Paths::DocumentsDirectory();
        traceId = 2;
        std::string file = FileNameFor(OldestLogId());
        traceId = 3;
        std::string path = Paths::Combine(directory, file);
        traceId = 12;
        if (!FileHelper::IsFileExist(directory, file)) {
            SetOldestLogId(LogId() - 1);
            return;
        }
        traceId = 4;
        auto content = FileHelper::LoadFile(directory, file, true);
        traceId = 6;
        if (!content || content->empty()) {
            LsDebug::LogError("LsLogsHelper: file is null, path=" + path);
            return;
        }
        traceId = 8;
        auto parsed = engine::Json::parse(*content);
        if (!parsed) throw std::runtime_error(parsed.error());
        traceId = 9;
        const std::string* log = (*parsed)["log"].ifText();
        if (!log) throw std::runtime_error("no log text in " + file);
        traceId = 10;
        isSending = true;
        FormFields fields;
        fields.Add("appName", GlobalContext::Environment().CurrentPlatform().appName);
        fields.Add("uid", ApplicationInfo::Udid());
        fields.Add("version", buildVersion);
        fields.Add("flight", std::to_string(GlobalContext::Flight().FlightNumberForLogging()));
        fields.Add("log", *log);
        traceId = 11;
        HttpRequest::Request(
            TrellisConsts::API_LOG_TO_SQL(), fields, GlobalContext::Environment().CurrentPlatform(),
            [](bool isSuccess, const std::string& result, const std::string& error) {
                LsLogsHelper::Instance().OnLogFinished(isSuccess, result, error);
            },
            HttpRequest::REQUEST_TIME_OUT);
    } catch (const std::exception& e) {
        LsDebug::LogError("LsLogsHelper.SendCachedLog: traceId=" + std::to_string(traceId) + ",error=" + e.what());
    }
}

void LsLogsHelper::OnLogFinished(bool isSuccess, const std::string& result, const std::string& error) {
    isSending = false;
    if (!isSuccess) {
        LsDebug::LogError("LsLogsHelper.OnLogFinished: error=" + error + ",result=" + result);
        return;
    }
    FileHelper::DeleteFile(Paths::DocumentsDirectory(), FileNameFor(OldestLogId()));
    SetOldestLogId(OldestLogId() + 1);
    SendCachedLog();
}

}  // namespace Larkspan
