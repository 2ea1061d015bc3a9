#pragma once

#include "framework/core/Singleton.h"

#include <string>

namespace Larkspan {

// The device facts of the utilities plug-in and the platform.
class DeviceInfoUtility : public Singleton<DeviceInfoUtility> {
public:
    enum class DeviceType : int { Unknown = 0, Editor = 1, iPhone = 2, iPod = 3, iPad = 4, Android = 5 };

    // Android, or the iOS model's kind; Editor elsewhere (asked again on every call).
    DeviceType GetDeviceType();
    // The Android API level as decimal text, read once.
    const std::string& SystemVersion();
    // False only when the system's number is below the given one; a given text that is no number
    // raises std::invalid_argument.
    bool IsOsVersionGreaterThanOrEqual(const std::string& minimumVersion);

private:
    std::string systemVersion;
    DeviceType deviceType = DeviceType::Editor;
};

}  // namespace Larkspan
