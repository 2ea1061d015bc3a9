#pragma once

#include "analytics/sdk/LoggingEventConfig.h"
#include "framework/core/Singleton.h"

namespace Larkspan {

// The milestone forwarder: level completions to the analytics SDK, and to the attribution SDK
// when its remote switch allows.
class LoggingTcrHelper : public Singleton<LoggingTcrHelper> {
public:
    void LogLevelComplete(int completedLevel);
};

}  // namespace Larkspan
