/*
 * Turns ad events and game milestones into analytics events and works out how many days the player
 * has been playing. Init subscribes the two ad handlers, records the first launch date when this
 * is the first launch, then logs the launch. Later calls arrive from the event center or directly
 * from the game. The rewarded-video count lives in the settings store, while the first-launch date
 * and the once-only flag live in the save store, so this state is read back on use and not held in
 * members.
 */
#include "analytics/sdk/LoggingTcrHelper.h"

#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/sdk/FirebaseHelper.h"
#include "analytics/sdk/TenjinHelper.h"
#include "engine/settings/Settings.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"

#include <algorithm>
#include <string>

namespace Larkspan {

namespace {

// The minimum date: what the save store answers for a key it does not hold.
const engine::DateTime kNoDate{};

}  // namespace

// The environment may redirect the switches to another table or column; an empty setting selects
// the game config table and its value column. The lookup passes false as its default.
bool LoggingTcrHelperBase::Switch(const char* key) {
    const auto& env = GlobalContext::Environment();
    const std::string table = env.loggingTcrFlightTable.empty() ? FlightTables::GAME_CONFIG : env.loggingTcrFlightTable;
    const std::string column = env.loggingTcrFlightColumn.empty() ? FlightColumns::VALUE : env.loggingTcrFlightColumn;
    return FlightHelper::GetValue<bool>(table, key, column, false);
}

int LoggingTcrHelperBase::RvCount() const { return engine::Settings::getInt(SaveKeys::RV_COUNT, 0); }

void LoggingTcrHelperBase::Init() {
    EventCenter::RegisterEvent<OnAdsEvent>(this, &LoggingTcrHelperBase::OnAds);
    EventCenter::RegisterEvent<OnAdsNoFillEvent>(this, &LoggingTcrHelperBase::OnAdsNoFill);
    if (GlobalContext::IsFirstLaunch()) RecordFirstLaunchTime();
    LogAppLaunch();
}

engine::DateTime LoggingTcrHelperBase::RecordFirstLaunchTime() {
    const engine::DateTime now = engine::DateTime::now();
    SaveDataHelper::Instance().SetDateTime(SaveKeys::FIRST_LAUNCH_DATE_TIME, now);
    return now;
}

// Normalises the separators first, so one set of patterns covers the older variants: "2021-03-04
// 10_20_30" becomes "2021/03/04 10:20:30" and matches the first pattern. The shorter patterns take
// texts without seconds or without a time.
std::optional<engine::DateTime> LoggingTcrHelperBase::ParseLegacyFirstLaunch(const std::string& text) {
    std::string invariant = text;
    std::replace(invariant.begin(), invariant.end(), '_', ':');
    std::replace(invariant.begin(), invariant.end(), '-', '/');
    // The older versions wrote year first; the general reader takes the month-first form too.
    for (const char* pattern : {"yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d"})
        if (auto parsed = engine::DateTime::parseExact(invariant, pattern)) return *parsed;
    // Tried last, so a text that fits a year-first pattern is never left to the general reader's
    // interpretation.
    if (auto parsed = engine::DateTime::parse(invariant)) return *parsed;
    return std::nullopt;
}

// Sources are tried from newest to oldest. A date parsed from an older text is returned without
// being written, so the next call parses it again; only the last fallback writes to the store.
engine::DateTime LoggingTcrHelperBase::FirstLaunchDate() {
    SaveDataHelper& store = SaveDataHelper::Instance();
    const engine::DateTime stored = store.GetDateTime(SaveKeys::FIRST_LAUNCH_DATE_TIME, kNoDate);
    // Ticks equal to the minimum date mean that nothing is stored, so that date cannot serve as a
    // real first launch.
    if (stored.ticks() != kNoDate.ticks()) return stored;
    std::optional<std::string> legacy;
    // The settings store wins when both stores hold the older key; the save store is asked only if
    // the settings lack it.
    if (engine::Settings::hasKey(SaveKeys::FIRST_LAUNCH_TIME)) legacy = engine::Settings::getString(SaveKeys::FIRST_LAUNCH_TIME, "");
    else if (store.HasKey(SaveKeys::FIRST_LAUNCH_TIME)) legacy = store.GetString(SaveKeys::FIRST_LAUNCH_TIME, "");
    if (legacy) {
        if (std::optional<engine::DateTime> parsed = ParseLegacyFirstLaunch(*legacy)) return *parsed;
        LsDebug::LogError(TAG, "The older first-launch text does not read as a date; it is ignored: " + LsDebug::Reason(*legacy));
    }
    // Recording the current time fixes the answer: later calls find this date stored, so the day
    // count grows from here and does not restart at each call.
    return RecordFirstLaunchTime();
}

// A player 23 hours after the first launch has 0 whole days and is on day 1; after 49 hours it is
// 2 whole days, so day 3.
int LoggingTcrHelperBase::DayOfPlaying() { return (engine::DateTime::now() - FirstLaunchDate()).days() + 1; }

// Counts successful rewarded videos only, and saves the new count before the milestone test, so
// every one is counted whether or not an event follows.
void LoggingTcrHelperBase::OnAds(OnAdsEvent& eventData) {
    if (eventData.adsType != AdsType::RewardedVideo || eventData.state != AdsState::Success) return;
    // The count stays at INT32_MAX once there, because adding 1 would overflow a signed int.
    const int count = RvCount() == INT32_MAX ? INT32_MAX : RvCount() + 1;
    engine::Settings::setInt(SaveKeys::RV_COUNT, count);
    SaveDataHelper& store = SaveDataHelper::Instance();
    // The count must equal the configured number exactly: with 10, the tenth video logs
    // "rv_10_complete" and the eleventh logs nothing. The saved flag keeps the event to one per
    // save even if a flight update later raises the number to 20.
    if (count != LoggingEventConfig::FirstNRv() || store.GetBool(HAD_LOG_FIRST_N_RV, false)) return;
    const std::string name = "rv_" + std::to_string(count) + "_complete";
    TenjinHelper::Instance().LogEvent(name);
    FirebaseHelper::Instance().LogEvent(name);
    store.SetBool(HAD_LOG_FIRST_N_RV, true);
}

void LoggingTcrHelperBase::OnAdsNoFill(OnAdsNoFillEvent& eventData) {
    switch (eventData.adsType) {
        case AdsType::Banner: LogBannerNoFill(eventData.source); break;
        case AdsType::Interstitial: LogInterstitialNoFill(eventData.source); break;
        case AdsType::RewardedVideo: LogRvNoFill(eventData.source); break;
    }
}

void LoggingTcrHelperBase::LogAppLaunch() { FirebaseHelper::Instance().LogEvent("app_launch"); }

void LoggingTcrHelperBase::LogTutorialComplete() {
    // Two gates apply on this path: the switch here, and then the event's own row, which
    // TenjinHelper::LogEvent checks. The Firebase call below depends on neither.
    if (Switch("tenjinTutorialComplete")) TenjinHelper::Instance().LogEvent("tutorial_complete");
    FirebaseHelper::Instance().LogEvent("tutorial_complete");
}

void LoggingTcrHelperBase::LogLevelComplete(int completedLevel) {
    const std::string eventName = "level_complete_" + std::to_string(completedLevel);
    if (Switch("tenjinLevelComplete")) TenjinHelper::Instance().LogEvent(eventName);
    FirebaseHelper::Instance().LogEvent(eventName);
}

// Shared by the three no-fill loggers; each has its own switch, so one ad type can be reported
// while the others stay quiet.
void LoggingTcrHelperBase::LogNoFill(const char* switchKey, const char* type, const std::string& trigger) {
    if (!Switch(switchKey)) return;
    HalcyonHelper::Instance().LogEvent("AdsNoFill", HalcyonHelper::Attributes{{"type", type}, {"trigger", trigger}});
}

void LoggingTcrHelperBase::LogBannerNoFill(const std::string& trigger) { LogNoFill("logNoWaterfallFillBanner", "Banner", trigger); }
void LoggingTcrHelperBase::LogInterstitialNoFill(const std::string& trigger) {
    LogNoFill("logNoWaterfallFillInterstitial", "Interstitial", trigger);
}
void LoggingTcrHelperBase::LogRvNoFill(const std::string& trigger) { LogNoFill("logNoWaterfallFillRV", "RewardedVideo", trigger); }

}  // namespace Larkspan
