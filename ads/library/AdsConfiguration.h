#pragma once

#include "ads/library/AdRecords.h"
#include "engine/value/Record.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Larkspan::Ads {

enum class AdUnitsLoaderType : int32_t { None = 0, Parallel = 1, Sequential = 2 };
enum class GeoCheckBehaviour : int32_t { GeoIndependent = 0, GeoSoftDependent = 1, GeoHardDependent = 2 };

class IAdsConfiguration {
public:
    virtual ~IAdsConfiguration() = default;
    virtual Larkspan::Ads::Mediation Mediation() const = 0;
    virtual std::string SdkKey() const = 0;
};

// The settings on the game's ads object. The library reads only the mediation and the key.
class SerializableAdsConfiguration : public IAdsConfiguration {
public:
    SerializableAdsConfiguration() = default;
    SerializableAdsConfiguration(Larkspan::Ads::Mediation mediation, std::string sdkKey,
                                 bool autoReinitializeMediationOnInitFailed = false,
                                 bool autoDisposeAdUnitsOnLocationFetched = false)
        : _mediation(mediation),
          _sdkKey(std::move(sdkKey)),
          _autoReinitializeMediationOnInitFailed(autoReinitializeMediationOnInitFailed),
          _autoDisposeAdUnitsOnLocationFetched(autoDisposeAdUnitsOnLocationFetched) {}

    Larkspan::Ads::Mediation Mediation() const override { return _mediation; }
    std::string SdkKey() const override { return _sdkKey; }
    bool AutoReinitializeMediationOnInitFailed() const { return _autoReinitializeMediationOnInitFailed; }
    bool AutoDisposeAdUnitsOnLocationFetched() const { return _autoDisposeAdUnitsOnLocationFetched; }

private:
    Larkspan::Ads::Mediation _mediation = Larkspan::Ads::Mediation::None;
    std::string _sdkKey;
    bool _autoReinitializeMediationOnInitFailed = false;
    bool _autoDisposeAdUnitsOnLocationFetched = false;
};

// One row of the remote table of mediations.
struct AdMediationConfig {
    int32_t Id = -1;
    std::string Name;
    Larkspan::Ads::Mediation Mediation = Larkspan::Ads::Mediation::None;
    bool Enabled = false;
    std::vector<std::string> TargetGeos;
    // JSON text of an AdFormatConfigs record.
    std::string Metadata;
    std::string SdkKey;
};

// The shape shared by the rewarded-video, interstitial and app-open managers' settings.
struct FullScreenAdsManagerConfig {
    // Carried; nothing in the library reads it.
    bool MAUEnabled = false;
    // Show the ready unit with the highest revenue instead of the first ready one.
    bool GranularEnabled = false;
    std::vector<std::string> UnreliableECPMNetworks;
    Larkspan::Ads::AdUnitsLoaderType AdUnitsLoaderType = Larkspan::Ads::AdUnitsLoaderType::None;

    LS_RECORD(FullScreenAdsManagerConfig, LS_FIELD(MAUEnabled), LS_FIELD(GranularEnabled),
              LS_FIELD(UnreliableECPMNetworks), LS_FIELD(AdUnitsLoaderType))
};

struct RewardedVideoAdsManagerConfig : FullScreenAdsManagerConfig {
    LS_RECORD_DERIVED(RewardedVideoAdsManagerConfig, FullScreenAdsManagerConfig)
};
struct InterstitialAdsManagerConfig : FullScreenAdsManagerConfig {
    LS_RECORD_DERIVED(InterstitialAdsManagerConfig, FullScreenAdsManagerConfig)
};
struct AppOpenAdsManagerConfig : FullScreenAdsManagerConfig {
    LS_RECORD_DERIVED(AppOpenAdsManagerConfig, FullScreenAdsManagerConfig)
};

struct BannerAdsManagerConfig {
    Larkspan::Ads::AdUnitsLoaderType AdUnitsLoaderType = Larkspan::Ads::AdUnitsLoaderType::None;
    // Refresh interval in seconds per ad-source network name; the game fills it from its banner
    // preload table, so the JSON text never sets it.
    std::map<std::string, int32_t> AdSourceRefreshRatesInSeconds;

    LS_RECORD(BannerAdsManagerConfig, LS_FIELD(AdUnitsLoaderType))
};

// The four manager settings, read from the JSON text in a mediation row.
struct AdFormatConfigs {
    Larkspan::Ads::RewardedVideoAdsManagerConfig RewardedVideoAdsManagerConfig;
    Larkspan::Ads::InterstitialAdsManagerConfig InterstitialAdsManagerConfig;
    Larkspan::Ads::BannerAdsManagerConfig BannerAdsManagerConfig;
    Larkspan::Ads::AppOpenAdsManagerConfig AppOpenAdsManagerConfig;

    LS_RECORD(AdFormatConfigs, LS_FIELD(RewardedVideoAdsManagerConfig), LS_FIELD(InterstitialAdsManagerConfig),
              LS_FIELD(BannerAdsManagerConfig), LS_FIELD(AppOpenAdsManagerConfig))

    // Granular choice and parallel loading for every format.
    static const AdFormatConfigs& Default();
    // The configurations the text names; one it lacks keeps its plain values. None (and a log
    // line) for an empty text, one that is not JSON, or one that is no object.
    static std::optional<AdFormatConfigs> FromJson(std::string_view json);
};

// One ad unit: one row of the remote table of ad units.
class AdUnitConfig {
public:
    AdUnitConfig() = default;
    AdUnitConfig(int32_t id, std::string name, Larkspan::Ads::AdFormat adFormat, Larkspan::Ads::Mediation mediation,
                 std::string adUnitId, bool enabled, int32_t priority, std::string waterfallType, std::string metadata,
                 Larkspan::Ads::GeoCheckBehaviour geoCheckBehaviour, float geoFetchWaitTimeout, std::string enabledGeos);

    int32_t Id = -1;
    std::string Name;
    Larkspan::Ads::AdFormat AdFormat = Larkspan::Ads::AdFormat::None;
    Larkspan::Ads::Mediation Mediation = Larkspan::Ads::Mediation::None;
    std::string AdUnitId;
    bool Enabled = false;
    // Lower first among the units of one format.
    int32_t Priority = -1;
    std::string WaterfallType;
    std::string Metadata;
    Larkspan::Ads::GeoCheckBehaviour GeoCheckBehaviour = Larkspan::Ads::GeoCheckBehaviour::GeoIndependent;
    // Seconds; the longest wait for the country of a soft-dependent unit.
    float GeoFetchWaitTimeout = 5;
    // Comma-separated country codes, split as they stand (no trimming, empty pieces kept).
    std::string EnabledGeos;

    // The cached set when there is one, else the split of EnabledGeos (not stored).
    std::unordered_set<std::string> EnabledGeosHashSet() const;
    void OnAfterDeserialize();
    void OnBeforeSerialize() {}

    LS_RECORD(AdUnitConfig, LS_FIELD(Id), LS_FIELD(Name), LS_FIELD(AdFormat), LS_FIELD(Mediation), LS_FIELD(AdUnitId),
              LS_FIELD(Enabled), LS_FIELD(Priority), LS_FIELD(WaterfallType), LS_FIELD(Metadata),
              LS_FIELD(GeoCheckBehaviour), LS_FIELD(GeoFetchWaitTimeout), LS_FIELD(EnabledGeos))

private:
    static std::unordered_set<std::string> Split(const std::string& enabledGeos);
    std::optional<std::unordered_set<std::string>> _enabledGeosHashSet;
};

}  // namespace Larkspan::Ads
