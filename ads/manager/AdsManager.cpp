/*
 * Gates, paces and runs the game's ads through the Ads facade. A full-screen request stops game
 * time, sets IsPlayingVideoAd and connects to the facade's signals before the ad is shown; the
 * close or display-failure signal then restores time and sound and runs the caller's callbacks.
 * Interstitials and rewarded videos share the clock lastAddsTime, which spaces the post-game
 * interstitials, and rvLoadStartTime, which decides when an interstitial may stand in for a
 * rewarded video. Work that needs mediation waits in adInitCallback until mediation reports
 * success. On a low-end device both kinds of video request finish at once without an ad.
 */
#include "ads/manager/AdsManager.h"

#include "ads/library/Ads.h"
#include "ads/manager/AdsEvents.h"
#include "ads/manager/IAdsGameServices.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "framework/core/EventCenter.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/SceneObjectApi.h"

#include <algorithm>

using Larkspan::EventCenter;
using Larkspan::FlightHelper;
using Larkspan::FlightColumns;
using Larkspan::FlightTables;
using Larkspan::Installed;
using Larkspan::Ads::Ads;

namespace {

// State kept outside the component, so the static queries work before an AdsManager exists and
// after it is gone.
struct Statics {
    engine::Handle<AdsManager> instance;
    bool isMediationInitialized = false;
    // Empty means not decided yet, which differs from a decided false; the next IsLED call then
    // fills it.
    std::optional<bool> isLED;
    // In seconds on the clock of Now().
    float lastAddsTime = 0;
};

// Built on first use together with its reset hook, which puts all fields back to their defaults.
Statics& statics() {
    static Statics s;
    static engine::ResetOnTestReset reset{"AdsManager statics", [] { s = Statics(); }};
    return s;
}

// Real time rather than game time, because game time stands still while an ad holds the time scale
// at 0.
float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// Null when the game has installed no services, so each use tests the pointer first.
Larkspan::IAdsGameServices* Game() { return Installed<Larkspan::IAdsGameServices>::Get(); }

bool Switch(const char* table, const char* row, bool defaultValue) {
    return FlightHelper::GetValue<bool>(table, row, FlightColumns::VALUE, defaultValue);
}

// The sources whose rewarded video may fall back to an interstitial.
bool IsEntryBasedRvSource(const std::string& source) {
    return source == "revive" || source == "daily_challenge" || source == "live_event";
}

}  // namespace

// One rewarded-video request: completed exactly once, by the close or by a failed display.
struct AdsManager::RewardedShow {
    SuccessCallback onSuccess;
    CloseCallback onClosed;
    bool rewarded = false;
    bool isCompleted = false;
    engine::ScopedConnection rewardedConnection;
    engine::ScopedConnection closedConnection;
    engine::ScopedConnection failedConnection;
};

// Null until onCreate has run; callers have to test it, as AppOpenAdsManager does.
AdsManager* AdsManager::instance() { return statics().instance.get(); }

void AdsManager::onCreate() {
    statics().instance = engine::Handle<AdsManager>(this);
    engine::Object::dontDestroyOnLoad(&sceneObject());
    // The first interstitial waits a full delay counted from here.
    statics().lastAddsTime = Now();
}

// ---- low-end mode and mediation ----

bool AdsManager::IsLED() {
    auto& s = statics();
    // The flight switches and device data are read once, so the mode can't flip halfway through a
    // run when a flight changes.
    if (!s.isLED) s.isLED = CheckIfLED();
    return *s.isLED;
}

// An empty decision makes the next IsLED call work the mode out again.
void AdsManager::SetLEDDecision(std::optional<bool> decision) { statics().isLED = decision; }

bool AdsManager::CheckIfLED() {
    // Either switch is enough to treat every device as a normal one: segmentation turned off, or
    // rewarded videos allowed in low-end mode.
    if (!Switch(FlightTables::ENABLE_FEATURES, "EnableDeviceSegmentation", true) ||
        Switch(FlightTables::ENABLE_FEATURES, "EnableRvInSLED", false))
        return false;
    const engine::AppIdentity& device = engine::Application::identity();
    int memoryLimit = FlightHelper::GetValue<int>(FlightTables::GAME_CONFIG, "LEDCheckMemorySize", FlightColumns::VALUE, 1600);
    // The limit itself counts as low-end: with 1600, a device reporting 1600 MB is low-end and one
    // reporting 1601 MB goes on to the graphics test.
    if (device.systemMemoryMegabytes <= memoryLimit) return true;
    const std::string& graphics = device.graphicsDeviceVersion;
    // The dot after the major version lets all minor versions match: "OpenGL ES 2.0" is low-end
    // whatever the memory, "OpenGL ES 3.2" is not.
    return graphics.find("OpenGL ES 2.") != std::string::npos || graphics.find("OpenGL ES 1.") != std::string::npos;
}

