/*
 * Turns two remote tables into provider configurations. Setup copies the rows into two lists of
 * records, and GetFeatureConfig joins those lists on the identifier and builds each result through
 * the two-record constructor. Setup has to run first on the same object, since both lists start
 * empty and the join then yields nothing. A configuration can also be filled from two JSON texts,
 * and ShouldInclude decides whether a finished one applies to this device.
 */
#include "ads/larkads/LarkadsFlights.h"

#include "ads/larkads/DebugLog.h"
#include "ads/larkads/SystemInfoUtility.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/json/JsonMapper.h"
#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTableData.h"

#include <string>

namespace Larkspan::Larkads {
namespace {

constexpr const char* TAG = "Larkads";

}  // namespace

LarkadsProviderConfig::LarkadsProviderConfig(const LarkadsProvidersBasicConfig& basic,
                                             const LarkadsProvidersAdvancedConfig& advanced) {
    // GetFeatureConfig passes matching pairs only, so this matters to other callers. The object
    // left behind has IsEnabled false, hence ShouldInclude rejects it.
    if (basic.identifier != advanced.identifier) return;
    ClassName = advanced.className;
    Name = advanced.name;
    AvailabilityDelaySecondsInitial = advanced.availabilityDelaySecondsInitial;
    NoFillRetryDelaySeconds = advanced.noFillRetryDelaySeconds;
    LowestSupportedSystemVersion = advanced.lowestSupportedSystemVersion;
    ConfigurationValue1 = advanced.configurationValue1;
    ConfigurationValue2 = advanced.configurationValue2;
    ShouldConsumeBeforeRequestingAgain = advanced.shouldConsumeBeforeRequestingAgain;
    ShowAdRefillDelaySeconds = advanced.showAdRefillDelaySeconds;
    Countries = advanced.countries;
    legacyAdUnitId = advanced.legacyAdUnitId;
    mainWaterfallMinOS = advanced.mainWaterfallMinOS;
    IsEnabled = basic.isEnabled;
    Identifier = basic.identifier;
    Priority = basic.priority;
    DailyViewLimit = basic.dailyViewLimit;
    EventValue = basic.eventValue;
    if (BuildInfo::IsDebugBuild()) engine::Log::info("-=-=-=-=->>> LarkadsProviderConfig:: " + basic.identifier);
}

LarkadsProviderConfig::LarkadsProviderConfig(const std::string& basicConfigJson, const std::string& advancedConfigJson) {
    // The pairs hold pointers, so neither text is copied. Both literals decay to const char*,
    // which gives the two pairs the one common type a braced list needs.
    for (const auto& [which, json] : {std::pair{"basic", &basicConfigJson}, std::pair{"advanced", &advancedConfigJson}}) {
        auto ok = engine::JsonMapper::fromJsonOverwrite(*json, *this);
        if (!ok) LsDebug::LogWarningFormat(TAG, "Provider config: the {0} text does not parse: {1}", which, ok.error());
    }
}

bool LarkadsProviderConfig::ShouldInclude() const {
    // IsEnabled is tested first, so a disabled provider never causes a system version lookup. The
    // numbers go over as text and are parsed back into integers for the comparison.
    return IsEnabled && SystemInfoUtility::IsSystemVersionCompatible(std::to_string(LowestSupportedSystemVersion),
                                                                     std::to_string(MinimumUnsupportedVersion));
}

LarkadsFlights& LarkadsFlights::SharedInstance() {
    static std::unique_ptr<LarkadsFlights> shared;
    // Being static, the hook is registered once, on the first call. When it runs it frees the
    // object, so references obtained earlier dangle and the next call builds a new object with
    // empty lists.
    static engine::ResetOnTestReset reset{"LarkadsFlights::SharedInstance", [] { shared.reset(); }};
    // Plain new is used because the constructor is private and std::make_unique could not reach
    // it.
    if (!shared) shared.reset(new LarkadsFlights());
    return *shared;
}

void LarkadsFlights::Setup() {
    FlightHelper& flight = GlobalContext::Flight();
    // Clearing before the lookup lets Setup be repeated without doubling rows, and a table that
    // has gone missing leaves an empty list instead of the rows of the previous run.
    _basic.clear();
    if (auto table = flight.GetFlightTableData(BASIC_TABLE)) {
        for (const FlightRowData& row : *table) {
            LarkadsProvidersBasicConfig record;
            record.identifier = row.Key();
            // The record's own initial value is passed as the fallback, so the defaults live in
            // the struct alone. A row without dailyViewLimit, for instance, keeps -1.
            record.priority = row.GetValue<int>("priority", record.priority);
            record.isEnabled = row.GetValue<bool>("isEnabled", record.isEnabled);
            record.dailyViewLimit = row.GetValue<int>("dailyViewLimit", record.dailyViewLimit);
            record.eventValue = row.GetValue<double>("eventValue", record.eventValue);
            _basic.push_back(std::move(record));
        }
    }
    _advanced.clear();
    if (auto table = flight.GetFlightTableData(ADVANCED_TABLE)) {
        for (const FlightRowData& row : *table) {
            LarkadsProvidersAdvancedConfig record;
            record.identifier = row.Key();
            record.name = row.GetValue<std::string>("name", record.name);
            record.className = row.GetValue<std::string>("className", record.className);
            record.availabilityDelaySecondsInitial =
                row.GetValue<int>("availabilityDelaySecondsInitial", record.availabilityDelaySecondsInitial);
            record.noFillRetryDelaySeconds = row.GetValue<int>("noFillRetryDelaySeconds", record.noFillRetryDelaySeconds);
            record.lowestSupportedSystemVersion =
                row.GetValue<int>("lowestSupportedSystemVersion", record.lowestSupportedSystemVersion);
            record.configurationValue1 = row.GetValue<std::string>("configurationValue1", record.configurationValue1);
            record.configurationValue2 = row.GetValue<std::string>("configurationValue2", record.configurationValue2);
            record.legacyAdUnitId = row.GetValue<std::string>("legacyAdUnitId", record.legacyAdUnitId);
            record.mainWaterfallMinOS = row.GetValue<int>("mainWaterfallMinOS", record.mainWaterfallMinOS);
            _advanced.push_back(std::move(record));
        }
    }
}

std::vector<LarkadsProviderConfig> LarkadsFlights::GetFeatureConfig() const {
    std::vector<LarkadsProviderConfig> configs;
    for (const LarkadsProvidersBasicConfig& basic : _basic) {
        // The result follows the order of the basic table. With basic rows a, b, c and advanced
        // rows b, a, a, it holds a (merged with the second advanced row) and then b, while c is
        // dropped.
        for (const LarkadsProvidersAdvancedConfig& advanced : _advanced) {
            if (advanced.identifier != basic.identifier) continue;
            configs.emplace_back(basic, advanced);
            break;
        }
    }
    return configs;
}

std::vector<LarkadsProviderConfig>& LarkadsFlights::configs() {
    if (!_configs) _configs = std::make_unique<std::vector<LarkadsProviderConfig>>();
    return *_configs;
}

}  // namespace Larkspan::Larkads
