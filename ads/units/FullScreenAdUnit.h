#pragma once

#include "ads/common/AdUnitsLoader.h"
#include "ads/common/ExponentialBackoff.h"
#include "ads/library/AdsConfiguration.h"
#include "ads/library/IAdsClient.h"
#include "ads/units/ManagerContexts.h"
#include "engine/routine/Routine.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Larkspan::Ads {

using AdInfoRef = std::shared_ptr<AdInfo>;

// What the rewarded-video, interstitial and app-open units share: the state, loads with a delay
// behind the country gate, retries with back-off, readiness, the show step and its timing, and
// the events. A subclass per SDK does the SDK's part and reports through the raise operations,
// on the thread the SDK reported on.
class FullScreenAdUnit : public ILoadable {
public:
    enum class State : int32_t { Idle = 0, Loading = 1, Ready = 2, Showing = 3, Disabled = 4 };

    ~FullScreenAdUnit() override;
    FullScreenAdUnit(const FullScreenAdUnit&) = delete;
    FullScreenAdUnit& operator=(const FullScreenAdUnit&) = delete;

    int32_t Priority() const { return _config.Priority; }
    double Revenue() const {
        AdInfoRef info = LoadedAdInfoRef();
        return info ? info->Revenue : 0;
    }

    // The loaders' entry: a load with no delay.
    void LoadAd() override { LoadAd(0); }
    // A load after `delay` seconds of game time; it replaces a load still waiting.
    void LoadAd(float delay);
    // True at once when Ready; otherwise asks the SDK, and a yes makes the unit Ready.
    bool IsReady();
    void ShowAd();

    // Once, by the manager, before any load.
    virtual void SetUp() = 0;
    // Releases every SDK object and subscription, then reports the disposal.
    virtual void Dispose() = 0;

    State GetState() const { return _state; }
    // A copy: an SDK unit may replace the record from the SDK's thread meanwhile.
    AdInfo LoadedAdInfo() const {
        AdInfoRef info = LoadedAdInfoRef();
        return info ? *info : AdInfo::Empty();
    }
    const AdUnitConfig& Config() const { return _config; }

    AdsEventSink<const AdInfo&> OnAdShowAttempt() { return _onAdShowAttempt; }
    AdsEventSink<const AdInfo&> OnAdLoaded() { return _onAdLoaded; }
    AdsEventSink<const AdError&> OnAdLoadFailed() { return _onAdLoadFailed; }
    AdsEventSink<const AdInfo&> OnAdDownloaded() { return _onAdDownloaded; }
    AdsEventSink<const AdError&> OnAdDownloadFailed() { return _onAdDownloadFailed; }
    AdsEventSink<const AdInfo&> OnAdDisplayed() { return _onAdDisplayed; }
    AdsEventSink<const AdDisplayError&> OnAdDisplayFailed() { return _onAdDisplayFailed; }
    AdsEventSink<const AdInfo&> OnAdClicked() { return _onAdClicked; }
    AdsEventSink<const AdInfo&> OnAdClosed() { return _onAdClosed; }
    AdsEventSink<const AdInfo&> OnAdInfoChanged() { return _onAdInfoChanged; }
    AdsEventSink<const AdInfo&> OnAdPaid() { return _onAdPaid; }
    AdsEventSink<const AdInfo&> OnAdPaidAsync() { return _onAdPaidAsync; }
    AdsEventSink<> OnAdDisposed() { return _onAdDisposed; }

protected:
    struct Policy {
        // A show attempt itself makes the unit Showing (rewarded video, app-open).
        bool showAttemptMarksShowing = true;
        // A display failure counts as a failure for the back-off (rewarded video).
        bool displayFailureAdvancesBackoff = true;
    };
    FullScreenAdUnit(FullScreenAdsContext& context, AdUnitConfig config, Policy policy);

    // Asks the SDK to load; the SDK's answer comes back through the raise operations.
    virtual void ShowAdInternal() = 0;
    virtual void LoadAdInternal() = 0;
    // Whether the SDK can show an ad now, without side effects.
    virtual bool IsReadyInternal() = 0;
    // Releases what belongs to the ad just shown (after close and display failure).
    virtual void Destroy() = 0;

    // Writes the fill and wait times into the record itself (a null one gets a fresh record).
    void RaiseOnAdShowAttempt(const AdInfoRef& info);
    void RaiseOnAdLoaded(AdInfoRef info);
    void RaiseOnAdLoadFailed(const AdError& error);
    void RaiseOnAdDownloaded(const AdInfo& info) { _onAdDownloaded.emit(info); }
    void RaiseOnAdDownloadFailed(const AdError& error) { _onAdDownloadFailed.emit(error); }
    void RaiseOnAdDisplayed(const AdInfo& info);
    void RaiseOnAdDisplayFailed(const AdDisplayError& error);
    void RaiseOnAdClicked(const AdInfo& info) { _onAdClicked.emit(info); }
    void RaiseOnAdClosed(const AdInfo& info);
    void RaiseOnAdInfoChanged(const AdInfo& info) { _onAdInfoChanged.emit(info); }
    void RaiseOnAdPaid(const AdInfo& info) { _onAdPaid.emit(info); }
    void RaiseOnAdPaidAsync(const AdInfo& info) { _onAdPaidAsync.emit(info); }
    void RaiseOnAdDisposed();

    // The record of the held ad, swapped whole: an SDK unit replaces it on the SDK's callback
    // thread (a paid impression) while the main thread reads it.
    AdInfoRef LoadedAdInfoRef() const { return _loadedAdInfo.load(); }
    void SetLoadedAdInfo(AdInfoRef info) { _loadedAdInfo.store(std::move(info)); }

    FullScreenAdsContext& _managerContext;
    AdUnitConfig _config;
    ExponentialBackoff _exponentialBackoff{1, 6, 2};

private:
    void StartLoadAdRoutine(float delay);
    engine::Routine LoadAdRoutine(float delay);
    void Refuse();
    void AfterShow(float reloadDelay);
    static float Now();

    Policy _policy;
    std::atomic<AdInfoRef> _loadedAdInfo;
    State _state = State::Idle;
    float _loadTimestamp = 0;
    float _loadedTimestamp = 0;
    engine::RoutineHandle _loadAdCoroutine;
    std::vector<engine::RoutineHandle> _geoWaits;
    // The load routine is calling the SDK: a new request then must not stop the routine it runs in.
    bool _inLoadStep = false;

    AdsEvent<const AdInfo&> _onAdShowAttempt;
    AdsEvent<const AdInfo&> _onAdLoaded;
    AdsEvent<const AdError&> _onAdLoadFailed;
    AdsEvent<const AdInfo&> _onAdDownloaded;
    AdsEvent<const AdError&> _onAdDownloadFailed;
    AdsEvent<const AdInfo&> _onAdDisplayed;
    AdsEvent<const AdDisplayError&> _onAdDisplayFailed;
    AdsEvent<const AdInfo&> _onAdClicked;
    AdsEvent<const AdInfo&> _onAdClosed;
    AdsEvent<const AdInfo&> _onAdInfoChanged;
    AdsEvent<const AdInfo&> _onAdPaid;
    AdsEvent<const AdInfo&> _onAdPaidAsync;
    AdsEvent<> _onAdDisposed;
};

}  // namespace Larkspan::Ads
