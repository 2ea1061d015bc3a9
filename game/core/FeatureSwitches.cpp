/*
 * Reads one flight table cell as a bool on each call and keeps no copy of its own.
 */
#include "game/core/FeatureSwitches.h"

#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"

bool FeatureSwitches::EnableNewUi() {
    return Larkspan::FlightHelper::GetValue<bool>(Larkspan::FlightTables::ENABLE_FEATURES, "EnableNewUi",
                                                  Larkspan::FlightColumns::VALUE, false, true);
}
