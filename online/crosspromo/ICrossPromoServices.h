#pragma once

#include <string>

namespace Larkspan {

// What the cross promotion needs of the device bridges and the game above this module.
class ICrossPromoServices {
public:
    enum class DeviceType : int { Unknown = 0, Editor = 1, iPhone = 2, iPod = 3, iPad = 4, Android = 5 };

    virtual ~ICrossPromoServices() = default;
    virtual DeviceType GetDeviceType() const = 0;
    // The app of this package id is installed; false without the native plug-in.
    virtual bool IsAppInstalled(const std::string& scheme) const = 0;
    virtual bool IsOsVersionGreaterThanOrEqual(const std::string& version) const = 0;
    virtual void PlayAcceptBtnSound() = 0;
    // The analytics event "Cross_Promo".
    virtual void LogCrossPromo(const std::string& state, const std::string& source) = 0;
};

}  // namespace Larkspan
