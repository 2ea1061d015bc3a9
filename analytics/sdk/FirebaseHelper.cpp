#include "analytics/sdk/FirebaseHelper.h"

#include "ads/manager/AdsManager.h"
#include "analytics/sdk/AnalyticsSdks.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"

#include <exception>

namespace Larkspan {

void FirebaseHelper::Init(std::function<void()> callback) {
    // The SDK starts with the platform's bridge (none headless), and not at all on a low-end device.
    if (callback) callback();
}

void FirebaseHelper::LogEvent(const std::string& eventName) { LogEventWithParameters(eventName, {}); }

void FirebaseHelper::LogEventWithParameters(const std::string& eventName,
                                            const std::map<std::string, std::string>& parameters) {
    if (AdsManager::IsLED()) return;
    if (auto* sdk = Installed<IAnalyticsSdk>::Get()) sdk->LogEvent(eventName, parameters);
}

void TenjinHelper::LogEvent(const std::string& eventName) {
    try {
        if (!FlightHelper::GetValue<bool>(EVENTS_TABLE, eventName, FlightColumns::VALUE, false)) return;
        if (GlobalContext::Environment().isDebugBuild) return;
        if (auto* sdk = Installed<IAttributionSdk>::Get()) sdk->SendEvent(eventName);
    } catch (const std::exception& e) {
        LsDebug::LogError(e);
    }
}

}  // namespace Larkspan
