#pragma once

#include "ads/units/AdUnitFactory.h"
#include "ads/units/FullScreenAdUnit.h"

namespace Larkspan::Ads {

// The base of every interstitial unit. Unlike a rewarded video, a show attempt alone leaves the
// state (the unit becomes Showing when shown or displayed), and a display failure does not count
// for the back-off.
class InterstitialAdUnit : public FullScreenAdUnit {
public:
    using Factory = MediationFactory<InterstitialAdUnit, InterstitialAdsManagerContext&, const AdUnitConfig&>;
    static std::shared_ptr<InterstitialAdUnit> For(InterstitialAdsManagerContext& context, const AdUnitConfig& config);

protected:
    InterstitialAdUnit(InterstitialAdsManagerContext& context, AdUnitConfig config)
        : FullScreenAdUnit(context, std::move(config), Policy{false, false}), _intManagerContext(context) {}

    InterstitialAdsManagerContext& _intManagerContext;
};

class EmptyInterstitialAdUnit final : public InterstitialAdUnit {
public:
    EmptyInterstitialAdUnit(InterstitialAdsManagerContext& context, AdUnitConfig config)
        : InterstitialAdUnit(context, std::move(config)) {}
    void SetUp() override {}
    void Dispose() override {}

protected:
    void ShowAdInternal() override {}
    void LoadAdInternal() override {}
    bool IsReadyInternal() override { return false; }
    void Destroy() override {}
};

}  // namespace Larkspan::Ads
