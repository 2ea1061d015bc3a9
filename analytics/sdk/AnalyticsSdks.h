#pragma once

#include <map>
#include <string>

namespace Larkspan {

// The outside analytics SDK and attribution SDK, as the forwarders call them. The app installs
// the platform's bridges (Installed<...>); with none installed nothing leaves the device.
class IAnalyticsSdk {
public:
    virtual ~IAnalyticsSdk() = default;
    virtual void LogEvent(const std::string& eventName, const std::map<std::string, std::string>& parameters) = 0;
};

class IAttributionSdk {
public:
    virtual ~IAttributionSdk() = default;
    virtual void SendEvent(const std::string& eventName) = 0;
};

}  // namespace Larkspan
