#pragma once

#include <string>

namespace Larkspan::Larkads {

enum class MobileDeviceType { MobilePhone = 0, Tablet = 1 };

// Operating-system and device facts for the in-house ad framework. The native calls' errors
// reach the caller; a failed call caches nothing, so the next one tries again.
class SystemInfoUtility {
public:
    static constexpr const char* REGION_CLASS = "com.larkspan.engineplugins.utils.Region";

    // The Android API level as text; "" off Android.
    static std::string SystemVersion();
    // The API level is at least the given level. Off Android (no level to compare) false; a
    // text that is not a number is false too.
    static bool IsSystemVersionCompatible(const std::string& minimumVersionString);
    // The upper level plays no part.
    static bool IsSystemVersionCompatible(const std::string& requiredVersionString,
                                          const std::string& minimumUnsupportedVersionString);
    static bool IsOsVersionGreaterThanOrEqual(const std::string& minimumVersion);
    // The last word of the platform's description of its operating system.
    static std::string GetEditorSystemVersion();
    // Fetched once; "US" when the device answers "".
    static std::string Region();
    // Asked afresh at every call.
    static std::string Country();
    static float DeviceDiagonalSizeInInches();
    static MobileDeviceType GetDeviceType();

    static std::string SYSTEM_VERSION;
    static std::string REGION;
    static std::string defaultCountry;
};

}  // namespace Larkspan::Larkads
