/*
 * Decides when the player should be asked for a rating. AddRateMeCounter raises a stored counter,
 * and ShouldShowRateMe compares it with a first threshold and a repeat interval, with a separate
 * pair for players who came through a version change. Initialize has to run for such a change to
 * be noticed; it then resets the counter and the rated mark. The counter and the update mark live
 * in the settings store, the rated and rejected marks in the save data.
 */
#include "plugins/rateme/RateMeHelper.h"

#include "engine/settings/Settings.h"
#include "framework/core/EnvironmentVariables.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/ApplicationInfo.h"

namespace Larkspan {

namespace {

// A threshold from the rate-me table; zero or less would ask at every win or divide by zero,
// so such a cell keeps the default.
int Threshold(const char* row, int defaultValue) {
    const EnvironmentVariables& env = GlobalContext::Environment();
    // Empty environment entries fall back to the table "GameConfig" and the column "value".
    const std::string table = env.RateMeFlightTable().empty() ? "GameConfig" : env.RateMeFlightTable();
    const std::string column = env.RateMeFlightColumn().empty() ? "value" : env.RateMeFlightColumn();
    const int value = FlightHelper::GetValue<int>(table, row, column, defaultValue, false);
    if (value > 0) return value;
    LsDebug::LogWarning("Flight", "RateMeHelper: " + std::string(row) + " = " + std::to_string(value) +
                                      " is not positive; " + std::to_string(defaultValue) + " is used");
    return defaultValue;
}

}  // namespace

void RateMeHelper::Initialize() { CheckVersionUpgrade(); }

void RateMeHelper::CheckVersionUpgrade() {
    const std::string version = ApplicationInfo::Version();
    // With no version stored, the current one is only recorded: the player isn't marked as an
    // update user and nothing is reset.
    if (!engine::Settings::hasKey(SaveKeys::LAST_RATE_ME_VERSION)) {
        engine::Settings::setString(SaveKeys::LAST_RATE_ME_VERSION, version);
        return;
    }
    if (engine::Settings::getString(SaveKeys::LAST_RATE_ME_VERSION) == version) return;
    // Nothing here sets this mark back, so the update thresholds stay in use from the first
    // version change on.
    engine::Settings::setInt(SaveKeys::RATE_ME_IS_UPDATE_USER, 1);
    engine::Settings::setString(SaveKeys::LAST_RATE_ME_VERSION, version);
    ResetRateMe();
}

void RateMeHelper::ResetRateMe() {
    // A rejection is not cleared, so it still holds after an update, while a player who has rated
    // can be asked again.
    SetHasRated(false);
    SetRateMeCounter(0);
}

void RateMeHelper::AddRateMeCounter() { SetRateMeCounter(RateMeCounter() + 1); }

bool RateMeHelper::ShouldShowRateMe() const {
    if (IsRejected() || HasRated()) return false;
    const bool update = IsUpdateUser();
    const int initial = update ? RateMeUpdateInitial() : RateMeInitial();
    const int interval = update ? RateMeUpdateInterval() : RateMeInterval();
    const int counter = RateMeCounter();
    // With initial 3 and interval 5 this is true at counters 3, 8 and 13. The first test also
    // keeps out negative differences: counter 0 with initial 5 would give -5 % 5, which is 0.
    // Asking changes nothing, so the answer stays the same until the counter or a mark moves.
    return counter >= initial && (counter - initial) % interval == 0;
}

void RateMeHelper::OnReject() { SaveDataHelper::Instance().SetBool(RATE_ME_REJECTED, true); }

int RateMeHelper::RateMeCounter() const { return engine::Settings::getInt(SaveKeys::RATE_ME_COUNTER, 0); }
void RateMeHelper::SetRateMeCounter(int value) { engine::Settings::setInt(SaveKeys::RATE_ME_COUNTER, value); }
bool RateMeHelper::HasRated() const { return SaveDataHelper::Instance().GetBool(HAS_RATED, false); }
void RateMeHelper::SetHasRated(bool value) { SaveDataHelper::Instance().SetBool(HAS_RATED, value); }
bool RateMeHelper::IsRejected() const { return SaveDataHelper::Instance().GetBool(RATE_ME_REJECTED, false); }
bool RateMeHelper::IsUpdateUser() const { return engine::Settings::getInt(SaveKeys::RATE_ME_IS_UPDATE_USER, 0) == 1; }
int RateMeHelper::RateMeInitial() const { return Threshold("rateMeInitial", DEFAULT_INITIAL); }
int RateMeHelper::RateMeInterval() const { return Threshold("rateMeInterval", DEFAULT_INTERVAL); }
int RateMeHelper::RateMeUpdateInitial() const { return Threshold("rateMeUpdateInitial", DEFAULT_UPDATE_INITIAL); }
int RateMeHelper::RateMeUpdateInterval() const { return Threshold("rateMeUpdateInterval", DEFAULT_UPDATE_INTERVAL); }

}  // namespace Larkspan
