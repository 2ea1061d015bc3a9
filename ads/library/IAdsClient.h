/*
 * Defines the contract between the facade and whichever ads client is installed, along with a
 * do-nothing client that honours it. Commands return nothing, so their outcomes come back through
 * events, through the two mediation callbacks or by asking whether an ad is ready. Each event
 * accessor hands out a sink for listeners, while the signal behind it stays with the
 * implementation. The empty client shows the smallest valid form: real signals to connect to, and
 * no action behind any command.
 */
#pragma once

#include "ads/library/AdRecords.h"
#include "ads/mediation/MediationResults.h"
#include "engine/event/SharedSignal.h"

#include <functional>

namespace Larkspan::Ads {

// The listener's side of an event and the type every accessor returns. A signal converts to it
// implicitly, which lets an implementation simply return its member.
template <class... Args>
using AdsEventSink = engine::SharedSink<Args...>;
// The owner's side, held by the implementation. Its argument list must match that of the sink
// handed out for it.
template <class... Args>
using AdsEvent = engine::SharedSignal<Args...>;

// The client behind the facade: the mediation start, the four formats and their events. Listener
// lists take connects and disconnects from any thread: paid impressions are raised on the ad
// SDK's callback thread.
class IAdsClient {
public:
    using SuccessCallback = std::function<void(const MediationInitializationSuccessResult&)>;
    using FailCallback = std::function<void(const MediationInitializationFailedResult&)>;

    // Virtual so that a client can be destroyed through a pointer to this interface.
    virtual ~IAdsClient() = default;

    // An implementation must return a sink of the same lasting event on every call. A sink of a
    // temporary signal would take listeners that are never reached.
    virtual AdsEventSink<const AdInfo&> OnRewardedVideoAdShowAttempt() = 0;
    virtual AdsEventSink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() = 0;
    virtual AdsEventSink<const AdInfo&> OnRewardedVideoAdRewarded() = 0;
    virtual AdsEventSink<const AdInfo&> OnRewardedVideoAdClosed() = 0;
    // A handler for a paid event must not assume the main thread and has to guard what it shares
    // with game code.
    virtual AdsEventSink<const AdInfo&> OnRewardedVideoAdPaid() = 0;
    virtual AdsEventSink<const AdInfo&> OnRewardedVideoAdPaidAsync() = 0;
    virtual AdsEventSink<const AdInfo&> OnInterstitialAdShowAttempt() = 0;
    virtual AdsEventSink<const AdInfo&> OnInterstitialAdClosed() = 0;
    virtual AdsEventSink<const AdDisplayError&> OnInterstitialAdDisplayFailed() = 0;
    virtual AdsEventSink<const AdInfo&> OnInterstitialAdPaid() = 0;
    virtual AdsEventSink<const AdInfo&> OnInterstitialAdPaidAsync() = 0;
    // The only event here that carries AdError; display failures carry AdDisplayError.
    virtual AdsEventSink<const AdError&> OnBannerAdLoadFailed() = 0;
    virtual AdsEventSink<const AdInfo&> OnBannerAdPaidAsync() = 0;
    virtual AdsEventSink<const AdInfo&> OnBannerAdPaid() = 0;
    virtual AdsEventSink<const AdInfo&> OnAppOpenAdShowAttempt() = 0;
    virtual AdsEventSink<const AdDisplayError&> OnAppOpenAdDisplayFailed() = 0;
    virtual AdsEventSink<const AdInfo&> OnAppOpenAdPaid() = 0;
    virtual AdsEventSink<const AdInfo&> OnAppOpenAdPaidAsync() = 0;