bool AdsManager::IsMediationInitialized() { return statics().isMediationInitialized; }

bool AdsManager::ShouldInitMediation() {
    // A low-end device needs mediation only for banners, as its video requests end without an ad.
    return !IsLED() || Switch(FlightTables::ENABLE_FEATURES, "BannersEnabledInSLED", false);
}

void AdsManager::InitializeMediation() {
    // The result may arrive after this component is destroyed, so the callback holds a handle it
    // can test instead of a bare pointer.
    engine::Handle<AdsManager> self(this);
    Ads::InitializeMediation(
        [self](const Larkspan::Ads::MediationInitializationSuccessResult&) {
            // Set before the queue runs, so a queued callback that calls WaitUntilInitialize is
            // served at once instead of being queued again.
            statics().isMediationInitialized = true;
            if (!self) return;
            // The queue is moved out first: a callback may add to adInitCallback without upsetting
            // this loop, and a second success report doesn't run the same work twice.
            auto waiting = std::move(self->adInitCallback);
            self->adInitCallback.clear();
            for (auto& callback : waiting)
                if (callback) callback();
        },
        [](const Larkspan::Ads::MediationInitializationFailedResult& result) {
            Larkspan::LsDebug::LogError("Ads", "Mediation failed to start: " + result.ErrorMessage);
        });
}

void AdsManager::WaitUntilInitialize(std::function<void()> callback) {
    if (IsMediationInitialized()) {
        if (callback) callback();
        return;
    }
    // A failed start leaves the queue untouched, so this waits for a later success.
    adInitCallback.push_back(std::move(callback));
}

// ---- interstitials ----

bool AdsManager::IsInterstitialAvailable() const { return Ads::IsInterstitialAdReady(); }

// When this returns false the close callback is dropped without being called, so the caller must
// carry on by itself.
bool AdsManager::TryShowInterstitial(CloseCallback onCloseCallback) {
    bool firstGameAd = Switch(FlightTables::ENABLE_FEATURES, "EnableFirstGameAd", false);
    int delay = FlightHelper::GetValue<int>(FlightTables::GAME_CONFIG, "adShowInterstitialDelay", FlightColumns::VALUE, 30);
    bool ready = IsInterstitialAvailable();
    // The save model keeps the completed normal levels under this key.
    int levelsCompleted = Larkspan::SaveDataHelper::Instance().GetInt("LeveCompleteCount", 0);
    // A player with no completed level gets no ad unless EnableFirstGameAd is on. That case
    // returns false without a no-fill event, since an ad was ready.
    if (ready && (firstGameAd || levelsCompleted > 0)) {
        // A zero or negative flight value falls back to the last good delay: after 45 was read
        // once, a later 0 still means 45; with no earlier value it means 30.
        if (delay <= 0) delay = showInterstitialDelay;
        showInterstitialDelay = delay;
        // The delay must be exceeded, not just reached: with the last ad at 100 s and a delay of
        // 30, 130 s is still too early and 130.5 s is enough.
        if (Now() > statics().lastAddsTime + static_cast<float>(delay))
            return ShowInterstitialAd(GAME_COMPLETE_SOURCE, nullptr, std::move(onCloseCallback));
    } else if (!ready) {
        EventCenter::PostEvent(OnAdsNoFillEvent(GAME_COMPLETE_SOURCE, AdsType::Interstitial));
    }
    return false;
}

