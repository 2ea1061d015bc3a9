/*
 * Binds the shared full-screen manager to rewarded video units and opens two more events, which
 * the base relays but gives no public access to.
 */
#pragma once

#include "ads/formats/FullScreenAdsManager.h"
#include "ads/units/RewardedVideoAdUnit.h"

namespace Larkspan::Ads {

class RewardedVideoAdsManager
    : public FullScreenAdsManager<RewardedVideoAdUnit, RewardedVideoAdsManagerContext, RewardedVideoAdsManagerConfig> {
public:
    using FullScreenAdsManager::FullScreenAdsManager;

    AdsEventSink<> OnAdUnavailable() { return _onAdUnavailable; }
    AdsEventSink<const AdInfo&> OnAdRewarded() { return _onAdRewarded; }
};

}  // namespace Larkspan::Ads
