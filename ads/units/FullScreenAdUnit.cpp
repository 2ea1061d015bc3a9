/*
 * Runs the load, show and reload cycle of a full-screen ad. LoadAd passes the country gate and
 * starts a routine that calls the subclass's SDK load; the subclass answers through the raise
 * operations, which move the state, emit the event and, after a failure or a show, schedule the
 * next load. The back-off supplies the delay after failures and is reset by a successful load.
 */
#include "ads/units/FullScreenAdUnit.h"

#include "ads/common/AdsCoroutineManager.h"
#include "ads/common/Geo.h"
#include "engine/loop/Time.h"


namespace Larkspan::Ads {

FullScreenAdUnit::FullScreenAdUnit(FullScreenAdsContext& context, AdUnitConfig config, Policy policy)
    : _managerContext(context), _config(std::move(config)), _policy(policy) {}

FullScreenAdUnit::~FullScreenAdUnit() {
    // The routines run on the unit: they must not outlive it.
    _loadAdCoroutine.stop();
    for (auto& wait : _geoWaits) wait.stop();
}

float FullScreenAdUnit::Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

void FullScreenAdUnit::LoadAd(float delay) {
    Geo::LoadBehindGate(
        _config, _geoWaits, true, [this, delay] { StartLoadAdRoutine(delay); }, [this] { Refuse(); });
}

void FullScreenAdUnit::Refuse() {
    _state = State::Disabled;
    Dispose();
}

void FullScreenAdUnit::StartLoadAdRoutine(float delay) {
    if (_inLoadStep)
        _loadAdCoroutine.reset();  // it ends as soon as the SDK call returns
    else
        _loadAdCoroutine.stop();
    _loadAdCoroutine = AdsCoroutineManager::StartCoroutine(LoadAdRoutine(delay));
}

engine::Routine FullScreenAdUnit::LoadAdRoutine(float delay) {
    while (_managerContext.IsShowingAnAd) co_await engine::nextFrame();
    if (delay > 0) co_await engine::waitSeconds(delay);
    // Taken after the waits, so the fill time covers the SDK's work alone: a request at 10 s with
    // a 4 s delay, loaded at 17 s, has a fill time of 3 s.
    _loadTimestamp = Now();
    _state = State::Loading;
    _inLoadStep = true;
    LoadAdInternal();
    _inLoadStep = false;
}

bool FullScreenAdUnit::IsReady() {
    if (_state == State::Ready) return true;
    if (!IsReadyInternal()) return false;
    _state = State::Ready;
    return true;
}

void FullScreenAdUnit::ShowAd() {
    // Set before the SDK call, so that a display failure reported from inside it is not
    // overwritten by Showing.
    _state = State::Showing;
    ShowAdInternal();
}

void FullScreenAdUnit::RaiseOnAdShowAttempt(const AdInfoRef& info) {
    AdInfoRef record = info ? info : std::make_shared<AdInfo>();
    if (_policy.showAttemptMarksShowing) _state = State::Showing;
    record->FillTime = _loadedTimestamp - _loadTimestamp;
    record->WaitTime = Now() - record->FillTime;
    _onAdShowAttempt.emit(*record);
}

void FullScreenAdUnit::RaiseOnAdLoaded(AdInfoRef info) {
    AdInfoRef loaded = info ? std::move(info) : std::make_shared<AdInfo>();
    SetLoadedAdInfo(loaded);
    _loadedTimestamp = Now();
    _state = State::Ready;
    _onAdLoaded.emit(*loaded);
    _exponentialBackoff.Reset();
}

void FullScreenAdUnit::RaiseOnAdLoadFailed(const AdError& error) {
    SetLoadedAdInfo(nullptr);
    _state = State::Idle;
    _onAdLoadFailed.emit(error);
    // Advanced before it is read, so this failure already counts in the delay of its own retry.
    _exponentialBackoff.Next();
    LoadAd(_exponentialBackoff.Get());
}

void FullScreenAdUnit::RaiseOnAdDisplayed(const AdInfo& info) {
    _state = State::Showing;
    _onAdDisplayed.emit(info);
}

void FullScreenAdUnit::RaiseOnAdClosed(const AdInfo& info) {
    // The listeners may hold a reference into the record the after-show step drops.
    AdInfo closed = info;
    // Comes before the event, so listeners find the unit out of Showing and its next load already
    // requested if one is needed.
    AfterShow(0);
    _onAdClosed.emit(closed);
    Destroy();
}

void FullScreenAdUnit::RaiseOnAdDisplayFailed(const AdDisplayError& error) {
    AdDisplayError failed = error;
    if (_policy.displayFailureAdvancesBackoff) _exponentialBackoff.Next();
    AfterShow(_exponentialBackoff.Get());
    _onAdDisplayFailed.emit(failed);
    Destroy();
}

void FullScreenAdUnit::AfterShow(float reloadDelay) {
    // The SDK may already hold another ad. It is kept without a load, and both timestamps restart
    // together, which gives it a fill time of 0.
    if (IsReadyInternal()) {
        _state = State::Ready;
        _loadTimestamp = _loadedTimestamp = Now();
        return;
    }
    SetLoadedAdInfo(nullptr);
    _state = State::Idle;
    LoadAd(reloadDelay);
}

void FullScreenAdUnit::RaiseOnAdDisposed() {
    _state = State::Disabled;
    _onAdDisposed.emit();
}

}  // namespace Larkspan::Ads
