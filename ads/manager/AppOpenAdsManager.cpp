/*
 * Decides when an app-open ad may be shown and hands the show itself to AdsManager. There are two
 * ways in: CheckIfShowFirstAd at launch, and the pause events that Init subscribes to, which
 * OnAppStateChanged turns into a cool-down on leaving and a show attempt on returning. Both end in
 * ShowAppOpenAd, which checks readiness, cool-down and a running game once more. The launch check
 * has to run before a return to the app can show anything, because it clears IsFirstTime.
 */
#include "ads/manager/AppOpenAdsManager.h"

#include "ads/library/Ads.h"
#include "ads/manager/AdsManager.h"
#include "ads/manager/IAdsGameServices.h"
#include "engine/core/ProcessRegistry.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/Installed.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/save/SaveDataHelper.h"

#include <algorithm>
#include <cstdint>
#include <optional>

using Larkspan::FlightColumns;
using Larkspan::FlightHelper;
using Larkspan::FlightTables;

bool AppOpenAdsManager::EnableAppOpenAds() {
    static std::optional<bool> cached;
    static engine::ResetOnTestReset reset{"AppOpenAdsManager switch", [] { cached.reset(); }};
    if (!cached)
        cached = FlightHelper::GetValue<bool>(FlightTables::ENABLE_FEATURES, "EnableAppOpenAds", FlightColumns::VALUE, false);
    return *cached;
}

int AppOpenAdsManager::AppOpenAdMaxWaitSec() {
    return FlightHelper::GetValue<int>(FlightTables::GAME_CONFIG, "AppOpenAdMaxWaitSec", FlightColumns::VALUE, 3);
}

void AppOpenAdsManager::Initialize() {
    // Until this has run, the cool-down is the field's default of 300 seconds.
    appOpenAdCooldownSec =
        FlightHelper::GetValue<int>(FlightTables::GAME_CONFIG, "AppOpenAdCooldownSec", FlightColumns::VALUE, 300);
}

bool AppOpenAdsManager::IsAdAvailable() const {
    return Larkspan::Ads::Ads::IsAppOpenAdReady() &&
           (isFirstTimeNotShown || engine::DateTime::utcNow() >= nextShowingTime);
}

std::string AppOpenAdsManager::GetAdFillState() const {
    if (AdsManager::IsLED()) return "not met";
    // "no fill" also covers an ad that is loaded but still held back by the cool-down.
    return IsAdAvailable() ? "ready" : "no fill";
}

void AppOpenAdsManager::CheckIfShowFirstAd() {
    // The save model counts sessions under this key; the first start of the app shows none.
    if (IsFirstTime && Larkspan::SaveDataHelper::Instance().GetInt("Session_Count", 0) > 1) {
        if (IsAdAvailable())
            ShowAppOpenAd(APP_LAUNCH_SOURCE);
        else
            isFirstTimeNotShown = true;
    }
    // Cleared only after the launch attempt and in every case, so a first session without an ad
    // also opens the way for return ads.
    IsFirstTime = false;
}

void AppOpenAdsManager::Init() {
    if (!EnableAppOpenAds() || AdsManager::IsLED()) return;
    // Static, so the address given to the callback object stays valid after Init returns.
    static const char tag = 0;
    Larkspan::EventCenter::RegisterEvent<Larkspan::OnApplicationPauseEvent>(
        Larkspan::EventCallbackWithData<Larkspan::OnApplicationPauseEvent>(this, &tag, [this](Larkspan::OnApplicationPauseEvent& e) {
            OnAppStateChanged(e.isPaused ? AppState::Background : AppState::Foreground);
        }));
}

void AppOpenAdsManager::OnAppStateChanged(AppState state) {
    if (state == AppState::Background) {
        const AdsManager* ads = AdsManager::instance();
        auto* game = Larkspan::Installed<Larkspan::IAdsGameServices>::Get();
        // The way back from an ad or from the support chat is no return to the app.
        isEnableShowAd = !(ads && ads->IsPlayingVideoAd) && !(game && game->IsOpeningSupportChat());
        const engine::DateTime now = engine::DateTime::utcNow();
        // A negative cool-down counts as 0, and widening to 64 bits before multiplying keeps a
        // long one from overflowing an int.
        const std::int64_t away = static_cast<std::int64_t>(std::max(appOpenAdCooldownSec, 0)) * engine::TimeSpan::TicksPerSecond;
        // Each departure starts the wait afresh: leaving at 12:00:00 with 300 seconds allows an ad
        // from 12:05:00, and leaving again at 12:04:00 moves that to 12:09:00.
        nextShowingTime = engine::DateTime(now.ticks() + away, engine::DateTimeKind::Utc);
        return;
    }
    // A foreground event with no background event before it shows nothing, as isEnableShowAd
    // starts false.
    if (isEnableShowAd) ShowAppOpenAd(MULTI_TASK_SOURCE);
}

void AppOpenAdsManager::ShowAppOpenAd(const std::string& source) {
    if (!IsAdAvailable()) return;
    if (source == MULTI_TASK_SOURCE && IsFirstTime) return;
    auto* game = Larkspan::Installed<Larkspan::IAdsGameServices>::Get();
    if (game && game->IsGameStarted()) return;
    // The lifted cool-down is used up only once all checks have passed, so a refused attempt keeps
    // it for the next one.
    isFirstTimeNotShown = false;
    if (AdsManager* ads = AdsManager::instance()) ads->ShowAppOpenAd(source);
}
