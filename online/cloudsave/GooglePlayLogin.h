#pragma once

#include "framework/core/Singleton.h"

#include <functional>

namespace Larkspan {

// Signs the player in to the games service at start-up, when cloud save is switched on remotely
// and the device is online; the callback runs once sign-in has finished, whatever its result.
class GooglePlayLogin : public Singleton<GooglePlayLogin> {
public:
    void Init(std::function<void()> callback);
    bool IsLogin() const { return isLogin; }

private:
    bool isLogin = false;
    std::function<void()> initCallback;
};

}  // namespace Larkspan
