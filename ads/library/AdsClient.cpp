/*
 * Builds the ad units of one mediation from the configured rows and wires them to their format
 * managers. Rows are filtered and sorted into four lists, the start-up and consent helpers are
 * created, and each list then moves into its manager in priority order. The mediation itself
 * starts only when InitializeMediation is called.
 */
#include "ads/library/AdsClient.h"

#include "ads/common/Geo.h"

#include <algorithm>

namespace Larkspan::Ads {

namespace {

template <class Units>
Units SortedByPriority(Units units) {
    // Stable, so units of equal priority keep their table order: priorities 3, 1, 3 become 1, then
    // the first 3, then the second. Every unit is dereferenced, so none may be null.
    std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a->Priority() < b->Priority(); });
    return units;
}

}  // namespace

AdsClient::AdsClient(std::shared_ptr<const IAdsConfiguration> adsConfiguration,
                     RewardedVideoAdsManagerConfig rvManagerConfig, InterstitialAdsManagerConfig intManagerConfig,
                     BannerAdsManagerConfig bnrManagerConfig, AppOpenAdsManagerConfig aoManagerConfig,
                     const std::vector<AdUnitConfig>& adUnitConfigs, std::function<std::string()> geoGetter)
    : _configuration(adsConfiguration ? std::move(adsConfiguration)
                                      : std::make_shared<const SerializableAdsConfiguration>()) {
    RewardedVideoAdsManager::Units rvUnits;
    InterstitialAdsManager::Units intUnits;
    BannerAdsManager::Units bnrUnits;
    AppOpenAdsManager::Units aoUnits;
    for (const AdUnitConfig& row : adUnitConfigs) {
        // The explicit None test matters when the configuration is null or unset: its mediation is
        // then None too, and rows without a mediation would otherwise match. Such a client gets no
        // units at all.
        if (!row.Enabled || row.Mediation == Mediation::None || row.Mediation != _configuration->Mediation()) continue;
        switch (row.AdFormat) {
            case AdFormat::Rewarded: rvUnits.push_back(RewardedVideoAdUnit::For(_rvContext, row)); break;
            case AdFormat::Interstitial: intUnits.push_back(InterstitialAdUnit::For(_intContext, row)); break;
            case AdFormat::Banner:
                // Reads the refresh rates from the banner configuration, so this loop has to run
                // before that configuration is moved into its manager below.
                bnrUnits.push_back(BannerAdUnit::For(_bnrContext, row, bnrManagerConfig.AdSourceRefreshRatesInSeconds));
                break;
            case AdFormat::AppOpen: aoUnits.push_back(AppOpenAdUnit::For(_aoContext, row)); break;
            default: break;
        }
    }
    _mediationInitializer = MediationInitializer::For(*_configuration, ExponentialBackoff(1, 8, 2));
    _mediationUtility = MediationUtility::For(_configuration->Mediation());
    _rvAdsManager = std::make_unique<RewardedVideoAdsManager>(_rvContext, std::move(rvManagerConfig),
                                                              SortedByPriority(std::move(rvUnits)));
    _intAdsManager = std::make_unique<InterstitialAdsManager>(_intContext, std::move(intManagerConfig),
                                                              SortedByPriority(std::move(intUnits)));
    _bnrAdsManager = std::make_unique<BannerAdsManager>(_bnrContext, std::move(bnrManagerConfig),
                                                        SortedByPriority(std::move(bnrUnits)));
    _aoAdsManager = std::make_unique<AppOpenAdsManager>(_aoContext, std::move(aoManagerConfig),
                                                        SortedByPriority(std::move(aoUnits)));
    // The getter is shared state outside this object: constructing another client replaces it for
    // both.
    Geo::GeoGetter = std::move(geoGetter);
}

void AdsClient::InitializeMediation(SuccessCallback onSuccess, FailCallback onFail) {
    _mediationInitializer->Initialize(std::move(onSuccess), std::move(onFail), _configuration->SdkKey());
}

}  // namespace Larkspan::Ads