bool AdsManager::ShowInterstitialAd(const std::string& source, SuccessCallback callback, CloseCallback onCloseCallback) {
    _lastSource = source;
    if (IsLED()) {
        // The pacing clock restarts even though nothing was shown, so low-end devices come here no
        // more often than others.
        statics().lastAddsTime = Now();
        if (onCloseCallback) onCloseCallback();
        return true;
    }
    if (auto* game = Game()) game->PauseAudio(true);
    engine::Time::setTimeScale(0);
    isShowingInt = true;
    closeIntCallback = std::move(onCloseCallback);
    IsPlayingVideoAd = true;
    // Drops connections left from an earlier show, so one close signal can't finish two requests.
    UnregisterInterstitialCallbacks();
    // Connected before the ad is shown, so an outcome reported at once is not missed. The success
    // callback runs first, while game time is still stopped; AdCallBack then restores it and runs
    // the close.
    m_InterstitialClosed = Ads::OnInterstitialAdClosed().connect([this, callback](const Larkspan::Ads::AdInfo&) {
        UnregisterInterstitialCallbacks();
        if (callback) callback(true);
        AdCallBack();
    });
    m_InterstitialFailed =
        Ads::OnInterstitialAdDisplayFailed().connect([this, callback](const Larkspan::Ads::AdDisplayError& failure) {
            _lastInterstitialAdError = failure.Error.Message;
            UnregisterInterstitialCallbacks();
            if (callback) callback(false);
            AdCallBack();
        });
    Ads::ShowInterstitialAd();
    return true;
}

void AdsManager::UnregisterInterstitialCallbacks() {
    m_InterstitialClosed.disconnect();
    m_InterstitialFailed.disconnect();
}

void AdsManager::AdCallBack() {
    // Lets the restore and the close callback run once per show; a second call finds the flag
    // cleared and does nothing.
    if (!isShowingInt) return;
    UnregisterInterstitialCallbacks();
    isShowingInt = false;
    // The flag outlives the close by a frame, so an app pause arriving in between still counts as
    // part of the ad.
    Larkspan::SceneObjectApi::DelayFrame(Larkspan::HostHandle(this), 1, [this] { IsPlayingVideoAd = false; });
    engine::Time::setTimeScale(1);
    if (auto* game = Game()) game->PauseAudio(false);
    statics().lastAddsTime = Now();
    // Taken out of the member before the call, because the callback may start another
    // interstitial, which stores its own close there. The explicit null is needed as a moved-from
    // std::function has no guaranteed state.
    CloseCallback close = std::move(closeIntCallback);
    closeIntCallback = nullptr;
    if (close) close();
}

void AdsManager::ResetInterstitialTimer() { statics().lastAddsTime = Now(); }

// ---- rewarded videos ----

bool AdsManager::IsRVAvailable() const { return Ads::IsRewardedVideoAdReady(); }

bool AdsManager::IsRvIntFallbackEligible(const std::string& source) const {
    if (!Switch(FlightTables::ENABLE_FEATURES, "RVSwitchToIntEnabled", false)) return false;
    // A negative start time means no wait has begun; the field starts at -1, so by default there
    // is no fallback before a first rewarded video has finished.
    if (!IsEntryBasedRvSource(source) || rvLoadStartTime < 0) return false;
    float timeout = FlightHelper::GetValue<float>(FlightTables::GAME_CONFIG, "TimeoutSwitchToIntSeconds",
                                                  FlightColumns::VALUE, 15.0f);
    // Here reaching the limit is enough: with a start at 100 s and a timeout of 15, the fallback
    // opens at 115 s, provided an interstitial is ready.
    return Now() - rvLoadStartTime >= timeout && IsInterstitialAvailable();
}

