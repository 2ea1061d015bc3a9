/*
 * Builds the loader that fits a unit's settings and runs the two real ones over the ad SDK. The
 * SDK's answer becomes a plain record on its own thread, and PostToMainThread carries that record
 * to the loader, which raises the event. The preloader leaves its ads with the SDK and asks for
 * them by format and unit id, while the single loader keeps one ad in _loadedAd.
 */
#include "ads/admob/AdMobAdLoader.h"

#include "ads/admob/AdMobSdk.h"

namespace Larkspan::Ads {

std::shared_ptr<AdMobAdLoader> AdMobAdLoader::Empty() {
    static const std::shared_ptr<AdMobAdLoader> empty = std::make_shared<AdMobAdEmptyLoader>();
    return empty;
}

std::shared_ptr<AdMobAdLoader> AdMobAdLoader::For(const AdUnitConfig& adUnitConfig, AdMobAdUnitConfig& adMobAdUnitConfig,
                                                  AdFormat adFormat) {
    // A format with no SDK counterpart gets the empty loader, so callers can use the result
    // without a null check.
    auto format = AdMobSdk::FormatOf(adFormat);
    if (!format) return Empty();
    switch (adMobAdUnitConfig.LoaderType) {
        case LoaderType::Preload:
            return std::make_shared<AdMobAdPreloader>(
                *format, adFormat, AdMobAdLoaderConfig(adUnitConfig.AdUnitId, adMobAdUnitConfig.PreloadBufferSize()));
        case LoaderType::Single:
            // The size is 0 because this loader holds its one ad in _loadedAd and never reads a
            // buffer size.
            return std::make_shared<AdMobAdSingleLoader>(*format, adFormat, AdMobAdLoaderConfig(adUnitConfig.AdUnitId, 0));
        default: return Empty();
    }
}

void AdMobAdLoader::PostToMainThread(std::weak_ptr<AdMobAdLoader> loader, std::function<void(AdMobAdLoader&)> action) {
    engine::AdSdk::runOnMainThread([weak = std::move(loader), action = std::move(action)] {
        // The lock holds the loader until the action returns, even if a handler drops the unit's
        // own pointer meanwhile.
        if (auto loader = weak.lock()) action(*loader);
    });
}

// ---- preloader ----

bool AdMobAdPreloader::Load(const engine::AdSdk::AdRequest& request) {
    // One start is enough, so later calls return here and their request is not used. The flag
    // stays false when startPreload refuses, and Dispose clears it; in both cases the next Load
    // starts again.
    if (_isLoading) return true;
    // Weak, so the callbacks do not keep the loader alive. weak_from_this needs a shared_ptr
    // owner, which For provides.
    std::weak_ptr<AdMobAdLoader> weak = weak_from_this();
    const std::string logging = AdFormatExtensions::ToLoggingString(_adFormat);
    engine::AdSdk::PreloadCallbacks callbacks;
    // On the SDK's thread: the records are built there, the events raised on the main thread.
    callbacks.onAdPreloaded = [weak, logging](const std::string& adUnitId, const engine::AdSdk::ResponseInfo& response) {
        ResponseInfo info = AdMobSdk::ToResponseInfo(response);
        AdInfo record = AdInfo::For(adUnitId, &info, info.LoadedAdapterResponseInfo ? &*info.LoadedAdapterResponseInfo : nullptr,
                                    logging);
        PostToMainThread(weak, [record](AdMobAdLoader& l) {
            // The cast holds because weak came from this class, and it is needed to reach the
            // protected raise method.
            static_cast<AdMobAdPreloader&>(l).RaiseOnAdLoaded(record);
        });
    };
    callbacks.onAdFailedToPreload = [weak](const std::string& adUnitId, const engine::AdSdk::AdError& error) {
        AdError record = AdError::For(adUnitId, AdMobSdk::ToSdkAdError(error));
        PostToMainThread(weak, [record](AdMobAdLoader& l) {
            static_cast<AdMobAdPreloader&>(l).RaiseOnAdLoadFailed(record);
        });
    };
    callbacks.onAdsExhausted = [weak](const std::string& adUnitId) {
        PostToMainThread(weak, [adUnitId](AdMobAdLoader& l) {
            static_cast<AdMobAdPreloader&>(l).RaiseOnAdExhausted(adUnitId);
        });
    };
    engine::AdSdk::PreloadConfiguration configuration{_loaderConfig.AdUnitId, request, _loaderConfig.BufferSize};
    _isLoading = engine::AdSdk::startPreload(_format, _loaderConfig.AdUnitId, std::move(configuration), std::move(callbacks));
    return _isLoading;
}

bool AdMobAdPreloader::IsLoaded() { return engine::AdSdk::isAdAvailable(_format, _loaderConfig.AdUnitId); }

int AdMobAdPreloader::NumAdsAvailable() { return engine::AdSdk::numAdsAvailable(_format, _loaderConfig.AdUnitId); }

AdMobAdLoader::Ad AdMobAdPreloader::Dequeue() {
    // The count is read once and bounds the polling: with 3 ads of which the first 2 cannot show,
    // those 2 are destroyed and the third is returned. An empty poll also uses up a turn.
    const int available = NumAdsAvailable();
    for (int i = 0; i < available; ++i) {
        Ad ad = engine::AdSdk::pollAd(_format, _loaderConfig.AdUnitId);
        if (!ad) continue;
        if (ad->canShowAd()) return ad;
        ad->destroy();
    }
    return nullptr;
}

void AdMobAdPreloader::DisposeInternal() { engine::AdSdk::destroyPreloader(_format, _loaderConfig.AdUnitId); }

// ---- single loader ----

bool AdMobAdSingleLoader::Load(const engine::AdSdk::AdRequest& request) {
    std::weak_ptr<AdMobAdLoader> weak = weak_from_this();
    const std::string adUnitId = _loaderConfig.AdUnitId;
    const AdFormat adFormat = _adFormat;
    engine::AdSdk::load(_format, adUnitId, request, [weak, adUnitId, adFormat](Ad ad, std::optional<engine::AdSdk::AdError> error) {
        // On the SDK's thread.
        std::optional<AdError> failure;
        AdInfo record;
        // A missing ad counts as a failure even without an error; the record is then made from a
        // default SdkAdError.
        if (error || !ad) {
            failure = AdError::For(adUnitId, error ? AdMobSdk::ToSdkAdError(*error) : SdkAdError{});
        } else {
            ResponseInfo info = AdMobSdk::ToResponseInfo(ad->responseInfo());
            record = AdInfo::For(&info, adUnitId, adFormat);
        }
        PostToMainThread(weak, [ad, failure, record](AdMobAdLoader& l) {
            auto& self = static_cast<AdMobAdSingleLoader&>(l);
            if (failure) return self.RaiseOnAdLoadFailed(*failure);
            // A held ad that was never taken is dropped, not destroyed.
            self._loadedAd = ad;
            // The ad is stored first because the unit's handler asks NumAdsAvailable, which must
            // already count it.
            self.RaiseOnAdLoaded(record);
        });
    });
    _isLoading = true;
    return true;
}

AdMobAdLoader::Ad AdMobAdSingleLoader::Dequeue() {
    Ad ad = std::move(_loadedAd);
    _loadedAd = nullptr;
    return ad;
}

void AdMobAdSingleLoader::DisposeInternal() {
    if (_loadedAd) _loadedAd->destroy();
    _loadedAd = nullptr;
}

}  // namespace Larkspan::Ads
