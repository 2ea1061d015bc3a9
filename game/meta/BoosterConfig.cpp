#include "game/meta/BoosterConfig.h"

#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"

#include <cmath>

using Larkspan::FlightHelper;

namespace {

// The factors multiply speeds and divide the combo drain: a remote value that is not a positive
// number would stop or run away with the game, so it gives the default.
float PositiveFactor(const char* row, float defaultValue) {
    float value = FlightHelper::GetValue<float>(BoosterConfig::TABLE, row, BoosterConfig::COLUMN, defaultValue);
    if (std::isfinite(value) && value > 0) return value;
    Larkspan::LsDebug::LogWarningFormat("Flight", "BoosterConfig.{0} = {1} is not a positive number; {2} is used", row,
                                        value, defaultValue);
    return defaultValue;
}

}  // namespace

float BoosterConfig::SpeedUpBoost() const { return PositiveFactor("SpeedUpBoost", 1.5f); }
float BoosterConfig::LongerTurboBoost() const { return PositiveFactor("LongerTurboBoost", 1.5f); }
float BoosterConfig::InvicibleTimeSec() const {
    return FlightHelper::GetValue<float>(TABLE, "InvicibleTimeSec", COLUMN, 3.0f);
}
int BoosterConfig::BoostEnableLevel() const { return FlightHelper::GetValue<int>(TABLE, "BoostEnable", COLUMN, 6); }
