/*
 * Presents a set of banner units as one: their events are passed on as the manager's own, and
 * show, hide and dispose go to every unit. Loading goes through the configured loader instead,
 * which decides which units are asked. SetUp has to come before LoadAd, since events raised before
 * the connections exist are not passed on. Loaded events take a detour through OnUnitLoaded, which
 * measures load times across all units together.
 */
#include "ads/formats/BannerAdsManager.h"

#include "engine/loop/Time.h"

namespace Larkspan::Ads {

namespace {
float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }
}  // namespace

BannerAdsManager::BannerAdsManager(Context& context, BannerAdsManagerConfig config, Units adUnits)
    : _context(context), _config(std::move(config)), _adUnits(std::move(adUnits)) {
    // The loader refers to this list rather than copying it, so it must stay in place while the
    // loader is used.
    _loadables.assign(_adUnits.begin(), _adUnits.end());
    _adUnitsLoader = AdUnitsLoader::For(_config.AdUnitsLoaderType, _loadables);
}

template <class... Args>
void BannerAdsManager::Relay(AdsEventSink<Args...> from, AdsEvent<Args...>& to) {
    // The handler holds a reference to the target event, so the connection must not outlive it. It
    // does no thread switching of its own.
    _connections.push_back(from.connect([&to](Args... args) {
        if (!to.empty()) to.emit(args...);
    }));
}

void BannerAdsManager::SetUp() {
    for (const auto& unit : _adUnits) {
        unit->SetUp();
        _connections.push_back(unit->OnAdLoaded().connect([this](const AdInfo& info) { OnUnitLoaded(info); }));
        Relay(unit->OnAdLoadFailed(), _onAdLoadFailed);
        Relay(unit->OnAdPaidAsync(), _onAdPaidAsync);
        Relay(unit->OnAdPaid(), _onAdPaid);
        Relay(unit->OnAdClickedAsync(), _onAdClickedAsync);
        Relay(unit->OnAdClicked(), _onAdClicked);
        Relay(unit->OnAdImpressionRecorded(), _onAdImpressionRecorded);
        Relay(unit->OnAdDisplayed(), _onAdDisplayed);
        Relay(unit->OnAdDisplayFailed(), _onAdDisplayFailed);
        Relay(unit->OnAdClosed(), _onAdClosed);
        Relay(unit->OnAdExpanded(), _onAdExpanded);
        Relay(unit->OnAdCollapsed(), _onAdCollapsed);
    }
}

void BannerAdsManager::OnUnitLoaded(const AdInfo& info) {
    const float now = Now();
    if (!_firstBannerLoadTimeDone) {
        _firstBannerLoadTimeDone = true;
        // The field changes meaning here: until the first banner it holds the time of the request,
        // afterwards the duration. A request at 12.0 and a banner at 14.5 leave 2.5, and the flag
        // keeps later loads from subtracting again.
        _firstBannerLoadTime = now - _firstBannerLoadTime;
    }
    // Zero means no banner has loaded yet, so the first one sets no interval. Loads at 14.5 and
    // 44.5 give 30, even from different units.
    if (_lastBannerOnAdLoadedTimestamp > 0) _lastBannerTimeElapsed = now - _lastBannerOnAdLoadedTimestamp;
    _lastBannerOnAdLoadedTimestamp = now;
    // Emitted last, so handlers that read the timings see those of this load.
    if (!_onAdLoaded.empty()) _onAdLoaded.emit(info);
}

// Repeated requests before the first banner keep the earliest stamp, because it is no longer 0.
void BannerAdsManager::LoadAd() {
    // Stamped before the loader starts, so that a banner delivered within the request counts
    // from its request too.
    if (!_firstBannerLoadTimeDone && _firstBannerLoadTime == 0) _firstBannerLoadTime = Now();
    _adUnitsLoader->Start();
}

void BannerAdsManager::ShowAd() {
    for (const auto& unit : _adUnits) unit->ShowAd();
}

void BannerAdsManager::HideAd() {
    for (const auto& unit : _adUnits) unit->HideAd();
}

void BannerAdsManager::DisposeAd() {
    for (const auto& unit : _adUnits) unit->Dispose();
}

}  // namespace Larkspan::Ads
