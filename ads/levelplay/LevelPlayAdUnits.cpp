/*
 * Drives one SDK ad object per unit and turns its signals into the raise calls of the base
 * classes. SetUp creates the ad and connects the handlers, so it has to come before a load or show
 * can have any effect. A successful load is converted through ToLevelPlay and Record into an
 * AdInfo, and later events such as display, click and close report that stored record instead of
 * the one they receive. The handlers capture the unit itself, so disposal releases the connections
 * before it destroys the ad and clears the handle.
 */
#include "ads/levelplay/LevelPlayAdUnits.h"

namespace Larkspan::Ads {

namespace {

using Sdk = engine::MediationSdk;

// AdSizeDescription and Revenue are optional in the target. When one is empty, AdInfo::For later
// settles it as "UNKNOWN" or 0.0, so no default is chosen here.
LevelPlayAdInfo ToLevelPlay(const Sdk::AdInfo& info) {
    LevelPlayAdInfo converted;
    converted.AdUnitId = info.adUnitId;
    converted.AdFormat = info.adFormat;
    converted.PlacementName = info.placementName;
    converted.AdUnitName = info.adUnitName;
    converted.AuctionId = info.auctionId;
    converted.CreativeId = info.creativeId;
    converted.Country = info.country;
    converted.Ab = info.ab;
    converted.SegmentName = info.segmentName;
    converted.AdNetwork = info.adNetwork;
    converted.InstanceName = info.instanceName;
    converted.InstanceId = info.instanceId;
    converted.Precision = info.precision;
    converted.EncryptedCpm = info.encryptedCpm;
    converted.AdSizeDescription = info.adSize;
    converted.Revenue = info.revenue;
    return converted;
}

AdInfo Record(const Sdk::AdInfo& info) { return AdInfo::For(ToLevelPlay(info)); }
// The unit id comes from the caller because only the code and message are taken from the SDK's
// error. The network stays empty: code 3 with "No fill" becomes an AdError that prints as "3 - No
// fill".
AdError ErrorOf(const std::string& adUnitId, const Sdk::Error& error) {
    return AdError::For(adUnitId, LevelPlayAdError{error.code, error.message});
}

}  // namespace

// ---- rewarded video ----

void LevelPlayRewardedVideoAdUnit::SetUp() {
    _rewardedAd = Sdk::createAd(Sdk::Kind::Rewarded, _config.AdUnitId);
    auto& ad = *_rewardedAd;
    // On a repeated SetUp this drops the handlers bound to the previous ad, so the list holds
    // connections of the current ad only.
    _subscriptions.clear();
    _subscriptions.emplace_back(ad.loaded.connect([this](const Sdk::AdInfo& info) {
        // The load is raised before the download because the download reports LoadedAdInfo(),
        // which is read only after the new record has been handed over.
        RaiseOnAdLoaded(std::make_shared<AdInfo>(Record(info)));
        RaiseOnAdDownloaded(LoadedAdInfo());
    }));
    _subscriptions.emplace_back(ad.loadFailed.connect([this](const Sdk::Error& error) {
        // One converted error serves both notifications, so load and download listeners see the
        // same code and message.
        AdError e = ErrorOf(_config.AdUnitId, error);
        RaiseOnAdLoadFailed(e);
        RaiseOnAdDownloadFailed(e);
    }));
    _subscriptions.emplace_back(ad.displayed.connect([this](const Sdk::AdInfo&) {
        // A local copy keeps both reports on the same record, even if a display listener causes
        // the stored one to change before the payment is raised.
        AdInfo stored = LoadedAdInfo();
        RaiseOnAdDisplayed(stored);
        RaiseOnAdPaid(stored);
    }));
    _subscriptions.emplace_back(ad.displayFailed.connect([this](const Sdk::AdInfo&, const Sdk::Error& error) {
        // Pairs the SDK's error with the stored record of the load; the record that arrives with
        // the signal is ignored.
        RaiseOnAdDisplayFailed(AdDisplayError(ErrorOf(_config.AdUnitId, error), LoadedAdInfo()));
    }));
    _subscriptions.emplace_back(
        ad.rewarded.connect([this](const Sdk::AdInfo&, const Sdk::Reward&) { RaiseOnAdRewarded(LoadedAdInfo()); }));
    _subscriptions.emplace_back(ad.clicked.connect([this](const Sdk::AdInfo&) { RaiseOnAdClicked(LoadedAdInfo()); }));
    _subscriptions.emplace_back(ad.closed.connect([this](const Sdk::AdInfo&) { RaiseOnAdClosed(LoadedAdInfo()); }));
    // The stored record, not the changed values.
    _subscriptions.emplace_back(ad.infoChanged.connect([this](const Sdk::AdInfo&) { RaiseOnAdInfoChanged(LoadedAdInfo()); }));
}

void LevelPlayRewardedVideoAdUnit::LoadAdInternal() {
    if (_rewardedAd) _rewardedAd->load();
}

void LevelPlayRewardedVideoAdUnit::ShowAdInternal() {
    // Raised before the SDK is asked to show, so the attempt comes ahead of any display or failure
    // signal. It is also raised when there is no ad, in which case nothing follows from the SDK.
    RaiseOnAdShowAttempt(LoadedAdInfoRef());
    if (_rewardedAd) _rewardedAd->show();
}

void LevelPlayRewardedVideoAdUnit::Dispose() {
    if (_rewardedAd) {
        // The handlers go first, so nothing the ad signals during destroy() can reach a unit that
        // is being disposed.
        _subscriptions.clear();
        _rewardedAd->destroy();
        _rewardedAd = nullptr;
    }
    // Outside the null check: a unit that was never set up, or is disposed again, still raises
    // this.
    RaiseOnAdDisposed();
}

// ---- interstitial ----

void LevelPlayInterstitialAdUnit::SetUp() {
    _interstitialAd = Sdk::createAd(Sdk::Kind::Interstitial, _config.AdUnitId);
    auto& ad = *_interstitialAd;
    _subscriptions.clear();
    _subscriptions.emplace_back(ad.loaded.connect([this](const Sdk::AdInfo& info) {
        RaiseOnAdLoaded(std::make_shared<AdInfo>(Record(info)));
        RaiseOnAdDownloaded(LoadedAdInfo());
    }));
    _subscriptions.emplace_back(ad.loadFailed.connect([this](const Sdk::Error& error) {
        // The configured id identifies the unit here, since a failed load brings an error and no
        // ad record.
        AdError e = ErrorOf(_config.AdUnitId, error);
        RaiseOnAdLoadFailed(e);
        RaiseOnAdDownloadFailed(e);
    }));
    _subscriptions.emplace_back(ad.displayed.connect([this](const Sdk::AdInfo&) {
        AdInfo stored = LoadedAdInfo();
        RaiseOnAdDisplayed(stored);
        RaiseOnAdPaid(stored);
    }));
    _subscriptions.emplace_back(ad.closed.connect([this](const Sdk::AdInfo&) { RaiseOnAdClosed(LoadedAdInfo()); }));
    _subscriptions.emplace_back(ad.clicked.connect([this](const Sdk::AdInfo&) { RaiseOnAdClicked(LoadedAdInfo()); }));
    // The failure carries the record the SDK sends with it.
    _subscriptions.emplace_back(ad.displayFailed.connect([this](const Sdk::AdInfo& info, const Sdk::Error& error) {
        RaiseOnAdDisplayFailed(AdDisplayError(ErrorOf(_config.AdUnitId, error), Record(info)));
    }));
    _subscriptions.emplace_back(ad.infoChanged.connect([this](const Sdk::AdInfo&) { RaiseOnAdInfoChanged(LoadedAdInfo()); }));
}

void LevelPlayInterstitialAdUnit::LoadAdInternal() {
    if (_interstitialAd) _interstitialAd->load();
}

void LevelPlayInterstitialAdUnit::ShowAdInternal() {
    RaiseOnAdShowAttempt(LoadedAdInfoRef());
    if (_interstitialAd) _interstitialAd->show();
}

void LevelPlayInterstitialAdUnit::Dispose() {
    // Without an ad there is nothing to release and no disposal is raised, so a second call has no
    // effect.
    if (!_interstitialAd) return;
    _subscriptions.clear();
    _interstitialAd->destroy();
    _interstitialAd = nullptr;
    RaiseOnAdDisposed();
}

// ---- banner ----

void LevelPlayBannerAdUnit::SetUp() {
    _bannerAd = Sdk::createAd(Sdk::Kind::Banner, _config.AdUnitId);
    auto& ad = *_bannerAd;
    _subscriptions.clear();
    _subscriptions.emplace_back(ad.loaded.connect([this](const Sdk::AdInfo& info) {
        AdInfo record = Record(info);
        // Stored before the load is raised, so a listener that reads the banner's record during
        // the notification already finds the new ad. Each further load replaces the record, and
        // later clicks and displays report the replacement.
        SetLoadedAdInfo(record);
        RaiseOnAdLoaded(record);
    }));
    _subscriptions.emplace_back(
        ad.loadFailed.connect([this](const Sdk::Error& error) { RaiseOnAdLoadFailed(ErrorOf(_config.AdUnitId, error)); }));
    _subscriptions.emplace_back(ad.clicked.connect([this](const Sdk::AdInfo&) { RaiseOnAdClicked(LoadedAdInfo()); }));
    _subscriptions.emplace_back(ad.displayed.connect([this](const Sdk::AdInfo&) {
        // The copy is taken once per displayed signal, and the display and payment reports both
        // use it.
        AdInfo stored = LoadedAdInfo();
        RaiseOnAdDisplayed(stored);
        RaiseOnAdPaid(stored);
    }));
    _subscriptions.emplace_back(ad.displayFailed.connect([this](const Sdk::AdInfo&, const Sdk::Error& error) {
        RaiseOnAdDisplayFailed(AdDisplayError(ErrorOf(_config.AdUnitId, error), LoadedAdInfo()));
    }));
    _subscriptions.emplace_back(ad.expanded.connect([this](const Sdk::AdInfo&) { RaiseOnAdExpanded(LoadedAdInfo()); }));
    _subscriptions.emplace_back(ad.collapsed.connect([this](const Sdk::AdInfo&) { RaiseOnAdCollapsed(LoadedAdInfo()); }));
    _subscriptions.emplace_back(ad.leftApplication.connect([](const Sdk::AdInfo&) {}));
}

void LevelPlayBannerAdUnit::LoadAdInternal() {
    if (_bannerAd) _bannerAd->load();
}

// No show attempt is raised here, unlike in the two full-screen units.
void LevelPlayBannerAdUnit::ShowAdInternal() {
    if (_bannerAd) _bannerAd->show();
}

void LevelPlayBannerAdUnit::HideAdInternal() {
    if (_bannerAd) _bannerAd->hide();
}

// Releases the SDK ad in the same order as the other units but raises no disposal notification
// itself. Clearing the handle turns later load, show and hide calls into no-ops.
void LevelPlayBannerAdUnit::DisposeInternal() {
    if (!_bannerAd) return;
    _subscriptions.clear();
    _bannerAd->destroy();
    _bannerAd = nullptr;
}

}  // namespace Larkspan::Ads
