#pragma once

#include "framework/core/Singleton.h"

#include <functional>
#include <map>
#include <string>

namespace Larkspan {

// The forwarder to the analytics SDK; silent on a low-end device.
class FirebaseHelper : public Singleton<FirebaseHelper> {
public:
    // The start-up step of the SDK: the callback runs exactly once, whatever happens, since the
    // rest of the start-up sequence waits for it.
    void Init(std::function<void()> callback);
    void LogEvent(const std::string& eventName);
    void LogEventWithParameters(const std::string& eventName, const std::map<std::string, std::string>& parameters);
};

// The forwarder to the attribution SDK: an event passes only when the remote table "TenjinEvents"
// switches it on, and nothing is sent from a debug build.
class TenjinHelper : public Singleton<TenjinHelper> {
public:
    static constexpr const char* EVENTS_TABLE = "TenjinEvents";
    void LogEvent(const std::string& eventName);
};

}  // namespace Larkspan
