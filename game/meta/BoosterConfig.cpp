#include "game/meta/BoosterConfig.h"

#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"

#include <cmath>

using Larkspan::FlightHelper;

namespace {

// The factors multiply speeds and divide the combo drain: a remote value that is not a positive
// number, or one past the bound, would stop or run away with the game, so it gives the default.
float PositiveFactor(const char* row, float defaultValue) {
    float value = FlightHelper::GetValue<float>(BoosterConfig::TABLE, row, BoosterConfig::COLUMN, defaultValue);
    if (std::isfinite(value) && value > 0 && value <= BoosterConfig::MAX_FACTOR) return value;
    Larkspan::LsDebug::LogWarningFormat("Flight", "BoosterConfig.{0} = {1} is not a number in (0, {2}]; {3} is used", row,
                                        value, BoosterConfig::MAX_FACTOR, defaultValue);
    return defaultValue;
}

// A negative price would pay the player for every buy.
int Cost(const char* row, int defaultValue) {
    int value = FlightHelper::GetValue<int>(BoosterConfig::TABLE, row, BoosterConfig::COST_COLUMN, defaultValue);
    if (value >= 0) return value;
    Larkspan::LsDebug::LogWarningFormat("Flight", "BoosterConfig.{0} cost {1} is negative; {2} is used", row, value,
                                        defaultValue);
    return defaultValue;
}

}  // namespace

void BoosterConfig::Initialize() {
    Parse();
    Larkspan::EventCenter::RegisterEvent<Larkspan::OnFlightUpdateEvent>(this, &BoosterConfig::Parse);
}

void BoosterConfig::Parse() { flightConfigTable = Larkspan::GlobalContext::Flight().GetFlightTableData(TABLE); }

float BoosterConfig::SpeedUpBoostCost() const { return static_cast<float>(Cost("SpeedUpBoost", 10)); }
float BoosterConfig::LongerTurboCost() const { return static_cast<float>(Cost("LongerTurboBoost", 20)); }
float BoosterConfig::InvicibleCost() const { return static_cast<float>(Cost("InvicibleTimeSec", 20)); }

// Whole prices are taken as read: through a float, one near the int maximum rounds past it and
// comes back as INT_MIN.
std::vector<int> BoosterConfig::BoosterPrices() const {
    return {Cost("SpeedUpBoost", 10), Cost("LongerTurboBoost", 20), Cost("InvicibleTimeSec", 20)};
}

int BoosterConfig::GetBoosterCost(BoosterType type) const {
    switch (type) {
        case BoosterType::SpeedUp: return Cost("SpeedUpBoost", 10);
        case BoosterType::LongerTurbo: return Cost("LongerTurboBoost", 20);
        case BoosterType::Invicible: return Cost("InvicibleTimeSec", 20);
    }
    return 0;
}

float BoosterConfig::SpeedUpBoost() const { return PositiveFactor("SpeedUpBoost", 1.5f); }
float BoosterConfig::LongerTurboBoost() const { return PositiveFactor("LongerTurboBoost", 1.5f); }
// 0 or less is a booster that ends at once; only a value that is no number at all is refused.
float BoosterConfig::InvicibleTimeSec() const {
    float value = FlightHelper::GetValue<float>(TABLE, "InvicibleTimeSec", COLUMN, 3.0f);
    if (std::isfinite(value)) return value;
    Larkspan::LsDebug::LogWarningFormat("Flight", "BoosterConfig.InvicibleTimeSec = {0} is not finite; 3 is used", value);
    return 3.0f;
}
int BoosterConfig::BoostEnableLevel() const { return FlightHelper::GetValue<int>(TABLE, "BoostEnable", COLUMN, 6); }
