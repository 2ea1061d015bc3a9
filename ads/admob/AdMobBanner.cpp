/*
 * Wraps an SDK banner view and turns its callbacks into the events of a banner unit. A callback is
 * emitted as a signal of the view, and the slots connected in SetUp build the record on the SDK's
 * thread, then post the event to the main thread. Until SetUp runs, and again after disposal, the
 * unit holds the empty view, so showing, hiding and loading do nothing.
 */
#include "ads/admob/AdMobBanner.h"

#include "ads/admob/AdMobSdk.h"
#include "engine/device/Device.h"

namespace Larkspan::Ads {

// ---- views ----

BannerViewImpl::BannerViewImpl(engine::AdSdk::Banner view) : _view(std::move(view)) {
    // The callbacks hold a raw pointer to this object, so they must be cleared before it goes;
    // Dispose does that, also from the destructor. The view passed in must not be null, as it is
    // used here unchecked.
    engine::AdSdk::BannerView::Callbacks callbacks;
    callbacks.onLoaded = [this] { _onBannerAdLoaded.emit(); };
    callbacks.onLoadFailed = [this](const engine::AdSdk::AdError& error) { _onBannerAdLoadFailed.emit(error); };
    callbacks.onPaid = [this](const engine::AdSdk::AdValue& value) { _onAdPaid.emit(value); };
    callbacks.onClicked = [this] { _onAdClicked.emit(); };
    callbacks.onImpression = [this] { _onAdImpressionRecorded.emit(); };
    callbacks.onOpened = [this] { _onAdFullScreenContentOpened.emit(); };
    callbacks.onClosed = [this] { _onAdFullScreenContentClosed.emit(); };
    _view->setCallbacks(std::move(callbacks));
}

void BannerViewImpl::Show() {
    if (_view) _view->show();
}
void BannerViewImpl::Hide() {
    if (_view) _view->hide();
}
void BannerViewImpl::LoadAd(const engine::AdSdk::AdRequest& request) {
    if (_view) _view->loadAd(request);
}
std::optional<engine::AdSdk::ResponseInfo> BannerViewImpl::GetResponseInfo() {
    return _view ? _view->responseInfo() : std::nullopt;
}
// Clearing the callbacks comes first, so that none can reach this object once the view is
// destroyed. The null view then turns the other methods into no-ops and makes a second call
// harmless, such as the destructor's after an explicit Dispose.
void BannerViewImpl::Dispose() {
    if (!_view) return;
    _view->clearCallbacks();
    _view->destroy();
    _view = nullptr;
}

// Only the creation of the SDK view differs from a plain banner; callbacks, null checks and
// disposal come from the base.
BannerRefreshViewImpl::BannerRefreshViewImpl(const std::string& adUnitId, engine::AdSdk::AdSize size,
                                             engine::AdSdk::AdPosition position, const RefreshConfiguration& configuration)
    : BannerViewImpl(engine::AdSdk::createRefreshingBannerView(
          adUnitId, size, position, configuration.AdsBufferSize,
          std::map<std::string, int>(configuration.AdSourceRefreshRatesInSeconds.begin(),
                                     configuration.AdSourceRefreshRatesInSeconds.end()))) {}

engine::AdSdk::AdSize BannerViewImplFactory::BANNER_SIZE() {
    static const engine::AdSdk::AdSize size = [] {
        const engine::ScreenInfo screen = engine::Device::screen();
        // Density is dpi over 160, or 1 when the dpi is not known. A safe width of 1080 at 480 dpi
        // gives 1080 / 3 = 360.
        const float density = screen.dpi > 0 ? screen.dpi / 160.0f : 1.0f;
        return engine::AdSdk::portraitAnchoredAdaptiveBannerAdSize(
            static_cast<int>(engine::Device::safeArea().width / density));
    }();
    return size;
}

std::shared_ptr<IBannerViewImpl> BannerViewImplFactory::Empty() {
    static const std::shared_ptr<IBannerViewImpl> empty = std::make_shared<EmptyBannerViewImpl>();
    return empty;
}

std::shared_ptr<IBannerViewImpl> BannerViewImplFactory::For(const AdUnitConfig& config, AdMobAdUnitConfig& adMobAdUnitConfig,
                                                            const std::map<std::string, int32_t>& adSourceRefreshRatesInSeconds) {
    // Every other loader type, None included, gets a plain view, whereas AdMobAdLoader::For
    // answers None with the empty loader.
    if (adMobAdUnitConfig.LoaderType == LoaderType::Preload) {
        BannerRefreshViewImpl::RefreshConfiguration configuration;
        configuration.AdsBufferSize = adMobAdUnitConfig.PreloaderType == PreloaderType::Dynamic
                                          ? adMobAdUnitConfig.DeviceSegmentedBufferSize()
                                          : adMobAdUnitConfig.BufferSize;
        configuration.AdSourceRefreshRatesInSeconds = adSourceRefreshRatesInSeconds;
        return std::make_shared<BannerRefreshViewImpl>(config.AdUnitId, BANNER_SIZE(), engine::AdSdk::AdPosition::Bottom,
                                                       configuration);
    }
    return std::make_shared<BannerViewImpl>(
        engine::AdSdk::createBannerView(config.AdUnitId, BANNER_SIZE(), engine::AdSdk::AdPosition::Bottom));
}

// ---- unit ----

AdMobBannerAdUnit::AdMobBannerAdUnit(BannerAdsManagerContext& context, AdUnitConfig config,
                                     RefreshRates adSourceRefreshRatesInSeconds)
    : BannerAdUnit(context, std::move(config)),
      _adMobConfig(AdMobAdUnitConfig::FromMetadata(_config.Metadata)),
      _adSourceRefreshRatesInSeconds(std::move(adSourceRefreshRatesInSeconds)) {}

AdMobBannerAdUnit::~AdMobBannerAdUnit() {
    // The view first: its disposal waits for a callback running on the SDK's thread.
    _bannerViewImpl->Dispose();
    _viewConnections.clear();
}

void AdMobBannerAdUnit::Post(std::function<void()> action) {
    // The token shows whether the unit still exists: an action that runs after its destruction is
    // dropped. The lock holds the token, not the unit, so the unit must not be destroyed on
    // another thread while an action runs.
    engine::AdSdk::runOnMainThread([alive = std::weak_ptr<int>(_alive), action = std::move(action)] {
        if (alive.lock()) action();
    });
}

void AdMobBannerAdUnit::SetUp() {
    // On a repeated SetUp this drops the unit's hold on the old view, whose destructor disposes of
    // it once no one else holds it.
    _bannerViewImpl = BannerViewImplFactory::For(_config, _adMobConfig, _adSourceRefreshRatesInSeconds);
    auto& view = *_bannerViewImpl;
    _viewConnections.clear();
    // All on the SDK's thread.
    _viewConnections.emplace_back(view.OnBannerAdLoaded().connect([this, viewImpl = &view] {
        auto response = viewImpl->GetResponseInfo();
        // The record needs the adapter's part of the response; without it nothing is stored and no
        // event is posted.
        if (!response || !response->loadedAdapterResponseInfo) return;
        ResponseInfo info = AdMobSdk::ToResponseInfo(*response);
        SetLoadedAdInfo(AdInfo::For(_config.AdUnitId, &info, &*info.LoadedAdapterResponseInfo,
                                    AdFormatExtensions::ToLoggingString(AdFormat::Banner)));
        // The record is read when the action runs, so a paid value that arrived in between is
        // already in it.
        Post([this] { RaiseOnAdLoaded(LoadedAdInfo()); });
    }));
    _viewConnections.emplace_back(view.OnBannerAdLoadFailed().connect([this](const engine::AdSdk::AdError& error) {
        AdError record = AdError::For(_config.AdUnitId, AdMobSdk::ToSdkAdError(error));
        Post([this, record] { RaiseOnAdLoadFailed(record); });
    }));
    _viewConnections.emplace_back(view.OnAdPaid().connect([this](const engine::AdSdk::AdValue& value) {
        // Impressions are counted here, on the paid event; the impression event below leaves the
        // count alone.
        _bnrManagerContext.ImpressionCount.fetch_add(1);
        AdInfo paid = AdInfo::FromWithValue(LoadedAdInfo(), AdMobSdk::ToAdValue(value));
        SetLoadedAdInfo(paid);
        // Raised before the posting, so it comes ahead of the main-thread event, and given the
        // local record rather than a second read of the shared one.
        RaiseOnAdPaidAsync(paid);
        Post([this] { RaiseOnAdPaid(LoadedAdInfo()); });
    }));
    _viewConnections.emplace_back(view.OnAdClicked().connect([this] {
        RaiseOnAdClickedAsync(LoadedAdInfo());
        Post([this] { RaiseOnAdClicked(LoadedAdInfo()); });
    }));
    _viewConnections.emplace_back(view.OnAdImpressionRecorded().connect([this] { Post([this] { RaiseOnAdImpressionRecorded(); }); }));
    _viewConnections.emplace_back(
        view.OnAdFullScreenContentOpened().connect([this] { Post([this] { RaiseOnAdDisplayed(LoadedAdInfo()); }); }));
    _viewConnections.emplace_back(
        view.OnAdFullScreenContentClosed().connect([this] { Post([this] { RaiseOnAdClosed(LoadedAdInfo()); }); }));
    // A new banner stays hidden until the base shows it.
    _bannerViewImpl->Hide();
}

// The view is silenced before its connections go, and the empty view takes its place so that later
// calls still have an object to reach.
void AdMobBannerAdUnit::DisposeInternal() {
    _bannerViewImpl->Dispose();
    _viewConnections.clear();
    _bannerViewImpl = BannerViewImplFactory::Empty();
}

}  // namespace Larkspan::Ads
