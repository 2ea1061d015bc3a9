/*
 * Supplies the ready-made and the JSON-read manager settings, and turns a unit's country list into
 * a set for lookups. A failed read yields no value rather than the defaults, so the caller decides
 * on the fallback.
 */
#include "ads/library/AdsConfiguration.h"

#include "engine/json/JsonMapper.h"
#include "engine/log/Log.h"

namespace Larkspan::Ads {

// Built once on first use and shared from then on; C++ makes that first initialization
// thread-safe. Callers who want changes must copy it.
const AdFormatConfigs& AdFormatConfigs::Default() {
    static const AdFormatConfigs defaults = [] {
        AdFormatConfigs configs;
        // Takes the common base by reference, so one lambda fills all three full-screen
        // configurations in place.
        auto fullScreen = [](FullScreenAdsManagerConfig& config) {
            config.MAUEnabled = true;
            config.GranularEnabled = true;
            config.AdUnitsLoaderType = AdUnitsLoaderType::Parallel;
        };
        fullScreen(configs.RewardedVideoAdsManagerConfig);
        fullScreen(configs.InterstitialAdsManagerConfig);
        fullScreen(configs.AppOpenAdsManagerConfig);
        configs.BannerAdsManagerConfig.AdUnitsLoaderType = AdUnitsLoaderType::Parallel;
        return configs;
    }();
    return defaults;
}

std::optional<AdFormatConfigs> AdFormatConfigs::FromJson(std::string_view json) {
    if (json.empty()) return std::nullopt;
    auto parsed = engine::JsonMapper::fromJson<AdFormatConfigs>(json);
    if (!parsed) {
        engine::Log::warning("Ads: the format configurations do not read (" + parsed.error() + ")", "Ads");
        return std::nullopt;
    }
    return std::move(*parsed);
}

// Does not fill the cached country set, so a unit built this way splits its text on each request.
AdUnitConfig::AdUnitConfig(int32_t id, std::string name, Larkspan::Ads::AdFormat adFormat,
                           Larkspan::Ads::Mediation mediation, std::string adUnitId, bool enabled, int32_t priority,
                           std::string waterfallType, std::string metadata,
                           Larkspan::Ads::GeoCheckBehaviour geoCheckBehaviour, float geoFetchWaitTimeout,
                           std::string enabledGeos)
    : Id(id),
      Name(std::move(name)),
      AdFormat(adFormat),
      Mediation(mediation),
      AdUnitId(std::move(adUnitId)),
      Enabled(enabled),
      Priority(priority),
      WaterfallType(std::move(waterfallType)),
      Metadata(std::move(metadata)),
      GeoCheckBehaviour(geoCheckBehaviour),
      GeoFetchWaitTimeout(geoFetchWaitTimeout),
      EnabledGeos(std::move(enabledGeos)) {}

std::unordered_set<std::string> AdUnitConfig::Split(const std::string& enabledGeos) {
    std::unordered_set<std::string> set;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = enabledGeos.find(',', start);
        // For "US,,DE" the pieces are "US", "" and "DE". An empty text yields a set holding one
        // empty string, not an empty set, and repeated codes collapse.
        set.insert(enabledGeos.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return set;
        start = comma + 1;
    }
}

// Returns a copy, so callers can't alter the cache.
std::unordered_set<std::string> AdUnitConfig::EnabledGeosHashSet() const {
    return _enabledGeosHashSet ? *_enabledGeosHashSet : Split(EnabledGeos);
}

// Call this again after changing EnabledGeos, or the getter keeps returning the earlier set.
void AdUnitConfig::OnAfterDeserialize() { _enabledGeosHashSet = Split(EnabledGeos); }

}  // namespace Larkspan::Ads
