#pragma once

#include "framework/core/Singleton.h"
#include "game/core/PlayerPrefsProperties.h"

#include <memory>
#include <vector>

namespace Larkspan {
class FlightTableData;
}

// The booster tuning of the flight table "BoosterConfig", read at every use so that a new flight
// counts from the next scene load on.
class BoosterConfig : public Larkspan::Singleton<BoosterConfig> {
public:
    static constexpr const char* TABLE = "BoosterConfig";
    static constexpr const char* COLUMN = "value";
    static constexpr const char* COST_COLUMN = "cost";
    // The largest speed factor a remote row may give.
    static constexpr float MAX_FACTOR = 10.0f;

    void Initialize() override;
    // Takes the applied table; the values are still read at every use.
    void Parse();
    const std::shared_ptr<Larkspan::FlightTableData>& FlightConfigTable() const { return flightConfigTable; }

    // Factor of the speed-up booster on the tower's turn and the ball's fall.
    float SpeedUpBoost() const;
    // How many times more slowly the combo gauge drains.
    float LongerTurboBoost() const;
    // Seconds of combo mode the invincibility booster gives.
    float InvicibleTimeSec() const;
    // Completed levels before the booster shop shows.
    int BoostEnableLevel() const;
    // Gem prices of one unit of stock.
    float SpeedUpBoostCost() const;
    float LongerTurboCost() const;
    float InvicibleCost() const;
    // The three prices in BoosterType order.
    std::vector<int> BoosterPrices() const;
    // 0 for a value outside BoosterType.
    int GetBoosterCost(BoosterType type) const;

    std::shared_ptr<Larkspan::FlightTableData> flightConfigTable;
};
