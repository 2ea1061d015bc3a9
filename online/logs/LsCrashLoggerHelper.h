#pragma once

#include "framework/core/Singleton.h"
#include "framework/http/HttpRequest.h"

#include <string>
#include <vector>

namespace Larkspan {

// Forwards the native crash logger's stored reports to the maker's server, at most once per
// description per process.
class LsCrashLoggerHelper : public Singleton<LsCrashLoggerHelper> {
public:
    static constexpr const char* DUPLICATE_RESULT = "LsCrashLoggerHelper: duplicate crash log";

    struct Crash {
        std::string description;
    };

    // Installed by the crash-logger bridge; receives every crash request's outcome.
    HttpRequest::HttpResponseCallback onLogFinishedCallback;
    std::vector<Crash> cachedCrashes;

    // Adds the receiver to the global context's native message target and points it here.
    void Initialize() override;
    void OnLog(const std::string& description);
};

}  // namespace Larkspan
