/*
 * Static entry points that look up the current client afresh on each call and hand arguments and
 * results through unchanged, so load state, readiness and listener lists all live in the client.
 * The order of use matters: install the client, connect listeners to its events, and only then
 * start the mediation or work with a format. Anything done before the installation lands on the
 * empty client, which ignores commands and never raises the events it collected listeners for.
 */
#pragma once

#include "ads/library/IAdsClient.h"

#include <memory>

namespace Larkspan::Ads {

// The game's one door into the ads library: every operation forwards to the current client, an
// EmptyAdsClient until the game installs its own. A listener joins the event of the client that
// is current when it connects; replacing the client neither disposes the old one nor moves its
// listeners. Called on the main thread.
class Ads {
public:
    // Requests made before this call are not queued anywhere: the empty client drops them, so a
    // mediation start or a load has to be issued again afterwards.
    static void SetClient(std::shared_ptr<IAdsClient> adsClient);
    // Gives a reference without ownership. Don't keep it across SetClient, since the replaced
    // client may be destroyed once its last shared_ptr goes.
    static IAdsClient& Client();

    // The client is looked up when the accessor runs, so after a replacement the same expression
    // names a different event and can't be used to reach a listener connected earlier.
    static AdsEventSink<const AdInfo&> OnRewardedVideoAdShowAttempt() { return Client().OnRewardedVideoAdShowAttempt(); }
    static AdsEventSink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() { return Client().OnRewardedVideoAdDisplayFailed(); }
    // Rewarded and closed are separate events, and the facade promises no order between them.
    static AdsEventSink<const AdInfo&> OnRewardedVideoAdRewarded() { return Client().OnRewardedVideoAdRewarded(); }
    static AdsEventSink<const AdInfo&> OnRewardedVideoAdClosed() { return Client().OnRewardedVideoAdClosed(); }
    static AdsEventSink<const AdInfo&> OnRewardedVideoAdPaid() { return Client().OnRewardedVideoAdPaid(); }
    static AdsEventSink<const AdInfo&> OnRewardedVideoAdPaidAsync() { return Client().OnRewardedVideoAdPaidAsync(); }
    static AdsEventSink<const AdInfo&> OnInterstitialAdShowAttempt() { return Client().OnInterstitialAdShowAttempt(); }
    static AdsEventSink<const AdInfo&> OnInterstitialAdClosed() { return Client().OnInterstitialAdClosed(); }
    static AdsEventSink<const AdDisplayError&> OnInterstitialAdDisplayFailed() { return Client().OnInterstitialAdDisplayFailed(); }
    static AdsEventSink<const AdInfo&> OnInterstitialAdPaid() { return Client().OnInterstitialAdPaid(); }
    static AdsEventSink<const AdInfo&> OnInterstitialAdPaidAsync() { return Client().OnInterstitialAdPaidAsync(); }
    // Banners report a failed load with AdError, while the full-screen formats report a failed
    // display with AdDisplayError, so one handler can't serve both.
    static AdsEventSink<const AdError&> OnBannerAdLoadFailed() { return Client().OnBannerAdLoadFailed(); }
    static AdsEventSink<const AdInfo&> OnBannerAdPaidAsync() { return Client().OnBannerAdPaidAsync(); }
    static AdsEventSink<const AdInfo&> OnBannerAdPaid() { return Client().OnBannerAdPaid(); }
    static AdsEventSink<const AdInfo&> OnAppOpenAdShowAttempt() { return Client().OnAppOpenAdShowAttempt(); }
    static AdsEventSink<const AdDisplayError&> OnAppOpenAdDisplayFailed() { return Client().OnAppOpenAdDisplayFailed(); }
    static AdsEventSink<const AdInfo&> OnAppOpenAdPaid() { return Client().OnAppOpenAdPaid(); }
    static AdsEventSink<const AdInfo&> OnAppOpenAdPaidAsync() { return Client().OnAppOpenAdPaidAsync(); }

    // Both callbacks are moved on to the client. The empty client calls neither, so code that
    // waits for one of them would wait forever if no real client is installed.
    static void InitializeMediation(IAdsClient::SuccessCallback onSuccess, IAdsClient::FailCallback onFail) {
        Client().InitializeMediation(std::move(onSuccess), std::move(onFail));
    }
    static void SetUpRewardedVideoAd() { Client().SetUpRewardedVideoAd(); }
    static void ShowRewardedVideoAd() { Client().ShowRewardedVideoAd(); }
    static void LoadRewardedVideoAd() { Client().LoadRewardedVideoAd(); }
    static bool IsRewardedVideoAdReady() { return Client().IsRewardedVideoAdReady(); }
    static void DisposeRewardedVideoAd() { Client().DisposeRewardedVideoAd(); }
    static void SetUpInterstitialAd() { Client().SetUpInterstitialAd(); }
    static void ShowInterstitialAd() { Client().ShowInterstitialAd(); }
    static void LoadInterstitialAd() { Client().LoadInterstitialAd(); }
    static bool IsInterstitialAdReady() { return Client().IsInterstitialAdReady(); }
    static void DisposeInterstitialAd() { Client().DisposeInterstitialAd(); }
    static void SetUpBannerAd() { Client().SetUpBannerAd(); }
    static void ShowBanner() { Client().ShowBanner(); }
    static void HideBanner() { Client().HideBanner(); }
    static void LoadBannerAd() { Client().LoadBannerAd(); }
    static float FirstBannerLoadTime() { return Client().FirstBannerLoadTime(); }
    static float LastBannerTimeElapsed() { return Client().LastBannerTimeElapsed(); }
    static void DisposeBannerAd() { Client().DisposeBannerAd(); }
    static void SetUpAppOpenAd() { Client().SetUpAppOpenAd(); }
    static void ShowAppOpenAd() { Client().ShowAppOpenAd(); }
    static void LoadAppOpenAd() { Client().LoadAppOpenAd(); }
    static bool IsAppOpenAdReady() { return Client().IsAppOpenAdReady(); }
    static void DisposeAppOpenAd() { Client().DisposeAppOpenAd(); }
    // Reaches only the client current at this call. Consent given while the empty client is in
    // place is discarded and has to be given again.
    static void SetConsent(bool consent, const std::string& consentString) { Client().SetConsent(consent, consentString); }
    static void SetDoNotSell(const std::string& doNotSellString) { Client().SetDoNotSell(doNotSellString); }
};

}  // namespace Larkspan::Ads
