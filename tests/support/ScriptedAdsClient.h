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
    using AdDisplayError = Larkspan::Ads::AdDisplayError;

    static std::shared_ptr<ScriptedAdsClient> Install() {
        auto client = std::make_shared<ScriptedAdsClient>();
        Larkspan::Ads::Ads::SetClient(client);
        return client;
    }

    bool rewardedReady = false;
    bool interstitialReady = false;
    bool appOpenReady = false;
    // The mediation start calls back at once with success (else it never calls back).
    bool mediationStarts = true;
    // A shown interstitial closes at once; a shown rewarded video is closed by the test.
    bool interstitialClosesAtOnce = false;
    bool bannerShown = false;
    std::vector<std::string> calls;

    void FinishRewardedVideo(bool rewarded) {
        if (rewarded) m_Rewarded.emit(AdInfo{});
        m_RewardedClosed.emit(AdInfo{});
    }
    void FailRewardedVideo(const std::string& message) { m_RewardedFailed.emit(AdDisplayError{{1, message}, {}}); }
    void CloseInterstitial() { m_InterstitialClosed.emit(AdInfo{}); }
    void FailInterstitial(const std::string& message) { m_InterstitialFailed.emit(AdDisplayError{{2, message}, {}}); }

    engine::Sink<const AdInfo&> OnRewardedVideoAdRewarded() override { return m_Rewarded; }
    engine::Sink<const AdInfo&> OnRewardedVideoAdClosed() override { return m_RewardedClosed; }
    engine::Sink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() override { return m_RewardedFailed; }
    engine::Sink<const AdInfo&> OnInterstitialAdClosed() override { return m_InterstitialClosed; }
    engine::Sink<const AdDisplayError&> OnInterstitialAdDisplayFailed() override { return m_InterstitialFailed; }

    void InitializeMediation(SuccessCallback onSuccess, FailCallback) override {
        calls.push_back("InitializeMediation");
        if (mediationStarts && onSuccess) onSuccess({});
    }
    void ShowRewardedVideoAd() override { calls.push_back("ShowRewardedVideoAd"); }
    bool IsRewardedVideoAdReady() override { return rewardedReady; }
    void ShowInterstitialAd() override {
        calls.push_back("ShowInterstitialAd");
        if (interstitialClosesAtOnce) CloseInterstitial();
    }
    bool IsInterstitialAdReady() override { return interstitialReady; }
    void ShowBanner() override {
        calls.push_back("ShowBanner");
        bannerShown = true;
    }
    void HideBanner() override {
        calls.push_back("HideBanner");
        bannerShown = false;
    }
    void ShowAppOpenAd() override { calls.push_back("ShowAppOpenAd"); }
    bool IsAppOpenAdReady() override { return appOpenReady; }

    int CallCount(const std::string& name) const {
        int n = 0;
        for (const auto& call : calls) n += call == name;
        return n;
    }

private:
    engine::Signal<const AdInfo&> m_Rewarded;
    engine::Signal<const AdInfo&> m_RewardedClosed;
    engine::Signal<const AdDisplayError&> m_RewardedFailed;
    engine::Signal<const AdInfo&> m_InterstitialClosed;
    engine::Signal<const AdDisplayError&> m_InterstitialFailed;
};

}  // namespace test_support
