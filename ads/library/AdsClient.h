/*
 * Ties one manager per ad format, a mediation initializer and a consent utility together behind
 * the client interface. A call on a format goes straight to its manager, and the event accessors
 * expose that manager's own events, so this class keeps no listener lists and adds no threading.
 * The constructor creates every helper before it returns, which is why the forwarding methods
 * dereference their pointers without a check. The format contexts are shared ground: the same one
 * is passed to the units of a format and to its manager.
 */
#pragma once

#include "ads/formats/AppOpenAdsManager.h"
#include "ads/formats/BannerAdsManager.h"
#include "ads/formats/InterstitialAdsManager.h"
#include "ads/formats/RewardedVideoAdsManager.h"
#include "ads/library/IAdsClient.h"
#include "ads/mediation/MediationInitializer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Ads {

// The working client: built from the chosen mediation and the table of ad units, it creates the
// units of that mediation, sorts each format's by priority under its manager, and then passes
// every facade call on to the mediation start-up, the consent utility or a manager. Nothing
// starts at construction.
class AdsClient final : public IAdsClient {
public:
    // `geoGetter` gives the player's country code, "" while it has not been fetched.
    AdsClient(std::shared_ptr<const IAdsConfiguration> adsConfiguration, RewardedVideoAdsManagerConfig rvManagerConfig,
              InterstitialAdsManagerConfig intManagerConfig, BannerAdsManagerConfig bnrManagerConfig,
              AppOpenAdsManagerConfig aoManagerConfig, const std::vector<AdUnitConfig>& adUnitConfigs,
              std::function<std::string()> geoGetter);

    // The managers are created once and never replaced, so listeners can connect as soon as the
    // client exists, before any set-up or load.
    AdsEventSink<const AdInfo&> OnRewardedVideoAdShowAttempt() override { return _rvAdsManager->OnAdShowAttempt(); }
    AdsEventSink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() override {
        return _rvAdsManager->OnAdDisplayFailed();
    }
    AdsEventSink<const AdInfo&> OnRewardedVideoAdRewarded() override { return _rvAdsManager->OnAdRewarded(); }
    AdsEventSink<const AdInfo&> OnRewardedVideoAdClosed() override { return _rvAdsManager->OnAdClosed(); }
    AdsEventSink<const AdInfo&> OnRewardedVideoAdPaid() override { return _rvAdsManager->OnAdPaid(); }
    // Paid and paid-async come from separate manager accessors. Connect to the one whose calling
    // thread suits the handler, as paid impressions can arrive off the main thread.
    AdsEventSink<const AdInfo&> OnRewardedVideoAdPaidAsync() override { return _rvAdsManager->OnAdPaidAsync(); }
    AdsEventSink<const AdInfo&> OnInterstitialAdShowAttempt() override { return _intAdsManager->OnAdShowAttempt(); }
    AdsEventSink<const AdInfo&> OnInterstitialAdClosed() override { return _intAdsManager->OnAdClosed(); }
    AdsEventSink<const AdDisplayError&> OnInterstitialAdDisplayFailed() override {
        return _intAdsManager->OnAdDisplayFailed();
    }
    AdsEventSink<const AdInfo&> OnInterstitialAdPaid() override { return _intAdsManager->OnAdPaid(); }
    AdsEventSink<const AdInfo&> OnInterstitialAdPaidAsync() override { return _intAdsManager->OnAdPaidAsync(); }
    // Banners have no show-attempt, closed or display-failed event here; a failed load is the one
    // failure they report.
    AdsEventSink<const AdError&> OnBannerAdLoadFailed() override { return _bnrAdsManager->OnAdLoadFailed(); }
    AdsEventSink<const AdInfo&> OnBannerAdPaidAsync() override { return _bnrAdsManager->OnAdPaidAsync(); }
    AdsEventSink<const AdInfo&> OnBannerAdPaid() override { return _bnrAdsManager->OnAdPaid(); }
    AdsEventSink<const AdInfo&> OnAppOpenAdShowAttempt() override { return _aoAdsManager->OnAdShowAttempt(); }
    AdsEventSink<const AdDisplayError&> OnAppOpenAdDisplayFailed() override { return _aoAdsManager->OnAdDisplayFailed(); }
    AdsEventSink<const AdInfo&> OnAppOpenAdPaid() override { return _aoAdsManager->OnAdPaid(); }
    AdsEventSink<const AdInfo&> OnAppOpenAdPaidAsync() override { return _aoAdsManager->OnAdPaidAsync(); }

