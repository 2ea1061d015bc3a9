#pragma once

#include "ads/library/IAdsClient.h"

#include <memory>

namespace Larkspan::Ads {

// The game's one door into the ads library: every operation forwards to the current client, an
// EmptyAdsClient until the game installs its own. Replacing the client neither disposes the old
// one nor moves its listeners.
class Ads {
public:
    static void SetClient(std::shared_ptr<IAdsClient> adsClient);
    static IAdsClient& Client();

    static engine::Sink<const AdInfo&> OnRewardedVideoAdRewarded() { return Client().OnRewardedVideoAdRewarded(); }
    static engine::Sink<const AdInfo&> OnRewardedVideoAdClosed() { return Client().OnRewardedVideoAdClosed(); }
    static engine::Sink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() {
        return Client().OnRewardedVideoAdDisplayFailed();
    }
    static engine::Sink<const AdInfo&> OnInterstitialAdClosed() { return Client().OnInterstitialAdClosed(); }
    static engine::Sink<const AdDisplayError&> OnInterstitialAdDisplayFailed() {
        return Client().OnInterstitialAdDisplayFailed();
    }

    static void InitializeMediation(IAdsClient::SuccessCallback onSuccess, IAdsClient::FailCallback onFail) {
        Client().InitializeMediation(std::move(onSuccess), std::move(onFail));
    }
    static void ShowRewardedVideoAd() { Client().ShowRewardedVideoAd(); }
    static bool IsRewardedVideoAdReady() { return Client().IsRewardedVideoAdReady(); }
    static void ShowInterstitialAd() { Client().ShowInterstitialAd(); }
    static bool IsInterstitialAdReady() { return Client().IsInterstitialAdReady(); }
    static void ShowBanner() { Client().ShowBanner(); }
    static void HideBanner() { Client().HideBanner(); }
    static void ShowAppOpenAd() { Client().ShowAppOpenAd(); }
    static bool IsAppOpenAdReady() { return Client().IsAppOpenAdReady(); }
};

}  // namespace Larkspan::Ads
