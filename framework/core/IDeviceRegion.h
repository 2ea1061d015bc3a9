#pragma once

#include <string>

namespace Larkspan {

// The device's region code as the utilities plug-in tells it ("US"), for the services that
// report a country. plugins/ implements it and the app installs it (Installed<...>); without it
// no region is known and the callers treat it as empty.
class IDeviceRegion {
public:
    virtual ~IDeviceRegion() = default;
    virtual std::string GetRegion() = 0;
};

}  // namespace Larkspan