    void SetUpRewardedVideoAd() override { _rvAdsManager->SetUp(); }
    // The only forwarding method defined in the source file: besides the callbacks it passes the
    // SDK key, read from the configuration at the time of the call.
    void InitializeMediation(SuccessCallback onSuccess, FailCallback onFail) override;
    void ShowRewardedVideoAd() override { _rvAdsManager->ShowAd(); }
    // Goes through the manager's own LoadAd, as the banner does; interstitial and app-open start
    // their loader directly instead.
    void LoadRewardedVideoAd() override { _rvAdsManager->LoadAd(); }
    bool IsRewardedVideoAdReady() override { return _rvAdsManager->IsAdReady(); }
    void DisposeRewardedVideoAd() override { _rvAdsManager->DisposeAd(); }
    void SetUpInterstitialAd() override { _intAdsManager->SetUp(); }
    void ShowInterstitialAd() override { _intAdsManager->ShowAd(); }
    // Starts the loader without passing through a load method of the manager, so logic meant to
    // run before each interstitial load has to sit in the loader or here.
    void LoadInterstitialAd() override { _intAdsManager->Loader().Start(); }
    bool IsInterstitialAdReady() override { return _intAdsManager->IsAdReady(); }
    void DisposeInterstitialAd() override { _intAdsManager->DisposeAd(); }
    void SetUpBannerAd() override { _bnrAdsManager->SetUp(); }
    void ShowBanner() override { _bnrAdsManager->ShowAd(); }
    void HideBanner() override { _bnrAdsManager->HideAd(); }
    void LoadBannerAd() override { _bnrAdsManager->LoadAd(); }
    void DisposeBannerAd() override { _bnrAdsManager->DisposeAd(); }
    float FirstBannerLoadTime() override { return _bnrAdsManager->FirstLoadTime(); }
    float LastBannerTimeElapsed() override { return _bnrAdsManager->LastBannerTimeElapsed(); }
    void SetUpAppOpenAd() override { _aoAdsManager->SetUp(); }
    void ShowAppOpenAd() override { _aoAdsManager->ShowAd(); }
    // Same direct loader start as for the interstitial; keep the two in step when changing how
    // full-screen loads begin.
    void LoadAppOpenAd() override { _aoAdsManager->Loader().Start(); }
    bool IsAppOpenAdReady() override { return _aoAdsManager->IsAdReady(); }
    void DisposeAppOpenAd() override { _aoAdsManager->DisposeAd(); }
    // Goes to the utility picked for the configured mediation and touches no manager. Nothing here
    // waits for the mediation to be initialized or remembers the values.
    void SetConsent(bool consent, const std::string& consentString) override {
        _mediationUtility->SetConsent(consent, consentString);
    }
    void SetDoNotSell(const std::string& doNotSellString) override { _mediationUtility->SetDoNotSell(doNotSellString); }

    // These accessors reach the concrete managers and the initializer, which the client interface
    // does not expose. The references stay valid only as long as this client lives.
    RewardedVideoAdsManager& RewardedVideo() { return *_rvAdsManager; }
    InterstitialAdsManager& Interstitial() { return *_intAdsManager; }
    BannerAdsManager& Banner() { return *_bnrAdsManager; }
    AppOpenAdsManager& AppOpen() { return *_aoAdsManager; }
    MediationInitializer& Initializer() { return *_mediationInitializer; }

private:
    // Never null after construction: a null argument is replaced by a default configuration with
    // no mediation and an empty key. It is kept because the key is read later, at the mediation
    // start.
    std::shared_ptr<const IAdsConfiguration> _configuration;
    // The contexts are declared ahead of the managers on purpose of lifetime: members are
    // destroyed in reverse order, so each context outlives the manager that was given it. Keep
    // them above the managers.
    RewardedVideoAdsManagerContext _rvContext;
    InterstitialAdsManagerContext _intContext;
    BannerAdsManagerContext _bnrContext;
    AppOpenAdsManagerContext _aoContext;
    // Set in the constructor body rather than the initializer list, since it is built from the
    // configuration held above.
    std::shared_ptr<MediationInitializer> _mediationInitializer;
    std::shared_ptr<MediationUtility> _mediationUtility;
    std::unique_ptr<RewardedVideoAdsManager> _rvAdsManager;
    std::unique_ptr<InterstitialAdsManager> _intAdsManager;
    std::unique_ptr<BannerAdsManager> _bnrAdsManager;
    std::unique_ptr<AppOpenAdsManager> _aoAdsManager;
};

}  // namespace Larkspan::Ads
