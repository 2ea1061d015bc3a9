#pragma once

#include "ads/common/AdUnitsLoader.h"
#include "ads/library/AdsConfiguration.h"
#include "ads/library/IAdsClient.h"
#include "ads/units/BannerAdUnit.h"

#include <memory>
#include <vector>

namespace Larkspan::Ads {

// The manager of banners: loads through its unit loader, shows and hides every loaded banner,
// relays the units' events and measures how long the first banner took and how far apart the
// last two banner loads were (real time since start-up).
class BannerAdsManager {
public:
    using Context = BannerAdsManagerContext;
    using Units = std::vector<std::shared_ptr<BannerAdUnit>>;

    BannerAdsManager(Context& context, BannerAdsManagerConfig config, Units adUnits);
    BannerAdsManager(const BannerAdsManager&) = delete;
    BannerAdsManager& operator=(const BannerAdsManager&) = delete;

    void SetUp();
    void LoadAd();
    void ShowAd();
    void HideAd();
    void DisposeAd();
    // 0 before any load, the time of the first load request while the first banner is on its
    // way, then the seconds it took.
    float FirstLoadTime() const { return _firstBannerLoadTime; }
    // 0 until the second banner load, then the seconds between the last two.
    float LastBannerTimeElapsed() const { return _lastBannerTimeElapsed; }

    const Units& AdUnits() const { return _adUnits; }
    AdUnitsLoader& Loader() { return *_adUnitsLoader; }

    AdsEventSink<const AdInfo&> OnAdLoaded() { return _onAdLoaded; }
    AdsEventSink<const AdError&> OnAdLoadFailed() { return _onAdLoadFailed; }
    AdsEventSink<const AdInfo&> OnAdPaidAsync() { return _onAdPaidAsync; }
    AdsEventSink<const AdInfo&> OnAdPaid() { return _onAdPaid; }
    AdsEventSink<const AdInfo&> OnAdClickedAsync() { return _onAdClickedAsync; }
    AdsEventSink<const AdInfo&> OnAdClicked() { return _onAdClicked; }
    AdsEventSink<> OnAdImpressionRecorded() { return _onAdImpressionRecorded; }
    AdsEventSink<const AdInfo&> OnAdDisplayed() { return _onAdDisplayed; }
    AdsEventSink<const AdDisplayError&> OnAdDisplayFailed() { return _onAdDisplayFailed; }
    AdsEventSink<const AdInfo&> OnAdClosed() { return _onAdClosed; }
    AdsEventSink<const AdInfo&> OnAdExpanded() { return _onAdExpanded; }
    AdsEventSink<const AdInfo&> OnAdCollapsed() { return _onAdCollapsed; }

private:
    template <class... Args>
    void Relay(AdsEventSink<Args...> from, AdsEvent<Args...>& to);
    void OnUnitLoaded(const AdInfo& info);

    Context& _context;
    BannerAdsManagerConfig _config;
    Units _adUnits;
    AdUnitsLoader::Loadables _loadables;
    std::shared_ptr<AdUnitsLoader> _adUnitsLoader;
    float _firstBannerLoadTime = 0;
    bool _firstBannerLoadTimeDone = false;
    float _lastBannerTimeElapsed = 0;
    float _lastBannerOnAdLoadedTimestamp = 0;
    std::vector<engine::ScopedConnection> _connections;

    AdsEvent<const AdInfo&> _onAdLoaded;
    AdsEvent<const AdError&> _onAdLoadFailed;
    AdsEvent<const AdInfo&> _onAdPaidAsync;
    AdsEvent<const AdInfo&> _onAdPaid;
    AdsEvent<const AdInfo&> _onAdClickedAsync;
    AdsEvent<const AdInfo&> _onAdClicked;
    AdsEvent<> _onAdImpressionRecorded;
    AdsEvent<const AdInfo&> _onAdDisplayed;
    AdsEvent<const AdDisplayError&> _onAdDisplayFailed;
    AdsEvent<const AdInfo&> _onAdClosed;
    AdsEvent<const AdInfo&> _onAdExpanded;
    AdsEvent<const AdInfo&> _onAdCollapsed;
};

}  // namespace Larkspan::Ads
