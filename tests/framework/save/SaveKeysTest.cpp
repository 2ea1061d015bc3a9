/*
 * Compares the save key constants with a second, literal copy of their texts, so that editing a
 * constant fails here before it can orphan a stored value. The same pass collects the texts in a
 * set to catch two constants sharing one. The table is kept by hand: a new key is covered only
 * once it has a row here.
 */
#include "framework/save/SaveKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Larkspan {
namespace {

// The stored key texts are a file format: earlier installs hold values under exactly these.
TEST(SaveKeys, KeyTextsMatchTheStoredFormCharacterForCharacter) {
    struct Case {
        const char* constant;
        const char* text;
    };
    // The texts cannot be derived from the constant names: LAST_FLIGHT_APP_VERSION is stored as
    // Larkspan_Flight_LAST_VERSION, and the four IDFA keys carry no Larkspan prefix. Copy a text
    // literally when adding a row.
    const Case cases[] = {
        {SaveKeys::LAST_UPDATE_HASH, "Larkspan_Flight_LAST_UPDATE_HASH"},
        {SaveKeys::LAST_FLIGHT_APP_VERSION, "Larkspan_Flight_LAST_VERSION"},
        {SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, "Larkspan_CURRENT_FLIGHT_NUMBER"},
        {SaveKeys::DEBUG_FLIGHT_NUMBER, "Larkspan_DEBUG_FLIGHT_NUMBER"},
        {SaveKeys::CROSS_PROMO_LAST_UPDATE_HASH, "Larkspan_CrossPromo_Flight_LAST_UPDATE_HASH"},
        {SaveKeys::IS_OPT_OUT, "Larkspan_Privacy_IS_OPT_OUT"},
        {SaveKeys::GEO_CACHED_COUNTRY_CODE, "Larkspan_Geo_CACHED_COUNTRY_CODE"},
        {SaveKeys::ENABLE_HALCYON_LOGGING, "Larkspan_Localytics_ENABLE_HALCYON_LOGGING"},
        {SaveKeys::RV_COUNT, "Larkspan_Logging_RV_COUNT"},
        {SaveKeys::IS_FIRST_LAUNCH, "Larkspan_Logging_IS_FIRST_LAUNCH"},
        {SaveKeys::FIRST_LAUNCH_TIME, "Larkspan_Logging_FIRST_LAUNCH_TIME"},
        {SaveKeys::FIRST_LAUNCH_DATE_TIME, "Larkspan_Logging_FIRST_LAUNCH_DATE_TIME"},
        {SaveKeys::LS_ERROR_LOGGER_VERSION, "Larkspan_LsErrorLogger_Version"},
        {SaveKeys::LS_LOGS_LOG_ID, "Larkspan_LsLogsHelper_logId"},
        {SaveKeys::LS_LOGS_OLDEST_ID, "Larkspan_LsLogsHelper_oldestLogId"},
        {SaveKeys::LAST_RATE_ME_VERSION, "Larkspan_RateMe_LAST_VERSION"},
        {SaveKeys::RATE_ME_COUNTER, "Larkspan_RateMe_COUNTER"},
        {SaveKeys::RATE_ME_IS_UPDATE_USER, "Larkspan_RateMe_IS_UPDATE_USER"},
        {SaveKeys::RATE_ME_HAS_RATED, "Larkspan_RateMe_HAS_RATED"},
        {SaveKeys::APP_UPDATE_COUNTER, "Larkspan_AppUpdate_COUNTER"},
        {SaveKeys::ADS_GAME_WIN_COUNTER, "Larkspan_Ads_GAME_WIN_COUNTER"},
        {SaveKeys::LEADERBOARD_ALLTIME_HIGH_SCORE, "Larkspan_Leaderboard_ALL_TIME"},
        {SaveKeys::LEADERBOARD_DAILY_HIGH_SCORE, "Larkspan_Leaderboard_DAILY"},
        {SaveKeys::LEADERBOARD_DAILY_REFRESH_TIME, "Larkspan_Leaderboard_DAILY_REFRESH_TIME"},
        {SaveKeys::LEADERBOARD_WEEKLY_HIGH_SCORE, "Larkspan_Leaderboard_WEEKLY"},
        {SaveKeys::LEADERBOARD_WEEKLY_REFRESH_TIME, "Larkspan_Leaderboard_WEEKLY_REFRESH_TIME"},
        {SaveKeys::SAVE_DATA_LAST_UPDATE_TIME, "Larkspan_SaveData_LAST_UPDATE_TIME"},
        {SaveKeys::PROGRESSION_PROGRESS_VALUE, "Larkspan_Progression_PROGRESS"},
        {SaveKeys::SCREEN_RECORDING_ENABLE_RECORDING, "Larkspan_ScreenRecording_ENABLE_RECORDING"},
        {SaveKeys::IDFA_APP_VERSION, "IDFA_APP_VERSION"},
        {SaveKeys::IDFA_IS_UPDATE_BEFORE, "IDFA_IS_UPDATE_BEFORE"},
        {SaveKeys::IDFA_SHOWCOUNT, "IDFA_SHOWCOUNT"},
        {SaveKeys::IDFA_LAST_TIME_CHECK_TIME, "IDFA_LAST_TIME_CHECK_TIME"},
    };
    // Holds std::string rather than pointers, so equal texts at different addresses still count as
    // duplicates.
    std::set<std::string> seen;
    for (const auto& c : cases) {
        // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(c.constant, c.text);
        // The insert reports false when the text is already present, meaning two settings would
        // overwrite each other's value. Both checks are non-fatal, so one run lists every bad row.
        EXPECT_TRUE(seen.insert(c.constant).second) << c.text << " is used twice";
    }
    // This key also serves as a prefix: a version appended directly, with no separator, gives one
    // key per version.
    EXPECT_EQ(std::string(SaveKeys::DEBUG_FLIGHT_NUMBER) + "2.4.31", "Larkspan_DEBUG_FLIGHT_NUMBER2.4.31");
}

}  // namespace
}  // namespace Larkspan
