/*
 * Fixes the texts under which small values are stored by name, so that writer and reader reach the
 * same entry through one constant. The class holds no state and has no methods; each constant is a
 * compile-time pointer to a literal and needs no object. The texts must stay distinct, since two
 * constants with one text would share a single entry.
 */
#pragma once

namespace Larkspan {

// The framework's keys of small device-local facts. Changing a text loses every value stored
// under it by earlier installs. The debug flight number is stored under DEBUG_FLIGHT_NUMBER
// followed at once by the app version.
class SaveKeys {
public:
    static constexpr const char* LAST_UPDATE_HASH = "Larkspan_Flight_LAST_UPDATE_HASH";
    // The text ends in LAST_VERSION, unlike the constant's name. Renaming the constant leaves the
    // stored entry reachable; bringing the text into line with the name does not.
    static constexpr const char* LAST_FLIGHT_APP_VERSION = "Larkspan_Flight_LAST_VERSION";
    static constexpr const char* CURRENT_FLIGHT_NUMBER_FOR_LOGGING = "Larkspan_CURRENT_FLIGHT_NUMBER";
    // For app version 1.2.0 the full key is Larkspan_DEBUG_FLIGHT_NUMBER1.2.0, with no separator,
    // so a new key must not begin with this text.
    static constexpr const char* DEBUG_FLIGHT_NUMBER = "Larkspan_DEBUG_FLIGHT_NUMBER";
    // Differs from the text of LAST_UPDATE_HASH only by CrossPromo_, which keeps the two values
    // apart.
    static constexpr const char* CROSS_PROMO_LAST_UPDATE_HASH = "Larkspan_CrossPromo_Flight_LAST_UPDATE_HASH";
    static constexpr const char* IS_OPT_OUT = "Larkspan_Privacy_IS_OPT_OUT";
    static constexpr const char* GEO_CACHED_COUNTRY_CODE = "Larkspan_Geo_CACHED_COUNTRY_CODE";
    static constexpr const char* ENABLE_HALCYON_LOGGING = "Larkspan_Localytics_ENABLE_HALCYON_LOGGING";
    static constexpr const char* RV_COUNT = "Larkspan_Logging_RV_COUNT";
    static constexpr const char* IS_FIRST_LAUNCH = "Larkspan_Logging_IS_FIRST_LAUNCH";
    static constexpr const char* FIRST_LAUNCH_TIME = "Larkspan_Logging_FIRST_LAUNCH_TIME";
    // A separate entry from FIRST_LAUNCH_TIME: writing one leaves the other as it was.
    static constexpr const char* FIRST_LAUNCH_DATE_TIME = "Larkspan_Logging_FIRST_LAUNCH_DATE_TIME";
    static constexpr const char* LS_ERROR_LOGGER_VERSION = "Larkspan_LsErrorLogger_Version";
    static constexpr const char* LS_LOGS_LOG_ID = "Larkspan_LsLogsHelper_logId";
    static constexpr const char* LS_LOGS_OLDEST_ID = "Larkspan_LsLogsHelper_oldestLogId";
    static constexpr const char* LAST_RATE_ME_VERSION = "Larkspan_RateMe_LAST_VERSION";
    static constexpr const char* RATE_ME_COUNTER = "Larkspan_RateMe_COUNTER";
    static constexpr const char* RATE_ME_IS_UPDATE_USER = "Larkspan_RateMe_IS_UPDATE_USER";
    static constexpr const char* RATE_ME_HAS_RATED = "Larkspan_RateMe_HAS_RATED";
    static constexpr const char* APP_UPDATE_COUNTER = "Larkspan_AppUpdate_COUNTER";
    static constexpr const char* ADS_GAME_WIN_COUNTER = "Larkspan_Ads_GAME_WIN_COUNTER";
    static constexpr const char* LEADERBOARD_ALLTIME_HIGH_SCORE = "Larkspan_Leaderboard_ALL_TIME";
    static constexpr const char* LEADERBOARD_DAILY_HIGH_SCORE = "Larkspan_Leaderboard_DAILY";
    static constexpr const char* LEADERBOARD_DAILY_REFRESH_TIME = "Larkspan_Leaderboard_DAILY_REFRESH_TIME";
    static constexpr const char* LEADERBOARD_WEEKLY_HIGH_SCORE = "Larkspan_Leaderboard_WEEKLY";
    static constexpr const char* LEADERBOARD_WEEKLY_REFRESH_TIME = "Larkspan_Leaderboard_WEEKLY_REFRESH_TIME";
    static constexpr const char* SAVE_DATA_LAST_UPDATE_TIME = "Larkspan_SaveData_LAST_UPDATE_TIME";
    static constexpr const char* PROGRESSION_PROGRESS_VALUE = "Larkspan_Progression_PROGRESS";
    static constexpr const char* SCREEN_RECORDING_ENABLE_RECORDING = "Larkspan_ScreenRecording_ENABLE_RECORDING";
    // From here on the texts lack the Larkspan_ prefix, so only IDFA_ sets them apart from other
    // keys in the same store.
    static constexpr const char* IDFA_APP_VERSION = "IDFA_APP_VERSION";
    static constexpr const char* IDFA_IS_UPDATE_BEFORE = "IDFA_IS_UPDATE_BEFORE";
    static constexpr const char* IDFA_SHOWCOUNT = "IDFA_SHOWCOUNT";
    static constexpr const char* IDFA_LAST_TIME_CHECK_TIME = "IDFA_LAST_TIME_CHECK_TIME";
};

}  // namespace Larkspan
