#pragma once

#include "framework/core/Singleton.h"

namespace Larkspan {

// The milestone numbers of the flight table "LoggingEventConfig", read at every use.
class LoggingEventConfig : public Singleton<LoggingEventConfig> {
public:
    static constexpr const char* TABLE = "LoggingEventConfig";
    // Completed rewarded videos before "rv_<N>_complete".
    int FirstNRv() const;
    // The level whose completion the game reports as "level_<N>_complete".
    int GameCompleteLevel() const;
};

// The milestone forwarder: level completions to the analytics SDK, and to the attribution SDK
// when its remote switch allows.
class LoggingTcrHelper : public Singleton<LoggingTcrHelper> {
public:
    void LogLevelComplete(int completedLevel);
};

}  // namespace Larkspan
