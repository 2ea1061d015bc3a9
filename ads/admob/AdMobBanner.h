#pragma once

#include "ads/admob/AdMobAdUnitConfig.h"
#include "ads/library/IAdsClient.h"
#include "ads/units/BannerAdUnit.h"
#include "engine/event/Signal.h"
#include "engine/sdk/AdSdk.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan::Ads {

// A banner view of the first ad SDK. The events come on the SDK's thread with the SDK's argument.
class IBannerViewImpl {
public:
    virtual ~IBannerViewImpl() = default;
    virtual AdsEventSink<> OnBannerAdLoaded() = 0;
    virtual AdsEventSink<const engine::AdSdk::AdError&> OnBannerAdLoadFailed() = 0;
    virtual AdsEventSink<const engine::AdSdk::AdValue&> OnAdPaid() = 0;
    virtual AdsEventSink<> OnAdClicked() = 0;
    virtual AdsEventSink<> OnAdImpressionRecorded() = 0;
    virtual AdsEventSink<> OnAdFullScreenContentOpened() = 0;
    virtual AdsEventSink<> OnAdFullScreenContentClosed() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void LoadAd(const engine::AdSdk::AdRequest& request) = 0;
    virtual std::optional<engine::AdSdk::ResponseInfo> GetResponseInfo() = 0;
    virtual void Dispose() = 0;
};

// The seven events every view holds.
class BannerViewEvents : public IBannerViewImpl {
public:
    AdsEventSink<> OnBannerAdLoaded() override { return _onBannerAdLoaded; }
    AdsEventSink<const engine::AdSdk::AdError&> OnBannerAdLoadFailed() override { return _onBannerAdLoadFailed; }
    AdsEventSink<const engine::AdSdk::AdValue&> OnAdPaid() override { return _onAdPaid; }
    AdsEventSink<> OnAdClicked() override { return _onAdClicked; }
    AdsEventSink<> OnAdImpressionRecorded() override { return _onAdImpressionRecorded; }
    AdsEventSink<> OnAdFullScreenContentOpened() override { return _onAdFullScreenContentOpened; }
    AdsEventSink<> OnAdFullScreenContentClosed() override { return _onAdFullScreenContentClosed; }

protected:
    AdsEvent<> _onBannerAdLoaded;
    AdsEvent<const engine::AdSdk::AdError&> _onBannerAdLoadFailed;
    AdsEvent<const engine::AdSdk::AdValue&> _onAdPaid;
    AdsEvent<> _onAdClicked;
    AdsEvent<> _onAdImpressionRecorded;
    AdsEvent<> _onAdFullScreenContentOpened;
    AdsEvent<> _onAdFullScreenContentClosed;
};

class EmptyBannerViewImpl final : public BannerViewEvents {
public:
    void Show() override {}
    void Hide() override {}
    void LoadAd(const engine::AdSdk::AdRequest&) override {}
    std::optional<engine::AdSdk::ResponseInfo> GetResponseInfo() override { return std::nullopt; }
    void Dispose() override {}
};

// Over one SDK banner view, plain or refreshing.
class BannerViewImpl : public BannerViewEvents {
public:
    explicit BannerViewImpl(engine::AdSdk::Banner view);
    ~BannerViewImpl() override { Dispose(); }
    void Show() override;
    void Hide() override;
    void LoadAd(const engine::AdSdk::AdRequest& request) override;
    std::optional<engine::AdSdk::ResponseInfo> GetResponseInfo() override;
    // Removes the SDK subscriptions (waiting for a callback that runs), destroys the view.
    void Dispose() override;
    const engine::AdSdk::Banner& View() const { return _view; }

private:
    engine::AdSdk::Banner _view;
};

class BannerRefreshViewImpl final : public BannerViewImpl {
public:
    struct RefreshConfiguration {
        uint32_t AdsBufferSize = 1;
        std::map<std::string, int32_t> AdSourceRefreshRatesInSeconds;
    };
    BannerRefreshViewImpl(const std::string& adUnitId, engine::AdSdk::AdSize size, engine::AdSdk::AdPosition position,
                          const RefreshConfiguration& configuration);
};

class BannerViewImplFactory {
public:
    // The portrait anchored adaptive size for the device's safe width, computed once.
    static engine::AdSdk::AdSize BANNER_SIZE();
    static std::shared_ptr<IBannerViewImpl> Empty();
    static std::shared_ptr<IBannerViewImpl> For(const AdUnitConfig& config, AdMobAdUnitConfig& adMobAdUnitConfig,
                                                const std::map<std::string, int32_t>& adSourceRefreshRatesInSeconds);
};

// The banner unit of the first ad SDK over one view, created hidden at the bottom of the screen.
// The view's events come on the SDK's thread; all but OnAdPaidAsync and OnAdClickedAsync are
// re-posted to the main thread.
class AdMobBannerAdUnit final : public BannerAdUnit {
public:
    AdMobBannerAdUnit(BannerAdsManagerContext& context, AdUnitConfig config, RefreshRates adSourceRefreshRatesInSeconds);
    ~AdMobBannerAdUnit() override;
    void SetUp() override;
    const std::shared_ptr<IBannerViewImpl>& View() const { return _bannerViewImpl; }

protected:
    void ShowAdInternal() override { _bannerViewImpl->Show(); }
    void HideAdInternal() override { _bannerViewImpl->Hide(); }
    void LoadAdInternal() override { _bannerViewImpl->LoadAd(engine::AdSdk::AdRequest{}); }
    void DisposeInternal() override;

private:
    void Post(std::function<void()> action);

    AdMobAdUnitConfig _adMobConfig;
    RefreshRates _adSourceRefreshRatesInSeconds;
    std::shared_ptr<IBannerViewImpl> _bannerViewImpl = BannerViewImplFactory::Empty();
    std::vector<engine::ScopedConnection> _viewConnections;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Larkspan::Ads
