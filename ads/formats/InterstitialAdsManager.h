/*
 * Binds the shared full-screen manager to interstitial units and their configuration; loading,
 * choosing and event relaying are all inherited unchanged.
 */
#pragma once

#include "ads/formats/FullScreenAdsManager.h"
#include "ads/units/InterstitialAdUnit.h"

namespace Larkspan::Ads {

class InterstitialAdsManager
    : public FullScreenAdsManager<InterstitialAdUnit, InterstitialAdsManagerContext, InterstitialAdsManagerConfig> {
public:
    using FullScreenAdsManager::FullScreenAdsManager;
};

}  // namespace Larkspan::Ads
