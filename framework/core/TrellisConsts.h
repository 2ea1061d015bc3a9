#pragma once

#include <string>
#include <string_view>

namespace Larkspan {

// The maker's server endpoints. Each answers the stored, enciphered text of its address as the
// configuration resource holds it under "trellisConsts"; the form-post client deciphers it just
// before posting. The addresses are deployment values, so they live in the resource, not here.
class TrellisConsts {
public:
    static std::string API_FLIGHT_GET_DATA() { return Stored("API_FLIGHT_GET_DATA"); }
    static std::string API_FLIGHT2_GET_DATA() { return Stored("API_FLIGHT2_GET_DATA"); }
    static std::string API_GET_COUNTRY_WITH_IP() { return Stored("API_GET_COUNTRY_WITH_IP"); }
    static std::string API_CREATE_WITH_UDID() { return Stored("API_CREATE_WITH_UDID"); }
    static std::string API_DELETE_WITH_UDID() { return Stored("API_DELETE_WITH_UDID"); }
    static std::string API_LOGIN_WITH_UDID() { return Stored("API_LOGIN_WITH_UDID"); }
    static std::string API_SUBMIT_CRASH_LOG() { return Stored("API_SUBMIT_CRASH_LOG"); }
    static std::string API_SUBMIT_ERROR_LOG() { return Stored("API_SUBMIT_ERROR_LOG"); }
    static std::string API_LOG_TO_SQL() { return Stored("API_LOG_TO_SQL"); }
    static std::string API_GET_USER_SHARE_DATA() { return Stored("API_GET_USER_SHARE_DATA"); }
    static std::string API_UPDATE_USER_SHARE_DATA_LARGE() { return Stored("API_UPDATE_USER_SHARE_DATA_LARGE"); }
    static std::string API_ADD_SCORE() { return Stored("API_ADD_SCORE"); }
    static std::string API_GET_ALL_TIME_SCORES_BY_STAGE_NUM() { return Stored("API_GET_ALL_TIME_SCORES_BY_STAGE_NUM"); }
    static std::string API_GET_DAILY_SCORES_BY_STAGE_NUM() { return Stored("API_GET_DAILY_SCORES_BY_STAGE_NUM"); }
    static std::string API_GET_WEEKLY_SCORES_BY_STAGE_NUM() { return Stored("API_GET_WEEKLY_SCORES_BY_STAGE_NUM"); }
    static std::string API_REDEEM_CREDITS() { return Stored("API_REDEEM_CREDITS"); }
    static std::string API_GET_SERVER_SIDE_TIMESTAMP() { return Stored("API_GET_SERVER_SIDE_TIMESTAMP"); }
    static std::string API_GET_APP_UPDATES() { return Stored("API_GET_APP_UPDATES"); }

    // The stored text under a constant's name; "" when the resource has none.
    static std::string Stored(std::string_view name);
};

}  // namespace Larkspan
