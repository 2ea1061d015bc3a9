#include "analytics/halcyon/HalcyonHelper.h"

#include "engine/text/Unicode.h"

#include <utility>

namespace Larkspan {

void HalcyonHelper::SetCustomDimension(const std::string& dimension, engine::Value value) {
    customDimensions[engine::toLowerInvariant(dimension)] = std::move(value);
}

void HalcyonHelper::LogEvent(const std::string& eventName, const std::map<std::string, std::string>& attributes) {
    pendingLogs.push_back(Log{eventName, attributes, customDimensions});
}

std::vector<HalcyonHelper::Log> HalcyonHelper::TakePendingLogs() {
    std::vector<Log> taken = std::move(pendingLogs);
    pendingLogs.clear();
    return taken;
}

}  // namespace Larkspan
