/*
 * Builds the ad unit for a configuration's mediation: the maker installed for it comes first, and
 * the format's empty unit steps in when there is none. Callers therefore get an object in either
 * case and need no null test.
 */
#include "ads/units/AppOpenAdUnit.h"
#include "ads/units/InterstitialAdUnit.h"
#include "ads/units/RewardedVideoAdUnit.h"

namespace Larkspan::Ads {

std::shared_ptr<RewardedVideoAdUnit> RewardedVideoAdUnit::For(RewardedVideoAdsManagerContext& context,
                                                              const AdUnitConfig& config) {
    // A maker that itself returns null is treated like a missing one.
    if (auto unit = Factory::Make(config.Mediation, context, config)) return unit;
    return std::make_shared<EmptyRewardedVideoAdUnit>(context, config);
}

std::shared_ptr<InterstitialAdUnit> InterstitialAdUnit::For(InterstitialAdsManagerContext& context,
                                                            const AdUnitConfig& config) {
    if (auto unit = Factory::Make(config.Mediation, context, config)) return unit;
    return std::make_shared<EmptyInterstitialAdUnit>(context, config);
}

// The unit keeps a reference to the context, which must outlive it.
std::shared_ptr<AppOpenAdUnit> AppOpenAdUnit::For(AppOpenAdsManagerContext& context, const AdUnitConfig& config) {
    // Only the first ad SDK has app-open ads.
    if (config.Mediation == Mediation::AdMob)
        if (auto unit = Factory::Make(config.Mediation, context, config)) return unit;
    // Reached for all other mediations even if a maker is installed for them; this unit is never
    // ready and its load and show do nothing.
    return std::make_shared<EmptyAppOpenAdUnit>(context, config);
}

}  // namespace Larkspan::Ads
