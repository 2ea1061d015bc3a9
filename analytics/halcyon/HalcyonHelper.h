#pragma once

#include "engine/value/Value.h"
#include "framework/core/Singleton.h"

#include <map>
#include <string>
#include <vector>

namespace Larkspan {

// The forwarder to the analytics client: custom dimensions attached to every log, and the logs
// themselves, held in order until the client takes them for its batched upload.
class HalcyonHelper : public Singleton<HalcyonHelper> {
public:
    struct Log {
        std::string eventName;
        std::map<std::string, std::string> attributes;
        std::map<std::string, engine::Value> dimensions;
    };

    // Kept under the lower-cased name ("Game_Count" becomes "game_count").
    void SetCustomDimension(const std::string& dimension, engine::Value value);
    const std::map<std::string, engine::Value>& CustomDimensions() const { return customDimensions; }

    void LogEvent(const std::string& eventName, const std::map<std::string, std::string>& attributes);
    const std::vector<Log>& PendingLogs() const { return pendingLogs; }
    // Hands the waiting logs over and forgets them.
    std::vector<Log> TakePendingLogs();

private:
    std::map<std::string, engine::Value> customDimensions;
    std::vector<Log> pendingLogs;
};

}  // namespace Larkspan
