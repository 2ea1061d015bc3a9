#pragma once

#include "ads/units/AdUnitFactory.h"
#include "ads/units/FullScreenAdUnit.h"

namespace Larkspan::Ads {

// The base of every rewarded-video unit: one configured placement at one mediation SDK. A
// display failure counts for the back-off, and a show attempt makes the unit Showing.
class RewardedVideoAdUnit : public FullScreenAdUnit {
public:
    using Factory = MediationFactory<RewardedVideoAdUnit, RewardedVideoAdsManagerContext&, const AdUnitConfig&>;
    // The unit of the row's mediation; the empty unit when it has none.
    static std::shared_ptr<RewardedVideoAdUnit> For(RewardedVideoAdsManagerContext& context, const AdUnitConfig& config);

    AdsEventSink<const AdInfo&> OnAdRewarded() { return _onAdRewarded; }
    // Declared for the manager, which listens; nothing raises it.
    AdsEventSink<> OnAdUnavailable() { return _onAdUnavailable; }

protected:
    RewardedVideoAdUnit(RewardedVideoAdsManagerContext& context, AdUnitConfig config)
        : FullScreenAdUnit(context, std::move(config), Policy{true, true}), _rvManagerContext(context) {}

    void RaiseOnAdRewarded(const AdInfo& info) { _onAdRewarded.emit(info); }

    RewardedVideoAdsManagerContext& _rvManagerContext;

private:
    AdsEvent<const AdInfo&> _onAdRewarded;
    AdsEvent<> _onAdUnavailable;
};

// The unit of a row whose mediation has no rewarded support: it loads into Loading and stays.
class EmptyRewardedVideoAdUnit final : public RewardedVideoAdUnit {
public:
    EmptyRewardedVideoAdUnit(RewardedVideoAdsManagerContext& context, AdUnitConfig config)
        : RewardedVideoAdUnit(context, std::move(config)) {}
    void SetUp() override {}
    void Dispose() override {}

protected:
    void ShowAdInternal() override {}
    void LoadAdInternal() override {}
    bool IsReadyInternal() override { return false; }
    void Destroy() override {}
};

}  // namespace Larkspan::Ads
