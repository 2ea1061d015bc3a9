#pragma once

#include "engine/time/DateTime.h"
#include "framework/core/Singleton.h"

#include <string>

// Whether an app-open ad may be shown: the remote switch, the launch ad from the second start of
// the app on, never during a game, and once armed the return-to-app ad after a cool-down away
// (but not on the way back from a full-screen ad or the support chat).
class AppOpenAdsManager : public Larkspan::Singleton<AppOpenAdsManager> {
public:
    enum class AppState { Foreground, Background };

    static constexpr const char* APP_LAUNCH_SOURCE = "app_launch";
    static constexpr const char* MULTI_TASK_SOURCE = "multi_task";

    // Read once per run; a flight applied later counts from the next run.
    static bool EnableAppOpenAds();
    // Read at every query.
    static int AppOpenAdMaxWaitSec();

    void Initialize() override;
    bool IsAdAvailable() const;
    // For analytics: "not met" on a low-end device, else "ready" or "no fill".
    std::string GetAdFillState() const;
    // The launch check; runs once per run, later calls only clear the first-time flag again.
    void CheckIfShowFirstAd();
    void ShowAppOpenAd(const std::string& source);
    // Arms the return-to-app ad: listens to the app going to the background and back, when the
    // switch is on and the device is not a low-end one. Nothing in the game arms it yet.
    void Init();
    void OnAppStateChanged(AppState state);

    bool IsFirstTime = true;
    bool isFirstTimeNotShown = false;
    bool isEnableShowAd = false;
    engine::DateTime nextShowingTime;
    int appOpenAdCooldownSec = 300;
};
