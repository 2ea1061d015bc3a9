#pragma once

#include <string>

namespace Larkspan {

// The device and app identity as the platform reports it.
class ApplicationInfo {
public:
    // The device's unique identifier, sent as `udid` in requests.
    static std::string Udid();
    // The app's package identifier.
    static std::string BundleId();
    // The app's version text.
    static std::string Version();
};

}  // namespace Larkspan
