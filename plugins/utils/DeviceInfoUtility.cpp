#include "plugins/utils/DeviceInfoUtility.h"

#include "engine/android/JavaObject.h"
#include "engine/loop/Application.h"

#include <algorithm>
#include <cctype>

namespace Larkspan {

DeviceInfoUtility::DeviceType DeviceInfoUtility::GetDeviceType() {
    if (deviceType != DeviceType::Editor) return deviceType;
    const engine::AppIdentity& identity = engine::Application::identity();
    if (identity.platform == engine::Platform::Android) return deviceType = DeviceType::Android;
    if (identity.platform != engine::Platform::IOS) return DeviceType::Editor;
    std::string model = identity.deviceModel;
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return std::tolower(c); });
    if (model.find("ipad") != std::string::npos) return deviceType = DeviceType::iPad;
    if (model.find("iphone") != std::string::npos) return deviceType = DeviceType::iPhone;
    if (model.find("ipod") != std::string::npos) return deviceType = DeviceType::iPod;
    return deviceType = DeviceType::Unknown;
}

const std::string& DeviceInfoUtility::SystemVersion() {
    if (systemVersion.empty()) {
        engine::JavaClass version("android.os.Build$VERSION");
        int level = 0;
        try {
            level = version.getStatic<int>("SDK_INT");
        } catch (...) {
            version.dispose();
            throw;
        }
        version.dispose();
        systemVersion = std::to_string(level);
    }
    return systemVersion;
}

bool DeviceInfoUtility::IsOsVersionGreaterThanOrEqual(const std::string& minimumVersion) {
    return !(std::stof(SystemVersion()) < std::stof(minimumVersion));
}

}  // namespace Larkspan
