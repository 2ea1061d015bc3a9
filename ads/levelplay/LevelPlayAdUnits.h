/*
 * Declares the rewarded, interstitial and banner units that plug the second mediation SDK into the
 * common unit classes. Each holds one SDK ad handle and the connections to its signals, both
 * filled by SetUp and released on disposal. The bases reach the SDK through the protected
 * overrides, and results come back through the connected signals.
 */
#pragma once

#include "ads/units/BannerAdUnit.h"
#include "ads/units/InterstitialAdUnit.h"
#include "ads/units/RewardedVideoAdUnit.h"
#include "engine/event/Signal.h"
#include "engine/sdk/MediationSdk.h"

#include <vector>

namespace Larkspan::Ads {

// The second mediation SDK's units only translate: its notifications, delivered on the main
// thread, become the bases' raise operations. Revenue is reported with OnAdPaid at display, from
// the record of the load; there is no OnAdPaidAsync.
class LevelPlayRewardedVideoAdUnit final : public RewardedVideoAdUnit {
public:
    LevelPlayRewardedVideoAdUnit(RewardedVideoAdsManagerContext& context, AdUnitConfig config)
        : RewardedVideoAdUnit(context, std::move(config)) {}
    void SetUp() override;
    void Dispose() override;

protected:
    void ShowAdInternal() override;
    void LoadAdInternal() override;
    // False before SetUp and after Dispose: the empty handle ends the test before isReady() is
    // called.
    bool IsReadyInternal() override { return _rewardedAd && _rewardedAd->isReady(); }
    // Nothing to do here, because Dispose is where the SDK ad is destroyed.
    void Destroy() override {}

private:
    engine::MediationSdk::AdHandle _rewardedAd;
    // Declared after the handle, so it is destroyed first: members go in reverse order, and the
    // connections end before the ad handle is released.
    std::vector<engine::ScopedConnection> _subscriptions;
};

class LevelPlayInterstitialAdUnit final : public InterstitialAdUnit {
public:
    LevelPlayInterstitialAdUnit(InterstitialAdsManagerContext& context, AdUnitConfig config)
        : InterstitialAdUnit(context, std::move(config)) {}
    void SetUp() override;
    void Dispose() override;

protected:
    void ShowAdInternal() override;
    void LoadAdInternal() override;
    bool IsReadyInternal() override { return _interstitialAd && _interstitialAd->isReady(); }
    void Destroy() override {}

private:
    engine::MediationSdk::AdHandle _interstitialAd;
    std::vector<engine::ScopedConnection> _subscriptions;
};

class LevelPlayBannerAdUnit final : public BannerAdUnit {
public:
    LevelPlayBannerAdUnit(BannerAdsManagerContext& context, AdUnitConfig config) : BannerAdUnit(context, std::move(config)) {}
    void SetUp() override;

protected:
    void ShowAdInternal() override;
    void HideAdInternal() override;
    void LoadAdInternal() override;
    // The banner overrides this hook instead of Dispose, which stays with the base class.
    void DisposeInternal() override;

private:
    engine::MediationSdk::AdHandle _bannerAd;
    std::vector<engine::ScopedConnection> _subscriptions;
};

}  // namespace Larkspan::Ads
