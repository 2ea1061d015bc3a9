/*
 * Keeps the providers of each ad type and drives their loading. Full-screen handlers tick their
 * providers from Update while loading is on and hand out the first ready one in priority order.
 * The banner handler instead walks a working copy of the registration order: FetchNextProvider
 * starts one load and a countdown, and OnAdLoadSuccess or OnAdLoadFail settles it. Success leads
 * to Refresh and an exhausted list to NoFillWait, and both refill the copy and fetch again.
 * shouldFetchAds gates that cycle, and the isCountingdown and isRefreshing flags keep a second
 * routine of the same kind from being started.
 */
#include "ads/larkads/LarkadsHandlers.h"

#include "ads/larkads/DebugLog.h"
#include "ads/larkads/GlobalDispatcher.h"
#include "ads/manager/AdsEvents.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"

#include <algorithm>

namespace Larkspan::Larkads {

void LarkadsHandler::RegisterAdProvider(std::shared_ptr<AdProvider> provider) {
    if (!provider) return;
    // The duplicate check comes before Setup, so a rejected provider is never set up and the first
    // one registered stays. The sorted list is not touched here; SortAdProviders has to run
    // afterwards.
    for (const auto& known : AdProviders)
        if (known->Identifier == provider->Identifier) return;
    provider->Setup();
    AdProviders.push_back(std::move(provider));
}

void LarkadsHandler::SortAdProviders() {
    // Sorting works on a fresh copy because the banner waterfall relies on the registration order
    // of AdProviders. Providers A, B, C with priorities 2, 1, 2 come out as B, A, C.
    SortedAdProviders = AdProviders;
    std::stable_sort(SortedAdProviders.begin(), SortedAdProviders.end(),
                     [](const auto& a, const auto& b) { return a->Priority < b->Priority; });
}

bool FullScreenAdHandler::IsAdAvailable() const {
    return std::any_of(AdProviders.begin(), AdProviders.end(), [](const auto& p) { return p->IsReady(); });
}

void FullScreenAdHandler::StopLoadingAds() {
    _IsLoading = false;
    for (const auto& provider : AdProviders) provider->ReloadHandler.ResetTimeElapsed();
}

void FullScreenAdHandler::Update(float dt) {
    if (!_IsLoading) return;
    // A provider's load may register or drop providers; walk a copy.
    auto providers = AdProviders;
    for (const auto& provider : providers) provider->UpdateWithDeltaTime(dt);
}

std::shared_ptr<AdProvider> FullScreenAdHandler::GetAvailableAd() const {
    // This reads the sorted list, whereas IsAdAvailable reads the registration list. A provider
    // added since the last sort is therefore not found here, and callers must be ready for null.
    for (const auto& provider : SortedAdProviders)
        if (provider->IsReady()) return provider;
    return nullptr;
}

void FullScreenAdHandler::Pause() {
    for (const auto& provider : AdProviders) provider->Pause();
}

void FullScreenAdHandler::Resume() {
    for (const auto& provider : AdProviders) provider->Resume();
}

bool FullScreenAdHandler::IsAdForPlacementReady(int priority, bool includeLowerPriority) const {
    return std::any_of(AdProviders.begin(), AdProviders.end(), [&](const auto& p) {
        // The lower range runs in opposite directions. For priority 2, rewarded video accepts
        // providers with priority 2 or less, and interstitials those with 2 or more.
        bool selected = includeLowerPriority ? InLowerRange(p->Priority, priority) : p->Priority == priority;
        return selected && p->IsReady();
    });
}

BannerAdHandler::~BannerAdHandler() {
    // The routines work on this object's members, so they are stopped before the members go away.
    // The context may already be gone at shutdown, hence the null test.
    if (GlobalContext* context = GlobalContext::Instance())
        for (auto& handle : _Routines) context->stopRoutine(handle);
}

void BannerAdHandler::Start(engine::Routine routine) {
    GlobalDispatcher::Invoke([this, &routine] {
        GlobalContext* context = GlobalContext::Instance();
        if (!context) {
            LsDebug::LogError(TAG, "No global context to run the banner waterfall on");
            return;
        }
        // Finished handles are dropped on each start, which keeps the list from growing with every
        // fetch and refresh.
        std::erase_if(_Routines, [](const engine::RoutineHandle& h) { return h.done(); });
        _Routines.push_back(context->startRoutine(std::move(routine)));
    });
}

void BannerAdHandler::StartShowingBannerAds() {
    shouldFetchAds = true;
    // The waterfall uses up this copy from the front, while AdProviders stays whole for the next
    // pass.
    activeProviders = AdProviders;
    FetchNextProvider();
}

void BannerAdHandler::FetchNextProvider() {
    if (!shouldFetchAds) return;
    if (activeProviders.empty()) {
        Log::Warning(TAG, "No banner ads providers.", "yellow");
        if (!isCountingdownForNoFillFetch) Start(NoFillWait());
        return;
    }
    // Set before Load, so that a callback arriving while Load is still running can be matched
    // against it. The provider stays at the front of the list until it fails.
    currentlyFetchingProvider = activeProviders.front();
    currentlyFetchingProvider->Load([this](const AdEventResult& r) { OnAdLoadSuccess(r); },
                                    [this](const AdEventResult& r) { OnAdLoadFail(r); });
    cancelCountdownForFetchTimeout = false;
    if (!isCountingdownForFetchTimeout) Start(FetchTimeout());
}

engine::Routine BannerAdHandler::FetchTimeout() {
    isCountingdownForFetchTimeout = true;
    // Counting in one-second steps lets a cancel be noticed within about a second. With the
    // default of 15 the loop waits 15 times before it reports a time-out.
    int remaining = BannerAdsNoCallbackTimeoutInterval;
    for (;;) {
        if (remaining <= 0) {
            // The flag goes down before OnAdLoadFail, because that call may fetch the next
            // provider, whose countdown starts only while the flag is down.
            isCountingdownForFetchTimeout = false;
            OnAdLoadFail(AdEventResult(currentlyFetchingProvider, "Fetching Timed out"));
            co_return;
        }
        if (cancelCountdownForFetchTimeout) {
            isCountingdownForFetchTimeout = false;
            cancelCountdownForFetchTimeout = false;
            co_return;
        }
        co_await _OneSecond;
        --remaining;
    }
}

engine::Routine BannerAdHandler::NoFillWait() {
    isCountingdownForNoFillFetch = true;
    if (!BannerAdsNoProviderTimeoutWait) BannerAdsNoProviderTimeoutWait = engine::waitSeconds(BannerAdsNoProviderTimeout);
    co_await *BannerAdsNoProviderTimeoutWait;
    // Lowered before the fetch for the same reason: if there are still no providers,
    // FetchNextProvider has to be able to start another wait.
    isCountingdownForNoFillFetch = false;
    activeProviders = AdProviders;
    FetchNextProvider();
}

engine::Routine BannerAdHandler::Refresh() {
    isRefreshingFromWaterfallRunning = true;
    if (!BannerAdsRefreshWait) BannerAdsRefreshWait = engine::waitSeconds(BannerAdsRefreshInterval);
    co_await *BannerAdsRefreshWait;
    // ActiveProvider stays set after its ad is destroyed, so OnAdLoadFail can recognise it if its
    // reload fails. After a stop it is null and the fetch below returns at once.
    if (ActiveProvider) ActiveProvider->DestroyAd();
    activeProviders = AdProviders;
    FetchNextProvider();
    isRefreshingFromWaterfallRunning = false;
}

void BannerAdHandler::OnAdLoadSuccess(const AdEventResult& result) {
    Log::Verbose(TAG, "Banner Ad Manager: On Ad Received");
    if (!shouldFetchAds) return;
    const std::shared_ptr<AdProvider>& provider = result.Provider;
    if (!provider) return Log::Verbose(TAG, "Error: expecting provider to be non-null", "red");
    if (!provider->IsReady()) return Log::Verbose(TAG, "Error: expecting a ready ad provider here.", "red");
    // A provider that timed out may still answer while the next one is loading. Its late result is
    // dropped here.
    if (provider != currentlyFetchingProvider) return Log::Verbose(TAG, "Loaded wrong ad provider", "red");
    auto banner = std::dynamic_pointer_cast<BannerAdProvider>(provider);
    if (!banner) return Log::Verbose(TAG, "Error: expecting a banner ad provider here", "red");
    // Set only after every check has passed, so a rejected result leaves the countdown running for
    // the provider really being fetched.
    cancelCountdownForFetchTimeout = true;
    currentlyFetchingProvider.reset();
    ActiveProvider = banner;
    // A hidden banner still becomes the active provider and still gets its refresh; only Show is
    // skipped.
    if (!isHidingBannerAd) {
        ActiveProvider->Show(nullptr, nullptr, nullptr,
                             [](const std::string& networkName, double eventValue, const std::shared_ptr<AdProvider>&) {
                                 OnAdsEvent event;
                                 event.adsType = AdsType::Banner;
                                 event.network = networkName;
                                 event.error = "none";
                                 event.state = AdsState::Success;
                                 event.source = "main_menu";
                                 event.value = static_cast<float>(eventValue);
                                 EventCenter::PostEvent(event);
                             });
    }
    if (!isRefreshingFromWaterfallRunning) Start(Refresh());
}

void BannerAdHandler::OnAdLoadFail(const AdEventResult& result) {
    Log::Verbose(TAG, "Banner Ad Manager: On Ad Received Failed", "red");
    cancelCountdownForFetchTimeout = true;
    if (!currentlyFetchingProvider) return;
    if (result.Provider != currentlyFetchingProvider)
        return Log::Verbose(TAG, "CurrentlyFetchingProvider does not match larkadsProvider", "red");
    std::shared_ptr<AdProvider> failed = std::move(currentlyFetchingProvider);
    currentlyFetchingProvider.reset();
    // The failed provider is the front entry. With A and B, a failure of A leaves B to be fetched,
    // and a failure of B empties the list and starts the no-fill wait, after which both are tried
    // again.
    if (!activeProviders.empty()) activeProviders.erase(activeProviders.begin());
    if (ActiveProvider && ActiveProvider == failed) {
        ActiveProvider->DestroyAd();
        ActiveProvider.reset();
    }
    if (activeProviders.empty()) {
        if (!isCountingdownForNoFillFetch) Start(NoFillWait());
    } else {
        FetchNextProvider();
    }
}

void BannerAdHandler::StopShowingBannerAds() {
    // Cleared first, so a routine that wakes later finds FetchNextProvider doing nothing and a
    // late success is ignored.
    shouldFetchAds = false;
    for (const auto& provider : AdProviders) provider->DestroyAd();
    if (ActiveProvider) {
        ActiveProvider->DestroyAd();
        ActiveProvider.reset();
    }
}

void BannerAdHandler::ToggleBannerAdVisiblity(bool isVisible) {
    // Remembered even without an active banner, so that one loaded later is not shown while hiding
    // is on.
    isHidingBannerAd = !isVisible;
    if (ActiveProvider) ActiveProvider->Hide(!isVisible);
}

bool BannerAdHandler::IsShowingBannerAd() const { return ActiveProvider && ActiveProvider->IsShowing(); }

void BannerAdHandler::Pause() {
    for (const auto& provider : AdProviders) provider->Pause();
}

void BannerAdHandler::Resume() {
    for (const auto& provider : AdProviders) provider->Resume();
}

}  // namespace Larkspan::Larkads
