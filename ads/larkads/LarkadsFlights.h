#pragma once

#include "engine/value/Record.h"
#include "framework/core/Singleton.h"

#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Larkads {

// One row of "LarkAdsProviderBasic"; the row key is the provider's identifier.
struct LarkadsProvidersBasicConfig {
    std::string identifier;
    int priority = 0;
    bool isEnabled = false;
    int dailyViewLimit = -1;
    double eventValue = 0;
};

// One row of "LarkAdsProviderAdvanced". The fields without a column keep false, 0 or "".
struct LarkadsProvidersAdvancedConfig {
    std::string identifier;
    std::string name;
    std::string className;
    int availabilityDelaySecondsInitial = 1;
    int noFillRetryDelaySeconds = 30;
    int lowestSupportedSystemVersion = 5;
    std::string configurationValue1;
    std::string configurationValue2;
    bool shouldConsumeBeforeRequestingAgain = false;
    int showAdRefillDelaySeconds = 0;
    std::vector<std::string> countries;
    int minimumUnsupportedVersion = 0;
    std::string legacyAdUnitId;
    int mainWaterfallMinOS = 10;
};

// A provider's configuration: its basic and advanced rows merged.
struct LarkadsProviderConfig {
    std::string ClassName;
    bool IsEnabled = false;
    std::string Identifier;
    std::string Name;
    int Priority = 0;
    int DailyViewLimit = 0;
    double EventValue = 0;
    int AvailabilityDelaySecondsInitial = 0;
    int NoFillRetryDelaySeconds = 0;
    int LowestSupportedSystemVersion = 0;
    std::string ConfigurationValue1;
    std::string ConfigurationValue2;
    bool ShouldConsumeBeforeRequestingAgain = false;
    int ShowAdRefillDelaySeconds = 0;
    std::vector<std::string> Countries;
    int MinimumUnsupportedVersion = 0;
    std::string legacyAdUnitId;
    int mainWaterfallMinOS = 0;

    LarkadsProviderConfig() = default;
    // Every field stays unset when the identifiers differ.
    LarkadsProviderConfig(const LarkadsProvidersBasicConfig& basic, const LarkadsProvidersAdvancedConfig& advanced);
    // Filled from the first text, then overwritten from the second; a text that does not parse is
    // logged and skipped.
    LarkadsProviderConfig(const std::string& basicConfigJson, const std::string& advancedConfigJson);

    // Enabled, and the device's API level is at least the lowest supported one.
    bool ShouldInclude() const;

    LS_RECORD(LarkadsProviderConfig, LS_FIELD(ClassName), LS_FIELD(IsEnabled), LS_FIELD(Identifier), LS_FIELD(Name),
              LS_FIELD(Priority), LS_FIELD(DailyViewLimit), LS_FIELD(EventValue),
              LS_FIELD(AvailabilityDelaySecondsInitial), LS_FIELD(NoFillRetryDelaySeconds),
              LS_FIELD(LowestSupportedSystemVersion), LS_FIELD(ConfigurationValue1), LS_FIELD(ConfigurationValue2),
              LS_FIELD(ShouldConsumeBeforeRequestingAgain), LS_FIELD(ShowAdRefillDelaySeconds), LS_FIELD(Countries),
              LS_FIELD(MinimumUnsupportedVersion), LS_FIELD(legacyAdUnitId), LS_FIELD(mainWaterfallMinOS))
};

// The ad framework's two remote tables. Instance() and SharedInstance() are two separate lazy
// objects, as the framework has them.
class LarkadsFlights : public Singleton<LarkadsFlights> {
public:
    static constexpr const char* BASIC_TABLE = "LarkAdsProviderBasic";
    static constexpr const char* ADVANCED_TABLE = "LarkAdsProviderAdvanced";

    static LarkadsFlights& SharedInstance();

    // Reads both tables, one record per row in table order; a missing table gives no rows.
    void Setup();
    // Per basic row, merged with the first advanced row of the same identifier; a basic row
    // without one gives nothing.
    std::vector<LarkadsProviderConfig> GetFeatureConfig() const;

    const std::vector<LarkadsProvidersBasicConfig>& basic() const { return _basic; }
    const std::vector<LarkadsProvidersAdvancedConfig>& advanced() const { return _advanced; }
    // Made empty on first read and never filled.
    std::vector<LarkadsProviderConfig>& configs();

private:
    friend class Singleton<LarkadsFlights>;
    LarkadsFlights() = default;

    std::vector<LarkadsProvidersBasicConfig> _basic;
    std::vector<LarkadsProvidersAdvancedConfig> _advanced;
    std::unique_ptr<std::vector<LarkadsProviderConfig>> _configs;
};

}  // namespace Larkspan::Larkads
