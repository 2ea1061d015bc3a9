#pragma once

#include "ads/library/AdRecords.h"
#include "engine/core/Component.h"
#include "engine/event/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The game's ads component: one object for the run, kept across scene loads, through which every
// screen asks for ads with a source word. Around a full-screen ad it stops game time and sound
// and restores them afterwards.
class AdsManager : public engine::Component {
public:
    // One object for the run, never on a template.
    static constexpr bool kCopyable = false;
    static constexpr const char* GAME_COMPLETE_SOURCE = "game_complete";
    using SuccessCallback = std::function<void(bool)>;
    using CloseCallback = std::function<void()>;

    static AdsManager* instance();

    // The device runs in low-end mode; decided at the first query of the run and kept.
    static bool IsLED();
    static bool CheckIfLED();
    // Test doubles and the debug panel decide the mode before anything asks.
    static void SetLEDDecision(std::optional<bool> decision);
    static bool IsMediationInitialized();
    static bool ShouldInitMediation();

    // Starts mediation through the ads facade; work queued with WaitUntilInitialize runs after it.
    void InitializeMediation();
    void WaitUntilInitialize(std::function<void()> callback);

    bool IsRVAvailable() const;
    bool IsInterstitialAvailable() const;
    bool IsRvIntFallbackEligible(const std::string& source) const;
    // Success (whether the reward was earned) then close, each once; at once when nothing shows.
    void ShowRV(const std::string& source, SuccessCallback onSuccessCallback, CloseCallback onClosedCallback);
    // The post-game interstitial with its pacing; true when one was started.
    bool TryShowInterstitial(CloseCallback onCloseCallback);
    bool ShowInterstitialAd(const std::string& source, SuccessCallback callback, CloseCallback onCloseCallback);
    void ResetInterstitialTimer();
    void StartShowingBannerAds();
    void StopShowingBannerAds();
    void ShowAppOpenAd(const std::string& source);

    bool isShowingInt = false;
    bool isShowingBanner = false;
    bool IsPlayingVideoAd = false;
    int showInterstitialDelay = 30;
    float rvLoadStartTime = -1;
    std::string _lastSource;
    std::string _lastRewardedVideoAdError = "N/A";
    std::string _lastInterstitialAdError = "N/A";

protected:
    void onCreate() override;
    void onFocus(bool focused) override;

private:
    struct RewardedShow;

    void OnShowRVCompleted();
    void AdCallBack();
    void UnregisterInterstitialCallbacks();
    void CompleteRewardedVideo(const std::shared_ptr<RewardedShow>& show, bool success);
    void ShowBannerAd();

    std::vector<std::function<void()>> adInitCallback;
    CloseCallback closeIntCallback;
    engine::ScopedConnection m_InterstitialClosed;
    engine::ScopedConnection m_InterstitialFailed;
    std::vector<std::shared_ptr<RewardedShow>> m_RewardedShows;
};
