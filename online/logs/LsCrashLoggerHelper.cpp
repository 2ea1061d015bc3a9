/*
 * Carries crash descriptions from a receiver component on the global context to an HTTP request.
 * Initialize attaches the receiver, and what it passes on reaches OnLog, which drops it after an
 * opt-out, answers a repeat locally and sends the rest. The list of known descriptions lives in
 * memory only, so it starts empty with each process.
 */
#include "online/logs/LsCrashLoggerHelper.h"

#include "engine/settings/Settings.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/ApplicationInfo.h"
#include "online/logs/LsCrashLoggerReceiver.h"

namespace Larkspan {

void LsCrashLoggerHelper::Initialize() {
    GlobalContext* context = GlobalContext::Instance();
    if (!context || !context->ReceiverAnchor()) {
        LsDebug::LogError("LsCrashLoggerHelper: no global context to receive crash logs");
        return;
    }
    auto* receiver = context->ReceiverAnchor()->addComponent<LsCrashLoggerReceiver>();
    receiver->onLogCallback = [](const std::string& description) { LsCrashLoggerHelper::Instance().OnLog(description); };
}

void LsCrashLoggerHelper::OnLog(const std::string& description) {
    // The privacy opt-out is kept as 1 under its settings key.
    if (engine::Settings::getInt(SaveKeys::IS_OPT_OUT, 0) == 1) return;
    for (const auto& crash : cachedCrashes) {
        if (crash.description == description) {
            LsDebug::Log("LsCrashLoggerHelper: Denied sending identical crash.");
            // A repeat is reported as a success with DUPLICATE_RESULT, so the callback still gets
            // an outcome although no request is made.
            if (onLogFinishedCallback) onLogFinishedCallback(true, DUPLICATE_RESULT, "");
            return;
        }
    }
    // Remembered before the outcome is known, so a description whose request fails is not sent
    // again by this process.
    cachedCrashes.push_back(Crash{description});
    FormFields fields;
    fields.Add("appName", GlobalContext::Environment().CurrentPlatform().appName);
    fields.Add("crashLog", "buildVersion=" + ApplicationInfo::Version() + "; description=" + description);
    fields.Add("version", ApplicationInfo::Version());
    HttpRequest::Request(TrellisConsts::API_SUBMIT_CRASH_LOG(), fields, GlobalContext::Environment().CurrentPlatform(),
                         onLogFinishedCallback, HttpRequest::REQUEST_TIME_OUT);
}

}  // namespace Larkspan
