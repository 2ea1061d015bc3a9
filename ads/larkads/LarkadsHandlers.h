#pragma once

#include "ads/larkads/AdProvider.h"
#include "engine/routine/Routine.h"

#include <climits>
#include <memory>
#include <optional>
#include <vector>

namespace Larkspan::Larkads {

// The providers of one ad type, in registration order and in priority order.
class LarkadsHandler {
public:
    virtual ~LarkadsHandler() = default;

    std::vector<std::shared_ptr<AdProvider>> AdProviders;
    std::vector<std::shared_ptr<AdProvider>> SortedAdProviders;

    // Sets the provider up and keeps it; none and a second provider of one identifier are ignored.
    void RegisterAdProvider(std::shared_ptr<AdProvider> provider);
    // Ascending priority; equal priorities keep registration order.
    void SortAdProviders();

    virtual void Update(float dt) { (void)dt; }
    virtual void Pause() {}
    virtual void Resume() {}
};

// What the rewarded-video and interstitial handlers share: loading while asked, and the first
// ready provider by priority.
class FullScreenAdHandler : public LarkadsHandler {
public:
    bool IsAdAvailable() const;
    void StartLoadingAds() { _IsLoading = true; }
    void StopLoadingAds();
    void Update(float dt) override;
    std::shared_ptr<AdProvider> GetAvailableAd() const;
    void Pause() override;
    void Resume() override;
    // Some ready provider of exactly that priority, or, with lower priorities included, of the
    // range the format counts as lower.
    bool IsAdForPlacementReady(int priority, bool includeLowerPriority) const;
    bool IsLoading() const { return _IsLoading; }

protected:
    virtual bool InLowerRange(int providerPriority, int priority) const = 0;

private:
    bool _IsLoading = false;
};

class RewardedVideoAdHandler : public FullScreenAdHandler {
protected:
    bool InLowerRange(int providerPriority, int priority) const override { return providerPriority <= priority; }
};

class InterstitialAdHandler : public FullScreenAdHandler {
protected:
    bool InLowerRange(int providerPriority, int priority) const override { return providerPriority >= priority; }
};

// The banner waterfall: providers are fetched one after another with a time-out per fetch, a
// wait when all failed, and a refresh after each shown banner. Routines run on the global
// context and are started through the main-queue dispatcher.
class BannerAdHandler : public LarkadsHandler {
public:
    static constexpr const char* TAG = "BannerAdHandler";

    ~BannerAdHandler() override;

    int BannerAdsRefreshInterval = -1;
    int BannerAdsNoProviderTimeout = 30;
    int BannerAdsNoCallbackTimeoutInterval = 15;

    std::vector<std::shared_ptr<AdProvider>> activeProviders;
    std::shared_ptr<AdProvider> currentlyFetchingProvider;
    std::shared_ptr<BannerAdProvider> ActiveProvider;

    bool shouldFetchAds = false;
    bool isRefreshingFromWaterfallRunning = false;
    bool isCountingdownForFetchTimeout = false;
    bool cancelCountdownForFetchTimeout = false;
    bool isCountingdownForNoFillFetch = false;
    bool isHidingBannerAd = false;

    void StartShowingBannerAds();
    void StopShowingBannerAds();
    void ToggleBannerAdVisiblity(bool isVisible);
    bool IsShowingBannerAd() const;
    void Pause() override;
    void Resume() override;

    void OnAdLoadSuccess(const AdEventResult& result);
    void OnAdLoadFail(const AdEventResult& result);

private:
    void FetchNextProvider();
    void Start(engine::Routine routine);
    engine::Routine FetchTimeout();
    engine::Routine NoFillWait();
    engine::Routine Refresh();

    // Built on first use from the interval at that moment, and kept.
    std::optional<engine::WaitSeconds> BannerAdsRefreshWait;
    std::optional<engine::WaitSeconds> BannerAdsNoProviderTimeoutWait;
    engine::WaitSeconds _OneSecond{1};
    std::vector<engine::RoutineHandle> _Routines;
};

}  // namespace Larkspan::Larkads
