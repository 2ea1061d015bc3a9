#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Stand-ins for the maker's native plug-in classes, which a device may or may not ship. Unlike
// the system classes (AndroidSystem) they are missing until a test installs them, so a test
// shows a device without a plug-in by doing nothing. What they answer is scripted here; every
// call is in the bridge's records (JavaRuntime::calls); a test reset makes them missing again
// and restores these answers. Messages a plug-in sends back go through NativeMessages.
//   com.larkspan.trellis.utils.Utilities   static isPackageInstalled, getAppElapsedTime,
//       getAndroidBrowser, getRefreshRate, getAndroidId, getAdvertisingId, getLanguageCode,
//       getDisplayCountry, getRegion, getDeviceSpace, getFreeSpaceMB, getMemoryUsed, doRestart
//   com.larkspan.applicationexitinfo.ApplicationExitInfoPlugin   static getApplicationExitInfo
struct NativePlugins {
    static constexpr const char* kUtilities = "com.larkspan.trellis.utils.Utilities";
    static constexpr const char* kExitInfo = "com.larkspan.applicationexitinfo.ApplicationExitInfoPlugin";

    // The framework's device utilities. The ids, language and region are the system's
    // (AndroidSystem), so both bridges describe one device.
    struct Utilities {
        std::set<std::string> installedPackages;
        int64_t appElapsedMilliseconds = 0;
        std::string browser = "com.android.chrome";
        float refreshRate = 60.0f;
        std::string displayCountry = "United States";
        // "total,free" in megabytes, as the plug-in writes it.
        std::string deviceSpace = "59000,21000";
        int64_t freeSpaceMB = 21000;
        int64_t externalFreeSpaceMB = 8000;
        int64_t memoryUsedMB = 900;
    } utilities;

    // The exit-info plug-in: the JSON text it answers, whatever the number of records asked for.
    struct ExitInfo {
        std::string reply = R"({"success":true,"error":"","exitInfoList":[]})";
    } exitInfo;

    static NativePlugins& current();

    // Puts a plug-in class in place, as on a device that ships it; JavaRuntime::remove takes it
    // away again. False for a class this catalogue does not hold.
    static bool install(std::string_view className);
    static std::vector<std::string> catalogue();
};

}  // namespace engine
