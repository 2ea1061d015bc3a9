#pragma once

#include "framework/core/Singleton.h"

// The booster tuning of the flight table "BoosterConfig", read at every use so that a new flight
// counts from the next scene load on.
class BoosterConfig : public Larkspan::Singleton<BoosterConfig> {
public:
    static constexpr const char* TABLE = "BoosterConfig";
    static constexpr const char* COLUMN = "value";

    // Factor of the speed-up booster on the tower's turn and the ball's fall.
    float SpeedUpBoost() const;
    // How many times more slowly the combo gauge drains.
    float LongerTurboBoost() const;
    // Seconds of combo mode the invincibility booster gives.
    float InvicibleTimeSec() const;
    // Completed levels before the booster shop shows.
    int BoostEnableLevel() const;
};
