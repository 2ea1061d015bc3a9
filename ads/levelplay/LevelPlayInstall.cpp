/*
 * Registers and removes the creators that the ad library's factories use for the LevelPlay
 * mediation. Each creator builds a fresh object when called, so installing starts no SDK and
 * creates no ad. The two functions cover the same five factories and must stay in step, or an
 * uninstall would leave a creator behind.
 */
#include "ads/levelplay/LevelPlayInstall.h"

#include "ads/levelplay/LevelPlayAdUnits.h"
#include "ads/levelplay/LevelPlayMediation.h"

namespace Larkspan::Ads {

void InstallLevelPlay() {
    MediationInitializer::Factory::Install(Mediation::LevelPlay, [](ExponentialBackoff backoff) {
        return std::make_shared<LevelPlayMediationInitializer>(backoff);
    });
    MediationUtility::Factory::Install(Mediation::LevelPlay, [] { return std::make_shared<LevelPlayMediationUtility>(); });
    // The context is passed on by reference and the configuration is copied into the unit.
    RewardedVideoAdUnit::Factory::Install(Mediation::LevelPlay, [](RewardedVideoAdsManagerContext& context, const AdUnitConfig& config) {
        return std::make_shared<LevelPlayRewardedVideoAdUnit>(context, config);
    });
    InterstitialAdUnit::Factory::Install(Mediation::LevelPlay, [](InterstitialAdsManagerContext& context, const AdUnitConfig& config) {
        return std::make_shared<LevelPlayInterstitialAdUnit>(context, config);
    });
    // The banner factory's creators also take refresh rates; this one ignores them, and they do
    // not reach the unit.
    BannerAdUnit::Factory::Install(Mediation::LevelPlay, [](BannerAdsManagerContext& context, const AdUnitConfig& config,
                                                            const BannerAdUnit::RefreshRates&) {
        return std::make_shared<LevelPlayBannerAdUnit>(context, config);
    });
}

void UninstallLevelPlay() {
    MediationInitializer::Factory::Uninstall(Mediation::LevelPlay);
    MediationUtility::Factory::Uninstall(Mediation::LevelPlay);
    RewardedVideoAdUnit::Factory::Uninstall(Mediation::LevelPlay);
    InterstitialAdUnit::Factory::Uninstall(Mediation::LevelPlay);
    BannerAdUnit::Factory::Uninstall(Mediation::LevelPlay);
}

}  // namespace Larkspan::Ads
