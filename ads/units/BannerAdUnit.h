#pragma once

#include "ads/common/AdUnitsLoader.h"
#include "ads/library/AdsConfiguration.h"
#include "ads/library/IAdsClient.h"
#include "ads/units/AdUnitFactory.h"
#include "ads/units/ManagerContexts.h"
#include "engine/routine/Routine.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Ads {

// The base of every banner unit: state, the country gate and the events of a full-screen unit,
// without delays, back-off, readiness or show timing. Whether the banner is meant to be on screen
// is a flag of its own; the unit never reloads by itself.
class BannerAdUnit : public ILoadable {
public:
    enum class State : int32_t { Idle = 0, Loading = 1, Ready = 2, Disabled = 3 };
    using RefreshRates = std::map<std::string, int32_t>;
    using Factory =
        MediationFactory<BannerAdUnit, BannerAdsManagerContext&, const AdUnitConfig&, const RefreshRates&>;

    static std::shared_ptr<BannerAdUnit> For(BannerAdsManagerContext& context, const AdUnitConfig& config,
                                             const RefreshRates& adSourceRefreshRatesInSeconds);

    ~BannerAdUnit() override;
    BannerAdUnit(const BannerAdUnit&) = delete;
    BannerAdUnit& operator=(const BannerAdUnit&) = delete;

    int32_t Priority() const { return _config.Priority; }
    // Disabled, then the SDK banner released.
    virtual void Dispose();
    // Asks the SDK for a banner at once, behind the country gate.
    void LoadAd() override;
    // Once, by the manager, before any load.
    virtual void SetUp() = 0;
    // Only a Ready banner that is hidden is shown, and only a Ready banner that is shown is hidden.
    void ShowAd();
    void HideAd();

    State GetState() const { return _state; }
    bool IsShowing() const { return _isShowing; }
    // A copy: an SDK unit may replace the record from the SDK's thread meanwhile.
    AdInfo LoadedAdInfo() const {
        std::shared_ptr<AdInfo> info = _loadedAdInfo.load();
        return info ? *info : AdInfo::Empty();
    }
    const AdUnitConfig& Config() const { return _config; }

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

protected:
    BannerAdUnit(BannerAdsManagerContext& context, AdUnitConfig config)
        : _bnrManagerContext(context), _config(std::move(config)) {}

    virtual void ShowAdInternal() = 0;
    virtual void HideAdInternal() = 0;
    // Asks the SDK for a banner; store its record and raise loaded, or raise load failed.
    virtual void LoadAdInternal() = 0;
    virtual void DisposeInternal() = 0;

    void RaiseOnAdLoaded(const AdInfo& info);
    void RaiseOnAdLoadFailed(const AdError& error) { _onAdLoadFailed.emit(error); }
    void RaiseOnAdPaidAsync(const AdInfo& info) { _onAdPaidAsync.emit(info); }
    void RaiseOnAdPaid(const AdInfo& info) { _onAdPaid.emit(info); }
    void RaiseOnAdClickedAsync(const AdInfo& info) { _onAdClickedAsync.emit(info); }
    void RaiseOnAdClicked(const AdInfo& info) { _onAdClicked.emit(info); }
    void RaiseOnAdImpressionRecorded() { _onAdImpressionRecorded.emit(); }
    void RaiseOnAdDisplayed(const AdInfo& info) { _onAdDisplayed.emit(info); }
    void RaiseOnAdDisplayFailed(const AdDisplayError& error) { _onAdDisplayFailed.emit(error); }
    void RaiseOnAdClosed(const AdInfo& info) { _onAdClosed.emit(info); }
    void RaiseOnAdExpanded(const AdInfo& info) { _onAdExpanded.emit(info); }
    void RaiseOnAdCollapsed(const AdInfo& info) { _onAdCollapsed.emit(info); }

    // Swapped whole, atomically: the first ad SDK's unit replaces it on the SDK's callback thread.
    void SetLoadedAdInfo(const AdInfo& info) { _loadedAdInfo.store(std::make_shared<AdInfo>(info)); }

    BannerAdsManagerContext& _bnrManagerContext;
    AdUnitConfig _config;

private:
    void Refuse();

    std::atomic<std::shared_ptr<AdInfo>> _loadedAdInfo;
    State _state = State::Idle;
    bool _isShowing = false;
    std::vector<engine::RoutineHandle> _geoWaits;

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

// The banner of a mediation without one: set up, loaded (it stays Loading), shown and disposed
// without any effect.
class EmptyBannerAdUnit final : public BannerAdUnit {
public:
    EmptyBannerAdUnit(BannerAdsManagerContext& context, AdUnitConfig config) : BannerAdUnit(context, std::move(config)) {}
    void SetUp() override {}

protected:
    void ShowAdInternal() override {}
    void HideAdInternal() override {}
    void LoadAdInternal() override {}
    void DisposeInternal() override {}
};

}  // namespace Larkspan::Ads
