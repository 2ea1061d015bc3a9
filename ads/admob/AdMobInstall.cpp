/*
 * Keeps the creators that tie the AdMob mediation to six factories: initializer, consent utility
 * and the four ad formats. Nothing is built at install time; a creator runs only when its factory
 * calls it, and then returns a new shared object. The lambdas capture nothing, so no state is
 * shared between the objects they make.
 */
#include "ads/admob/AdMobInstall.h"

#include "ads/admob/AdMobBanner.h"
#include "ads/admob/AdMobFullScreenAdUnits.h"
#include "ads/admob/AdMobMediation.h"

namespace Larkspan::Ads {

void InstallAdMob() {
    // The backoff is passed by value, so the new initializer gets a copy with its own attempt
    // count.
    MediationInitializer::Factory::Install(Mediation::AdMob, [](ExponentialBackoff backoff) {
        return std::make_shared<AdMobMediationInitializer>(backoff);
    });
    MediationUtility::Factory::Install(Mediation::AdMob, [] { return std::make_shared<AdMobMediationUtility>(); });
    RewardedVideoAdUnit::Factory::Install(Mediation::AdMob, [](RewardedVideoAdsManagerContext& context, const AdUnitConfig& config) {
        return std::make_shared<AdMobRewardedVideoAdUnit>(context, config);
    });
    InterstitialAdUnit::Factory::Install(Mediation::AdMob, [](InterstitialAdsManagerContext& context, const AdUnitConfig& config) {
        return std::make_shared<AdMobInterstitialAdUnit>(context, config);
    });
    AppOpenAdUnit::Factory::Install(Mediation::AdMob, [](AppOpenAdsManagerContext& context, const AdUnitConfig& config) {
        return std::make_shared<AdMobAppOpenAdUnit>(context, config);
    });
    // Banners take refresh rates besides the context and configuration, so this creator's
    // signature differs from the full-screen ones.
    BannerAdUnit::Factory::Install(Mediation::AdMob, [](BannerAdsManagerContext& context, const AdUnitConfig& config,
                                                        const BannerAdUnit::RefreshRates& refreshRates) {
        return std::make_shared<AdMobBannerAdUnit>(context, config, refreshRates);
    });
}

// Must mirror InstallAdMob: a factory added there but not here would keep its creator after this
// call.
void UninstallAdMob() {
    MediationInitializer::Factory::Uninstall(Mediation::AdMob);
    MediationUtility::Factory::Uninstall(Mediation::AdMob);
    RewardedVideoAdUnit::Factory::Uninstall(Mediation::AdMob);
    InterstitialAdUnit::Factory::Uninstall(Mediation::AdMob);
    AppOpenAdUnit::Factory::Uninstall(Mediation::AdMob);
    BannerAdUnit::Factory::Uninstall(Mediation::AdMob);
}

}  // namespace Larkspan::Ads
