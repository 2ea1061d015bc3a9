#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analytics/vireo/DimensionMap.h"
#include "analytics/vireo/VireoMap.h"
#include "engine/time/DateTime.h"
#include "mantle/Types/TimeInterval.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Vireo {

struct EventBuilder;
struct Session;

// How the app's push notifications are delivered, as every log reports it.
enum class PushDeliveryStyle : int32_t { Disabled = 0, Quietly = 1, Prominently = 2 };
struct PushDeliveryStyles {
    static const char* ToValue(PushDeliveryStyle style);
};

// What every log is made of: the base values every log carries, the values computed anew for
// every log, the log's type and time, and the keys of events, session starts and session closes.
class Schema {
public:
    static constexpr int32_t BASE_SZ = 57;
    static constexpr const char* LOGTYPE_SESSION_START = "s";
    static constexpr const char* LOGTYPE_SESSION_CLOSE = "c";
    static constexpr const char* LOGTYPE_EVENT = "e";
    static constexpr const char* SERVER_DATE_FORMAT_STRING = "yyyy-MM-dd HH:mm:ss";

    // The member names are the JSON keys.
    enum class Base : int32_t {
        advertising_id = 1, android_id = 2, app_ver = 3, at = 4, at_millis = 5, birth_date = 6, brand = 7,
        browser = 8, bundle_id = 9, carrier = 10, city_name = 11, country = 12, data_conn = 13, device_new = 14,
        device_timezone = 15, device_uuid = 16, google_advertising_id = 17, has_push = 18, install_uuid = 19,
        language = 20, library_ver = 21, limit_advertising = 22, model = 23, os_ver = 24, platform = 25,
        push_status = 26, region = 27, session_uuid = 28, type = 29, user_type = 30, uuid = 31,
    };
    enum class Event : int32_t { name = 32, nth = 33 };
    enum class SessionStart : int32_t {
        first_session_today = 34, last_session_ended = 35, last_session_started = 36, sec_since_last_session = 37,
        session_started = 38,
    };
    enum class SessionClose : int32_t { closed_at = 39, last_session_ended = 35, last_session_started = 36, total_session_sec = 42 };
    enum class Extras : int32_t { custom = 43, custom_dimensions = 44 };
    static std::string_view NameOf(Base key);

    Schema() = delete;

    static void InitBaseLog(bool overwrite);
    static MapPtr MakeBaseLog(const std::string& type, const engine::DateTime& timestamp);
    static MapPtr MakeEvent(EventBuilder& builder, int32_t nth);
    static MapPtr MakeSessionStart(const Session& curr, const Session& prev);
    static MapPtr MakeSessionClose(const Session& curr, const Session& prev);

    static bool Evaluate(const JsonValue& maybe, JsonValue& value);
    static bool Evaluate(const Getter& getter, JsonValue& value);
    static bool GoodValue(const JsonValue& value);
    static void ApplyCustomDimensions(VireoMap& log);
    static std::string GetDataConnString();

    static void OverrideBase(const std::string& key, const JsonValue& value);
    static void OverrideBase(const std::string& key, Getter getter);

    static void SetupDeviceSpyListener();
    static void StrikeDeviceSpyListener();
    static void OnLittleBirdieCheeped(const std::string& key, const Mantle::Object& value);
    static void RequestGeoIP(Mantle::TimeInterval requestInterval);
    // Whether a country lookup is being awaited (its routine key, empty after one that was done
    // at once); none when no lookup was asked for.
    static const std::optional<std::string>& GeoIPKey();

    static DimensionMap& Dimensions();
    static bool HasBeaverIssues();
    // The static base values (read-only use).
    static const VireoMap::Map& BaseLog();
    static bool HasDynamicBase(const std::string& key);

    // Rounds half away from zero; a value beyond the range (or not a number) gives the smallest
    // 64-bit integer.
    static int64_t RoundToLong(double value);
};

}  // namespace Larkspan::Vireo
