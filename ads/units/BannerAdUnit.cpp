/*
 * Tracks whether a banner may be shown, leaving the SDK's work to subclass hooks. LoadAd passes
 * the country gate, which either starts the SDK load or disables the unit; a subclass then reports
 * success through RaiseOnAdLoaded, and ShowAd starts to have an effect.
 */
#include "ads/units/BannerAdUnit.h"

#include "ads/common/Geo.h"


namespace Larkspan::Ads {

std::shared_ptr<BannerAdUnit> BannerAdUnit::For(BannerAdsManagerContext& context, const AdUnitConfig& config,
                                                const RefreshRates& adSourceRefreshRatesInSeconds) {
    if (auto unit = Factory::Make(config.Mediation, context, config, adSourceRefreshRatesInSeconds)) return unit;
    return std::make_shared<EmptyBannerAdUnit>(context, config);
}

BannerAdUnit::~BannerAdUnit() {
    // The gate's callbacks capture this, so a pending wait must not outlive the unit.
    for (auto& wait : _geoWaits) wait.stop();
}

void BannerAdUnit::Dispose() {
    _state = State::Disabled;
    DisposeInternal();
}

void BannerAdUnit::Refuse() {
    _state = State::Disabled;
    DisposeInternal();
}

void BannerAdUnit::LoadAd() {
    _state = State::Loading;
    Geo::LoadBehindGate(
        _config, _geoWaits, false, [this] { LoadAdInternal(); }, [this] { Refuse(); });
}

void BannerAdUnit::ShowAd() {
    if (_state != State::Ready || _isShowing) return;
    _isShowing = true;
    ShowAdInternal();
}

void BannerAdUnit::HideAd() {
    if (_state != State::Ready || !_isShowing) return;
    _isShowing = false;
    HideAdInternal();
}

void BannerAdUnit::RaiseOnAdLoaded(const AdInfo& info) {
    // Set before the event, so a listener can call ShowAd at once.
    _state = State::Ready;
    _onAdLoaded.emit(info);
}

}  // namespace Larkspan::Ads
