/*
 * Writes each record to the debug log and then passes it to LsLogsHelper. The named records only
 * choose the event name and parameters, then go through Log under the shared category.
 */
#include "analytics/logs/LsLogs.h"

#include "engine/json/Json.h"
#include "framework/core/LsDebug.h"
#include "online/logs/LsLogsHelper.h"

namespace Larkspan {

void LsLogs::Log(const std::string& eventName, const std::string& eventCategory, const Parameters& parameters) {
    engine::ValueMap json;
    // This JSON copy serves the debug line alone, which shows "{}" when writing it fails; the
    // helper gets the original list, in its order.
    for (const auto& [key, value] : parameters) json.set(key, engine::Value(value));
    LsDebug::Debug("LsLogs", "TCR Log eventName = " + eventName + " , eventCategory = " + eventCategory +
                                 " , Value : " + engine::Json::write(engine::Value(std::move(json))).valueOr("{}"));
    LsLogsHelper::Instance().LogEventAsync(eventName, eventCategory, parameters);
}

void LsLogs::LsAppLaunchLog(const std::string& type) { Log("App_Launch", CATEGORY, {{"type", type}}); }
void LsLogs::LsAppExitLog() { Log("App_Exit", CATEGORY, {}); }
void LsLogs::LsAppFinishLoadingLog(const std::string& type, const std::string& sub_type) {
    Log("App_Finish_Loading", CATEGORY, {{"type", type}, {"sub_type", sub_type}});
}

}  // namespace Larkspan
