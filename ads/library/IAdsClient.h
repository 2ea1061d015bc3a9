#pragma once

#include "ads/library/AdRecords.h"
#include "engine/event/Signal.h"

#include <functional>

namespace Larkspan::Ads {

// The client behind the facade: the mediation start, the four formats and their events. The
// game's client drives the mediation SDKs; a test installs a scripted one.
class IAdsClient {
public:
    using SuccessCallback = std::function<void(const MediationInitializationSuccessResult&)>;
    using FailCallback = std::function<void(const MediationInitializationFailedResult&)>;

    virtual ~IAdsClient() = default;

    virtual engine::Sink<const AdInfo&> OnRewardedVideoAdRewarded() = 0;
    virtual engine::Sink<const AdInfo&> OnRewardedVideoAdClosed() = 0;
    virtual engine::Sink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() = 0;
    virtual engine::Sink<const AdInfo&> OnInterstitialAdClosed() = 0;
    virtual engine::Sink<const AdDisplayError&> OnInterstitialAdDisplayFailed() = 0;

    virtual void InitializeMediation(SuccessCallback onSuccess, FailCallback onFail) = 0;
    virtual void ShowRewardedVideoAd() = 0;
    virtual bool IsRewardedVideoAdReady() = 0;
    virtual void ShowInterstitialAd() = 0;
    virtual bool IsInterstitialAdReady() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void ShowAppOpenAd() = 0;
    virtual bool IsAppOpenAdReady() = 0;
};

// The client before the game installs one: it keeps listeners but never raises an event, never
// calls back from the mediation start, and has nothing ready.
class EmptyAdsClient final : public IAdsClient {
public:
    engine::Sink<const AdInfo&> OnRewardedVideoAdRewarded() override { return m_RewardedVideoAdRewarded; }
    engine::Sink<const AdInfo&> OnRewardedVideoAdClosed() override { return m_RewardedVideoAdClosed; }
    engine::Sink<const AdDisplayError&> OnRewardedVideoAdDisplayFailed() override {
        return m_RewardedVideoAdDisplayFailed;
    }
    engine::Sink<const AdInfo&> OnInterstitialAdClosed() override { return m_InterstitialAdClosed; }
    engine::Sink<const AdDisplayError&> OnInterstitialAdDisplayFailed() override {
        return m_InterstitialAdDisplayFailed;
    }

    void InitializeMediation(SuccessCallback, FailCallback) override {}
    void ShowRewardedVideoAd() override {}
    bool IsRewardedVideoAdReady() override { return false; }
    void ShowInterstitialAd() override {}
    bool IsInterstitialAdReady() override { return false; }
    void ShowBanner() override {}
    void HideBanner() override {}
    void ShowAppOpenAd() override {}
    bool IsAppOpenAdReady() override { return false; }

private:
    engine::Signal<const AdInfo&> m_RewardedVideoAdRewarded;
    engine::Signal<const AdInfo&> m_RewardedVideoAdClosed;
    engine::Signal<const AdDisplayError&> m_RewardedVideoAdDisplayFailed;
    engine::Signal<const AdInfo&> m_InterstitialAdClosed;
    engine::Signal<const AdDisplayError&> m_InterstitialAdDisplayFailed;
};

}  // namespace Larkspan::Ads
