#pragma once

#include "framework/core/Singleton.h"

#include <string>

namespace Larkspan {

// When to ask the player for a rating: after `initial` counted wins, then every `interval`
// more, never again once the player has rated or refused. Players who updated the app count
// from their own initial value. Counts live in the settings store, the answers in the save.
class RateMeHelper : public Singleton<RateMeHelper> {
public:
    static constexpr const char* RATE_ME_REJECTED = "RateMeRejected";
    static constexpr const char* HAS_RATED = "isRated";
    static constexpr int DEFAULT_INITIAL = 10;
    static constexpr int DEFAULT_INTERVAL = 30;
    static constexpr int DEFAULT_UPDATE_INITIAL = 5;
    static constexpr int DEFAULT_UPDATE_INTERVAL = 30;

    // Notices an app update (a new version since the last run): the count starts again.
    void Initialize() override;
    void CheckVersionUpgrade();
    void ResetRateMe();

    void AddRateMeCounter();
    bool ShouldShowRateMe() const;
    void OnReject();

    int RateMeCounter() const;
    void SetRateMeCounter(int value);
    bool HasRated() const;
    void SetHasRated(bool value);
    bool IsRejected() const;
    bool IsUpdateUser() const;
    int RateMeInitial() const;
    int RateMeInterval() const;
    int RateMeUpdateInitial() const;
    int RateMeUpdateInterval() const;
};

}  // namespace Larkspan
