/*
 * Implements the ads client interface without showing ads: methods that act append their name to a
 * list, and the ready checks answer from public flags. Listeners subscribe through the sinks that
 * the On... methods return, and the test raises the matching events with the Finish, Fail and
 * Close methods. Those events are emitted directly inside the call, with no queue or thread of
 * this class between. Showing an ad does not look at its ready flag.
 */
#pragma once

#include "ads/library/Ads.h"

#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A stand-in for the game's ads client: the test says what is ready, whether mediation starts
// and when a shown ad ends; every call to it is recorded by name.
//   auto ads = test_support::ScriptedAdsClient::Install();
//   ads->rewardedReady = true;
//   ... AdsManager::instance()->ShowRV("revive", ...);
//   ads->FinishRewardedVideo(true);
class ScriptedAdsClient final : public Larkspan::Ads::IAdsClient {
public:
    using AdInfo = Larkspan::Ads::AdInfo;
    using AdError = Larkspan::Ads::AdError;
    using AdDisplayError = Larkspan::Ads::AdDisplayError;

    // Hands the same object to Ads and to the caller, so flags the test changes later act on the
    // installed client. Each call starts with a fresh one: default flags and an empty call list.
    static std::shared_ptr<ScriptedAdsClient> Install() {
        auto client = std::make_shared<ScriptedAdsClient>();
        Larkspan::Ads::Ads::SetClient(client);
        return client;
    }

    // The three ready flags change only when the test sets them; loading, showing or disposing an
    // ad leaves them as they are.
    bool rewardedReady = false;
    bool interstitialReady = false;
    bool appOpenReady = false;
    // The mediation start calls back at once with success (else it never calls back).
    bool mediationStarts = true;
    // A shown interstitial closes at once; a shown rewarded video is closed by the test.
    bool interstitialClosesAtOnce = false;
    // Follows the last ShowBanner or HideBanner; DisposeBannerAd does not clear it.
    bool bannerShown = false;
    // In call order with repeats kept. The ready checks and the banner time getters add nothing
    // here.
    std::vector<std::string> calls;

    // The reward comes before the close, so a close listener can already know whether one was
    // earned. With false only the close is emitted, as for a video left early. No earlier
    // ShowRewardedVideoAd is required.
    void FinishRewardedVideo(bool rewarded) {
        if (rewarded) m_Rewarded.emit(AdInfo{});
        m_RewardedClosed.emit(AdInfo{});
    }
    // Emits the display failure alone; no close follows it.
    void FailRewardedVideo(const std::string& message) { m_RewardedFailed.emit(AdDisplayError(AdError("", "", 1, message), AdInfo{})); }
    void CloseInterstitial() { m_InterstitialClosed.emit(AdInfo{}); }
    // Like the rewarded failure, this raises no close event, so code that waits for an end has to
    // listen to both.
    void FailInterstitial(const std::string& message) {
        m_InterstitialFailed.emit(AdDisplayError(AdError("", "", 2, message), AdInfo{}));
    }

