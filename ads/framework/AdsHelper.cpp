/*
 * Reads the interstitial pacing from remote configuration and keeps the win counter in the
 * settings store.
 */
#include "ads/framework/AdsHelper.h"

#include "engine/settings/Settings.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveKeys.h"

namespace Larkspan {

// The same 10 and 300 are the fallbacks in Initialize, so both fields hold usable values before it
// runs.
AdsHelper::AdsHelper() : interstitialWinIntervalSetting(10), interstitialLoseTimeSetting(300) {}

void AdsHelper::Initialize() {
    const auto& env = GlobalContext::Environment();
    // Table and column fall back separately: a configuration naming only a table still reads the
    // column "value".
    std::string table = env.adsFlightTable.empty() ? DEFAULT_FLIGHT_TABLE : env.adsFlightTable;
    std::string column = env.adsFlightColumn.empty() ? DEFAULT_FLIGHT_COLUMN : env.adsFlightColumn;
    interstitialWinIntervalSetting = FlightHelper::GetValue<int>(table, "interstitialWinInterval", column, 10);
    interstitialLoseTimeSetting = FlightHelper::GetValue<int>(table, "interstitialLoseTime", column, 300);
    lastInterstitialTime = engine::DateTime::utcNow();
}

int AdsHelper::GameWinCounter() { return engine::Settings::getInt(SaveKeys::ADS_GAME_WIN_COUNTER, 0); }
void AdsHelper::SetGameWinCounter(int value) { engine::Settings::setInt(SaveKeys::ADS_GAME_WIN_COUNTER, value); }

}  // namespace Larkspan