    virtual void SetUpRewardedVideoAd() = 0;
    // The callbacks are taken by value so that an implementation can move them into storage and
    // call them after this method has returned.
    virtual void InitializeMediation(SuccessCallback onSuccess, FailCallback onFail) = 0;
    virtual void ShowRewardedVideoAd() = 0;
    virtual void LoadRewardedVideoAd() = 0;
    // Answers for the moment of the call only. Full-screen formats have this query; banners have
    // none.
    virtual bool IsRewardedVideoAdReady() = 0;
    virtual void DisposeRewardedVideoAd() = 0;
    virtual void SetUpInterstitialAd() = 0;
    virtual void ShowInterstitialAd() = 0;
    virtual void LoadInterstitialAd() = 0;
    virtual bool IsInterstitialAdReady() = 0;
    virtual void DisposeInterstitialAd() = 0;
    virtual void SetUpBannerAd() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void LoadBannerAd() = 0;
    virtual void DisposeBannerAd() = 0;
    // Both banner times are plain floats without a separate "no banner yet" result, and the empty
    // client answers 0, so a caller can't tell 0 from missing data.
    virtual float FirstBannerLoadTime() = 0;
    virtual float LastBannerTimeElapsed() = 0;
    virtual void SetUpAppOpenAd() = 0;
    virtual void ShowAppOpenAd() = 0;
    virtual void LoadAppOpenAd() = 0;
    virtual bool IsAppOpenAdReady() = 0;
    virtual void DisposeAppOpenAd() = 0;
    // The text is passed by reference, so an implementation that needs it after returning must
    // copy it.
    virtual void SetConsent(bool consent, const std::string& consentString) = 0;
    virtual void SetDoNotSell(const std::string& doNotSellString) = 0;
};

// The client before the game installs one: it keeps listeners but never raises an event, never
// calls back from the mediation start, and has nothing ready.
class EmptyAdsClient final : public IAdsClient {
public:
    // Returns the member signal as a sink, so connecting works normally and calling code needs no
    // check for a missing client.
    AdsEventSink<const AdInfo&> OnRewardedVideoAdShowAttempt() override { return m_RewardedVideoAdShowAttempt; }
    AdsEventSink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() override { return m_RewardedVideoAdDisplayFailed; }
    AdsEventSink<const AdInfo&> OnRewardedVideoAdRewarded() override { return m_RewardedVideoAdRewarded; }
    AdsEventSink<const AdInfo&> OnRewardedVideoAdClosed() override { return m_RewardedVideoAdClosed; }
    AdsEventSink<const AdInfo&> OnRewardedVideoAdPaid() override { return m_RewardedVideoAdPaid; }
    AdsEventSink<const AdInfo&> OnRewardedVideoAdPaidAsync() override { return m_RewardedVideoAdPaidAsync; }
    AdsEventSink<const AdInfo&> OnInterstitialAdShowAttempt() override { return m_InterstitialAdShowAttempt; }
    AdsEventSink<const AdInfo&> OnInterstitialAdClosed() override { return m_InterstitialAdClosed; }
    AdsEventSink<const AdDisplayError&> OnInterstitialAdDisplayFailed() override { return m_InterstitialAdDisplayFailed; }
    AdsEventSink<const AdInfo&> OnInterstitialAdPaid() override { return m_InterstitialAdPaid; }
    AdsEventSink<const AdInfo&> OnInterstitialAdPaidAsync() override { return m_InterstitialAdPaidAsync; }
    AdsEventSink<const AdError&> OnBannerAdLoadFailed() override { return m_BannerAdLoadFailed; }
    AdsEventSink<const AdInfo&> OnBannerAdPaidAsync() override { return m_BannerAdPaidAsync; }
    AdsEventSink<const AdInfo&> OnBannerAdPaid() override { return m_BannerAdPaid; }
    AdsEventSink<const AdInfo&> OnAppOpenAdShowAttempt() override { return m_AppOpenAdShowAttempt; }
    AdsEventSink<const AdDisplayError&> OnAppOpenAdDisplayFailed() override { return m_AppOpenAdDisplayFailed; }
    AdsEventSink<const AdInfo&> OnAppOpenAdPaid() override { return m_AppOpenAdPaid; }
    AdsEventSink<const AdInfo&> OnAppOpenAdPaidAsync() override { return m_AppOpenAdPaidAsync; }

    // Commands are silent no-ops with no log line or error, so a format that never shows anything
    // may simply mean no client was installed yet.
    void SetUpRewardedVideoAd() override {}
    // The callbacks are destroyed uncalled on return, which also releases whatever they captured.
    void InitializeMediation(SuccessCallback, FailCallback) override {}
    void ShowRewardedVideoAd() override {}
    void LoadRewardedVideoAd() override {}
    // Code that asks before showing therefore takes its no-ad path.
    bool IsRewardedVideoAdReady() override { return false; }
    void DisposeRewardedVideoAd() override {}
    void SetUpInterstitialAd() override {}
    void ShowInterstitialAd() override {}
    void LoadInterstitialAd() override {}
    bool IsInterstitialAdReady() override { return false; }
    void DisposeInterstitialAd() override {}
    void SetUpBannerAd() override {}
    void ShowBanner() override {}
    void HideBanner() override {}
    void LoadBannerAd() override {}
    void DisposeBannerAd() override {}
    float FirstBannerLoadTime() override { return 0; }
    float LastBannerTimeElapsed() override { return 0; }
    void SetUpAppOpenAd() override {}
    void ShowAppOpenAd() override {}
    void LoadAppOpenAd() override {}
    bool IsAppOpenAdReady() override { return false; }
    void DisposeAppOpenAd() override {}
    // Nothing is stored, so a client installed later can't pick the consent up from here.
    void SetConsent(bool, const std::string&) override {}
    void SetDoNotSell(const std::string&) override {}

private:
    // One signal for each accessor above, with matching argument types. A new event in the
    // interface needs its accessor and its signal here as well, or this class stays abstract and
    // can't be created.
    AdsEvent<const AdInfo&> m_RewardedVideoAdShowAttempt;
    AdsEvent<const AdDisplayError&> m_RewardedVideoAdDisplayFailed;
    AdsEvent<const AdInfo&> m_RewardedVideoAdRewarded;
    AdsEvent<const AdInfo&> m_RewardedVideoAdClosed;
    AdsEvent<const AdInfo&> m_RewardedVideoAdPaid;
    // Kept apart from the paid signal, so a listener on one is not registered on the other.
    AdsEvent<const AdInfo&> m_RewardedVideoAdPaidAsync;
    AdsEvent<const AdInfo&> m_InterstitialAdShowAttempt;
    AdsEvent<const AdInfo&> m_InterstitialAdClosed;
    AdsEvent<const AdDisplayError&> m_InterstitialAdDisplayFailed;
    AdsEvent<const AdInfo&> m_InterstitialAdPaid;
    AdsEvent<const AdInfo&> m_InterstitialAdPaidAsync;
    AdsEvent<const AdError&> m_BannerAdLoadFailed;
    AdsEvent<const AdInfo&> m_BannerAdPaidAsync;
    AdsEvent<const AdInfo&> m_BannerAdPaid;
    AdsEvent<const AdInfo&> m_AppOpenAdShowAttempt;
    AdsEvent<const AdDisplayError&> m_AppOpenAdDisplayFailed;
    AdsEvent<const AdInfo&> m_AppOpenAdPaid;
    AdsEvent<const AdInfo&> m_AppOpenAdPaidAsync;
};

}  // namespace Larkspan::Ads