    // Many of these events carry the same type, so returning the wrong member would still compile.
    // Each getter has to return the event that the methods above emit for it; otherwise listeners
    // would wait on one that stays silent.
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnRewardedVideoAdShowAttempt() override { return m_RewardedShowAttempt; }
    Larkspan::Ads::AdsEventSink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() override { return m_RewardedFailed; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnRewardedVideoAdRewarded() override { return m_Rewarded; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnRewardedVideoAdClosed() override { return m_RewardedClosed; }
    // The paid events are not raised by finishing a video: FinishRewardedVideo emits the reward
    // and the close only.
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnRewardedVideoAdPaid() override { return m_RewardedPaid; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnRewardedVideoAdPaidAsync() override { return m_RewardedPaidAsync; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnInterstitialAdShowAttempt() override { return m_InterstitialShowAttempt; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnInterstitialAdClosed() override { return m_InterstitialClosed; }
    Larkspan::Ads::AdsEventSink<const AdDisplayError&> OnInterstitialAdDisplayFailed() override { return m_InterstitialFailed; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnInterstitialAdPaid() override { return m_InterstitialPaid; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnInterstitialAdPaidAsync() override { return m_InterstitialPaidAsync; }
    Larkspan::Ads::AdsEventSink<const AdError&> OnBannerAdLoadFailed() override { return m_BannerLoadFailed; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnBannerAdPaidAsync() override { return m_BannerPaidAsync; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnBannerAdPaid() override { return m_BannerPaid; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnAppOpenAdShowAttempt() override { return m_AppOpenShowAttempt; }
    Larkspan::Ads::AdsEventSink<const AdDisplayError&> OnAppOpenAdDisplayFailed() override { return m_AppOpenFailed; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnAppOpenAdPaid() override { return m_AppOpenPaid; }
    Larkspan::Ads::AdsEventSink<const AdInfo&> OnAppOpenAdPaidAsync() override { return m_AppOpenPaidAsync; }

    // Success is reported before this method returns, so the caller must be ready for its callback
    // during the call. The failure callback is ignored: with mediationStarts false, neither
    // callback runs. An empty success callback is skipped.
    void InitializeMediation(SuccessCallback onSuccess, FailCallback) override {
        calls.push_back("InitializeMediation");
        if (mediationStarts && onSuccess) onSuccess({});
    }
    void SetUpRewardedVideoAd() override { calls.push_back("SetUpRewardedVideoAd"); }
    // Only records the call. The video counts as open until the test calls FinishRewardedVideo or
    // FailRewardedVideo.
    void ShowRewardedVideoAd() override { calls.push_back("ShowRewardedVideoAd"); }
    void LoadRewardedVideoAd() override { calls.push_back("LoadRewardedVideoAd"); }
    // Not recorded, so code may poll it every frame without filling the call list.
    bool IsRewardedVideoAdReady() override { return rewardedReady; }
    void DisposeRewardedVideoAd() override { calls.push_back("DisposeRewardedVideoAd"); }
    void SetUpInterstitialAd() override { calls.push_back("SetUpInterstitialAd"); }
    void ShowInterstitialAd() override {
        // Recorded before the close is emitted, so a close listener that looks at the calls
        // already finds this one.
        calls.push_back("ShowInterstitialAd");
        if (interstitialClosesAtOnce) CloseInterstitial();
    }
    void LoadInterstitialAd() override { calls.push_back("LoadInterstitialAd"); }
    bool IsInterstitialAdReady() override { return interstitialReady; }
    void DisposeInterstitialAd() override { calls.push_back("DisposeInterstitialAd"); }
    void SetUpBannerAd() override { calls.push_back("SetUpBannerAd"); }
    void ShowBanner() override {
        calls.push_back("ShowBanner");
        bannerShown = true;
    }
    void HideBanner() override {
        calls.push_back("HideBanner");
        bannerShown = false;
    }
    void LoadBannerAd() override { calls.push_back("LoadBannerAd"); }
    void DisposeBannerAd() override { calls.push_back("DisposeBannerAd"); }
    float FirstBannerLoadTime() override { return 0; }
    float LastBannerTimeElapsed() override { return 0; }
    void SetUpAppOpenAd() override { calls.push_back("SetUpAppOpenAd"); }
    // Only records; no app-open event follows, whatever appOpenReady says.
    void ShowAppOpenAd() override { calls.push_back("ShowAppOpenAd"); }
    void LoadAppOpenAd() override { calls.push_back("LoadAppOpenAd"); }
    bool IsAppOpenAdReady() override { return appOpenReady; }
    void DisposeAppOpenAd() override { calls.push_back("DisposeAppOpenAd"); }
    // The flag becomes part of the entry and the string is dropped. A test therefore counts
    // "SetConsent(true)"; plain "SetConsent" matches nothing.
    void SetConsent(bool consent, const std::string&) override { calls.push_back(consent ? "SetConsent(true)" : "SetConsent(false)"); }
    // The argument is written into the entry: a value of "x" is recorded as "SetDoNotSell(x)".
    void SetDoNotSell(const std::string& doNotSell) override { calls.push_back("SetDoNotSell(" + doNotSell + ")"); }

    // Compares whole entries, adding 1 for each match. After ShowBanner, HideBanner, ShowBanner
    // the count for "ShowBanner" is 1 + 0 + 1 = 2, and a name that was not called gives 0.
    int CallCount(const std::string& name) const {
        int n = 0;
        for (const auto& call : calls) n += call == name;
        return n;
    }

private:
    // Private, so tests raise events through the public methods above. A new scenario, such as a
    // paid ad, needs another method that emits the member its getter returns.
    Larkspan::Ads::AdsEvent<const AdInfo&> m_RewardedShowAttempt;
    Larkspan::Ads::AdsEvent<const AdDisplayError&> m_RewardedFailed;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_Rewarded;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_RewardedClosed;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_RewardedPaid;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_RewardedPaidAsync;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_InterstitialShowAttempt;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_InterstitialClosed;
    Larkspan::Ads::AdsEvent<const AdDisplayError&> m_InterstitialFailed;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_InterstitialPaid;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_InterstitialPaidAsync;
    Larkspan::Ads::AdsEvent<const AdError&> m_BannerLoadFailed;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_BannerPaidAsync;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_BannerPaid;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_AppOpenShowAttempt;
    Larkspan::Ads::AdsEvent<const AdDisplayError&> m_AppOpenFailed;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_AppOpenPaid;
    Larkspan::Ads::AdsEvent<const AdInfo&> m_AppOpenPaidAsync;
};

}  // namespace test_support
