#pragma once

#include "ads/admob/AdMobAdUnitConfig.h"
#include "ads/library/AdsConfiguration.h"
#include "ads/library/IAdsClient.h"
#include "engine/sdk/AdSdk.h"

#include <memory>
#include <string>

namespace Larkspan::Ads {

// Fetches the full-screen ads of one unit of the first ad SDK and holds them until the unit shows
// one: nothing (the empty loader), one ad at a time (the single loader) or the SDK's own preload
// buffer (the preloader). The SDK answers on its thread; the events are raised on the main
// thread, from actions posted to the SDK's main-thread dispatcher.
class AdMobAdLoader : public std::enable_shared_from_this<AdMobAdLoader> {
public:
    using Ad = engine::AdSdk::Ad;

    // The loader of the unit's LoaderType for a full-screen format; the empty one otherwise.
    static std::shared_ptr<AdMobAdLoader> For(const AdUnitConfig& adUnitConfig, AdMobAdUnitConfig& adMobAdUnitConfig,
                                              AdFormat adFormat);
    // The one placeholder loader: never loads, raises nothing.
    static std::shared_ptr<AdMobAdLoader> Empty();

    virtual ~AdMobAdLoader() = default;

    // Starts fetching; true when a fetch was started or is running.
    virtual bool Load(const engine::AdSdk::AdRequest& request) = 0;
    virtual bool IsLoaded() = 0;
    virtual int NumAdsAvailable() = 0;
    // One showable ad taken out, or none; it is the caller's from then on.
    virtual Ad Dequeue() = 0;
    void Dispose() {
        DisposeInternal();
        _isLoading = false;
    }

    const AdMobAdLoaderConfig& LoaderConfig() const { return _loaderConfig; }

    AdsEventSink<const AdInfo&> OnAdLoaded() { return _onAdLoaded; }
    AdsEventSink<const AdError&> OnAdLoadFailed() { return _onAdLoadFailed; }
    AdsEventSink<const std::string&> OnAdExhausted() { return _onAdExhausted; }

protected:
    explicit AdMobAdLoader(AdMobAdLoaderConfig config = AdMobAdLoaderConfig::Default()) : _loaderConfig(std::move(config)) {}
    virtual void DisposeInternal() = 0;

    void RaiseOnAdLoaded(const AdInfo& info) { _onAdLoaded.emit(info); }
    void RaiseOnAdLoadFailed(const AdError& error) { _onAdLoadFailed.emit(error); }
    void RaiseOnAdExhausted(const std::string& adUnitId) { _onAdExhausted.emit(adUnitId); }
    // Runs `action` on the main thread if the loader still exists then; from any thread.
    static void PostToMainThread(std::weak_ptr<AdMobAdLoader> loader, std::function<void(AdMobAdLoader&)> action);

    AdMobAdLoaderConfig _loaderConfig;
    bool _isLoading = false;

private:
    AdsEvent<const AdInfo&> _onAdLoaded;
    AdsEvent<const AdError&> _onAdLoadFailed;
    AdsEvent<const std::string&> _onAdExhausted;
};

class AdMobAdEmptyLoader final : public AdMobAdLoader {
public:
    bool Load(const engine::AdSdk::AdRequest&) override { return false; }
    bool IsLoaded() override { return false; }
    int NumAdsAvailable() override { return 0; }
    Ad Dequeue() override { return nullptr; }

protected:
    void DisposeInternal() override {}
};

// Hands the unit to the SDK's preloading, started once; the buffered ads stay in the SDK.
class AdMobAdPreloader final : public AdMobAdLoader {
public:
    AdMobAdPreloader(engine::AdSdk::Format format, AdFormat adFormat, AdMobAdLoaderConfig config)
        : AdMobAdLoader(std::move(config)), _format(format), _adFormat(adFormat) {}

    bool Load(const engine::AdSdk::AdRequest& request) override;
    bool IsLoaded() override;
    int NumAdsAvailable() override;
    Ad Dequeue() override;

protected:
    void DisposeInternal() override;

private:
    const engine::AdSdk::Format _format;
    const AdFormat _adFormat;
};

// One request at a time for one ad, held until taken.
class AdMobAdSingleLoader final : public AdMobAdLoader {
public:
    AdMobAdSingleLoader(engine::AdSdk::Format format, AdFormat adFormat, AdMobAdLoaderConfig config)
        : AdMobAdLoader(std::move(config)), _format(format), _adFormat(adFormat) {}

    bool Load(const engine::AdSdk::AdRequest& request) override;
    bool IsLoaded() override { return _loadedAd != nullptr; }
    int NumAdsAvailable() override { return _loadedAd && _loadedAd->canShowAd() ? 1 : 0; }
    Ad Dequeue() override;

protected:
    void DisposeInternal() override;

private:
    const engine::AdSdk::Format _format;
    const AdFormat _adFormat;
    // Main thread only.
    Ad _loadedAd;
};

}  // namespace Larkspan::Ads