void AdsManager::ShowRV(const std::string& source, SuccessCallback onSuccessCallback, CloseCallback onClosedCallback) {
    if (IsRVAvailable()) {
        _lastSource = source;
        if (IsLED()) {
            // The reward is granted without an ad, and game state is restored before the caller's
            // callbacks run.
            OnShowRVCompleted();
            if (onSuccessCallback) onSuccessCallback(true);
            if (onClosedCallback) onClosedCallback();
            return;
        }
        if (auto* game = Game()) {
            game->PauseAudio(true);
            game->TmpCloseSoundEffect();
        }
        engine::Time::setTimeScale(0);
        IsPlayingVideoAd = true;
        auto show = std::make_shared<RewardedShow>();
        show->onSuccess = std::move(onSuccessCallback);
        show->onClosed = std::move(onClosedCallback);
        // This list is the request's only lasting owner. The signal handlers hold weak pointers,
        // since a shared one stored in the request's own connections would keep it alive forever.
        m_RewardedShows.push_back(show);
        std::weak_ptr<RewardedShow> weak = show;
        show->rewardedConnection = Ads::OnRewardedVideoAdRewarded().connect([weak](const Larkspan::Ads::AdInfo&) {
            if (auto s = weak.lock()) s->rewarded = true;
        });
        // The close completes the request one frame later, after the ad has handed the screen back.
        show->closedConnection = Ads::OnRewardedVideoAdClosed().connect([this, weak](const Larkspan::Ads::AdInfo&) {
            // Reading the reward flag a frame later also counts a reward signal that comes just
            // after the close signal.
            Larkspan::SceneObjectApi::DelayFrame(Larkspan::HostHandle(this), 1, [this, weak] {
                if (auto s = weak.lock()) CompleteRewardedVideo(s, s->rewarded);
            });
        });
        show->failedConnection =
            Ads::OnRewardedVideoAdDisplayFailed().connect([this, weak](const Larkspan::Ads::AdDisplayError& failure) {
                _lastRewardedVideoAdError = failure.Error.Message;
                if (auto s = weak.lock()) CompleteRewardedVideo(s, false);
            });
        Ads::ShowRewardedVideoAd();
        return;
    }
    if (IsRvIntFallbackEligible(source)) {
        // The interstitial's outcome stands in for the reward: a normal close reports true, a
        // display failure false.
        ShowInterstitialAd(source, std::move(onSuccessCallback), [this, onClosedCallback] {
            // Restarts the wait, so the next fallback needs the full timeout again.
            rvLoadStartTime = Now();
            if (onClosedCallback) onClosedCallback();
        });
        return;
    }
    EventCenter::PostEvent(OnAdsNoFillEvent(source, AdsType::RewardedVideo));
    if (onSuccessCallback) onSuccessCallback(false);
    if (onClosedCallback) onClosedCallback();
}

void AdsManager::CompleteRewardedVideo(const std::shared_ptr<RewardedShow>& show, bool success) {
    // A display failure and a delayed close can both reach this point for one request; the first
    // wins.
    if (show->isCompleted) return;
    show->isCompleted = true;
    show->rewardedConnection.disconnect();
    show->closedConnection.disconnect();
    show->failedConnection.disconnect();
    // The list gives up its ownership here, and the caller's own shared pointer keeps the request
    // alive for the callbacks below.
    std::erase(m_RewardedShows, show);
    if (show->onSuccess) show->onSuccess(success);
    OnShowRVCompleted();
    if (show->onClosed) show->onClosed();
}

void AdsManager::OnShowRVCompleted() {
    engine::Time::setTimeScale(1);
    rvLoadStartTime = Now();
    if (auto* game = Game()) game->PlayRandomMusic();
    // With the value 1 a rewarded video also restarts the interstitial delay; otherwise the two
    // are paced separately.
    if (FlightHelper::GetValue<int>("RevertConfig", "IsRVVideoTimer", FlightColumns::VALUE, 0) == 1)
        statics().lastAddsTime = Now();
    if (auto* game = Game()) game->TmpOpenSoundEffect();
    Larkspan::SceneObjectApi::DelayFrame(Larkspan::HostHandle(this), 1, [this] { IsPlayingVideoAd = false; });
}

// ---- banners and app-open ads ----

void AdsManager::StartShowingBannerAds() {
    if (IsLED() && !Switch(FlightTables::ENABLE_FEATURES, "BannersEnabledInSLED", false)) return;
    if (IsMediationInitialized())
        ShowBannerAd();
    else
        adInitCallback.push_back([this] { ShowBannerAd(); });
}

// The only place that sets isShowingBanner, so onFocus brings no banner up before mediation has
// started.
void AdsManager::ShowBannerAd() {
    Ads::ShowBanner();
    isShowingBanner = true;
}

void AdsManager::StopShowingBannerAds() {
    // The same test as in StartShowingBannerAds: where no banner may start, the facade isn't asked
    // to hide one.
    if (IsLED() && !Switch(FlightTables::ENABLE_FEATURES, "BannersEnabledInSLED", false)) return;
    Ads::HideBanner();
    isShowingBanner = false;
}

void AdsManager::onFocus(bool focused) {
    // Hiding on focus loss leaves isShowingBanner set, which is how the banner comes back when
    // focus returns.
    if (!isShowingBanner) return;
    if (focused)
        Ads::ShowBanner();
    else
        Ads::HideBanner();
}

void AdsManager::ShowAppOpenAd(const std::string& source) {
    _lastSource = source;
    Ads::ShowAppOpenAd();
}
