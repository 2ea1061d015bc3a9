/*
 * Holds analytics events back until Init has run, then passes them to the analytics client while
 * the remote switch and the opt-out allow it. LogEvent queues copies before Init; Init either
 * drains that queue through ProcessCachedEvents or empties it. From then on LogEvent goes straight
 * to SendLog, the one place where an event is handed to the client.
 */
#include "analytics/halcyon/HalcyonHelper.h"

#include "analytics/vireo/DimensionMap.h"
#include "analytics/vireo/HalcyonCloud.h"
#include "analytics/vireo/InternalPools.h"
#include "engine/text/Unicode.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/privacy/PrivacyHelper.h"
#include "mantle/Static/DeviceSpy.h"

#include <exception>
#include <utility>

namespace Larkspan {

namespace {

// The four scalar kinds keep their type; any other kind becomes a default-constructed JsonValue
// instead of an error.
Vireo::JsonValue AsDimension(const engine::Value& value) {
    switch (value.kind()) {
        case engine::ValueKind::Bool: return Vireo::JsonValue(value.asBool());
        case engine::ValueKind::Int: return Vireo::JsonValue(value.asInt());
        case engine::ValueKind::Double: return Vireo::JsonValue(value.asDouble());
        case engine::ValueKind::Text: return Vireo::JsonValue(value.asText());
        default: return Vireo::JsonValue();
    }
}

// An empty configured name counts as not set, so a blank entry in the configuration selects the
// fallback.
std::string OrDefault(const std::string& configured, const char* fallback) {
    return configured.empty() ? fallback : configured;
}

}  // namespace

std::string HalcyonHelperBase::CountryISOString() { return Mantle::DeviceSpy::CountryISOString(); }

std::string HalcyonHelperBase::EnableFeatureFlightTable() {
    return OrDefault(GlobalContext::Environment().enableFeatureFlightTable, FlightTables::GAME_CONFIG);
}

std::string HalcyonHelperBase::EnableFeatureFlightColumn() {
    return OrDefault(GlobalContext::Environment().enableFeatureFlightColumn, FlightColumns::VALUE);
}

std::string HalcyonHelperBase::EnableHalcyonCloudFlightKey() {
    return OrDefault(GlobalContext::Environment().enableHalcyonCloudFlightKey, "EnableHalcyonCloud");
}

bool HalcyonHelperBase::EnableHalcyonCloud() {
    return FlightHelper::GetValue<bool>(EnableFeatureFlightTable(), EnableHalcyonCloudFlightKey(), EnableFeatureFlightColumn(), false);
}

bool HalcyonHelperBase::IsInit() { return isInit; }

bool HalcyonHelperBase::IsEnabled() { return EnableHalcyonCloud() && !PrivacyHelper::Instance().IsOptOut(); }

void HalcyonHelperBase::Init() {
    if (isInit) return;
    // Set before the queue is drained, so that an event logged during the drain takes the direct
    // path in LogEvent and is not appended to the queue being emptied.
    isInit = true;
    if (IsEnabled()) ProcessCachedEvents();
    else cacheDataQueue.clear();
}

void HalcyonHelperBase::ProcessCachedEvents() {
    try {
        while (!cacheDataQueue.empty()) {
            CacheData oldest = std::move(cacheDataQueue.front());
            // The entry leaves the queue before it is sent, so a nested drain or a throwing send
            // cannot meet it again.
            cacheDataQueue.pop_front();
            SendLog(oldest.eventName, oldest.eventData);
        }
    } catch (const std::exception& e) {
        LsDebug::LogError(TAG, std::string("Process cached events error ") + e.what());
        // One failure drops everything still waiting: with three events queued and the second
        // throwing, the first has been sent and the third never is.
        cacheDataQueue.clear();
    }
}

void HalcyonHelperBase::SetCustomDimension(const std::string& dimension, engine::Value value) {
    Vireo::HalcyonCloud::Dimensions().Set(engine::toLowerInvariant(dimension), AsDimension(value));
}

void HalcyonHelperBase::LogEvent(const std::string& eventName, const Attributes* attributes) {
    if (!isInit) {
        // The switch and the opt-out are not asked here; Init decides for the whole queue at once.
        cacheDataQueue.emplace_back(eventName, attributes);
        return;
    }
    if (!IsEnabled()) return;
    // Leftovers go first to keep the order, as when an event is logged from inside the drain loop.
    if (!cacheDataQueue.empty()) ProcessCachedEvents();
    SendLog(eventName, attributes ? std::optional<Attributes>(*attributes) : std::nullopt);
}

void HalcyonHelperBase::SendLog(const std::string& eventName, const std::optional<Attributes>& eventData) {
    // Debug builds stop only at this last step, so queueing, draining and the switch behave there
    // as elsewhere.
    if (GlobalContext::Environment().IsDebugBuild()) return;
    // No map and an empty map differ: the first uses the client's name-only call, the second still
    // sends a data map without entries.
    if (!eventData) {
        Vireo::HalcyonCloud::LogEvent(eventName);
        return;
    }
    Vireo::MapPtr data = Vireo::InternalPools::GetMap();
    for (const auto& [key, value] : *eventData) data->Set(key, Vireo::JsonValue(value));
    Vireo::HalcyonCloud::LogEvent(eventName, data);
}

}  // namespace Larkspan
