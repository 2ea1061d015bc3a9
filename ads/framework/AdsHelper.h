#pragma once

#include "engine/time/DateTime.h"
#include "framework/core/Singleton.h"

#include <string>
#include <vector>

namespace Larkspan {

// The framework's ad-pacing facade. Created on the global context's first frame, before the
// crash, error and log services; it reads its interstitial pacing from remote configuration.
class AdsHelper : public Singleton<AdsHelper> {
public:
    static constexpr const char* TAG = "Ads";
    // Its own table and column, used when the configuration names none.
    static constexpr const char* DEFAULT_FLIGHT_TABLE = "GameConfig";
    static constexpr const char* DEFAULT_FLIGHT_COLUMN = "value";

    AdsHelper();
    void Initialize() override;

    // Wins between interstitials, and seconds of play after which a loss may show one.
    int interstitialWinIntervalSetting;
    int interstitialLoseTimeSetting;
    std::vector<std::string> interstitialPlacementSources;
    std::vector<std::string> rewardedPlacementSources;
    engine::DateTime lastInterstitialTime;

    // The win counter kept under "Larkspan_Ads_GAME_WIN_COUNTER".
    static int GameWinCounter();
    static void SetGameWinCounter(int value);
};

}  // namespace Larkspan
