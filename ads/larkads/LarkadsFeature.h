/*
 * Declares the single owner of the three ad handlers and of the provider configurations kept
 * beside them. Callers use the class as a facade for initialising, loading, showing and pausing,
 * or borrow a handler through the raw-pointer getters. Each handler sits in its own unique_ptr,
 * which is null until a handler has been stored there.
 */
#pragma once

#include "ads/larkads/Feature.h"
#include "ads/larkads/LarkadsHandlers.h"

#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Larkads {

// The in-house ad framework's switchboard: one handler per enabled ad type, fed with providers
// made from the remote configuration.
class LarkadsFeature : public Feature {
public:
    // A marker to pass to BannerAdRefereshInterval, not a length of time in seconds.
    static constexpr int DontRefreshBannerAds = -1;

    std::string ToString() const override { return "LarkadsFeature"; }

    bool IsInitialized = false;
    // The three flags start out true while IsInitialized starts false, so a new object has every
    // type switched on before it owns a single handler.
    bool isRewardedVideoEnabled = true;
    bool isInterstitialEnabled = true;
    bool isBannerEnabled = true;

    LarkadsFeature& Init();
    void InstantiateAdHandler(AdType type);
    void UpdateProviderConfigs(const std::vector<LarkadsProviderConfig>& providerConfigs);
    void RegisterAdProvider(const std::shared_ptr<AdProvider>& provider);
    void EnableAds(AdType type);
    void DisableAds(AdType type);

    void OnPause();
    void OnResume();
    void OnUpdate(float deltaTime);

    void StartLoadingRewardedVideoAds();
    void StartLoadingInterstitialAds();
    bool IsRewardedVideoAdAvailable() const;
    bool IsInterstitialAdAvailable() const;
    bool IsRewardedVideoAvailable(int priority, bool includeLowerPriority) const;
    bool IsInterstitialAvailable(int priority, bool includeLowerPriority) const;
    void ShowRewardedVideoAd(AdEventDelegate attempt, AdEventDelegate success, AdEventDelegate fail,
                             AdImpressionDelegate impression);
    void ShowInterstitialAd(AdEventDelegate attempt, AdEventDelegate success, AdEventDelegate fail,
                            AdImpressionDelegate impression);

    // DontRefreshBannerAds is kept as the largest int.
    void BannerAdRefereshInterval(int value);
    bool IsBannerAdActive() const;
    void StartShowingBannerAds();
    void StopShowingBannerAds();
    void ToggleBannerAdVisiblity(bool isVisible);

    // These getters lend the handler and keep ownership here. Check for null before use, and do
    // not hold the pointer longer than this object lives.
    RewardedVideoAdHandler* RewardedVideoHandler() const { return _RewardedVideoHandler.get(); }
    InterstitialAdHandler* InterstitialHandler() const { return _InterstitialHandler.get(); }
    BannerAdHandler* BannerHandler() const { return _BannerHandler.get(); }
    // This is a reference to the member itself, so later changes to the cache show through it;
    // copy the list to keep a snapshot.
    const std::vector<LarkadsProviderConfig>& CachedProviderConfigs() const { return _CachedProviderConfigs; }

private:
    bool TypeEnabled(AdType type) const;
    LarkadsHandler* HandlerOf(AdType type) const;
    LarkadsHandler& CreateHandler(AdType type);
    void RegisterCachedConfigs(AdType type);
    void SortAll();

    std::unique_ptr<RewardedVideoAdHandler> _RewardedVideoHandler;
    std::unique_ptr<InterstitialAdHandler> _InterstitialHandler;
    std::unique_ptr<BannerAdHandler> _BannerHandler;
    std::vector<LarkadsProviderConfig> _CachedProviderConfigs;
};

}  // namespace Larkspan::Larkads
