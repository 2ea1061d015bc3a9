#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <string>

namespace Larkspan {

// Sits on the native message target; the native crash logger delivers each stored report to it.
class LsCrashLoggerReceiver : public engine::Component {
public:
    std::function<void(const std::string&)> onLogCallback;

    // Native message: passes the description on when a callback is set.
    void OnSendCrashLog(const std::string& description) {
        if (onLogCallback) onLogCallback(description);
    }
};

}  // namespace Larkspan
