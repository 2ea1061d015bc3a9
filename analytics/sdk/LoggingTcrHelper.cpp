#include "analytics/sdk/LoggingTcrHelper.h"

#include "analytics/sdk/FirebaseHelper.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"

#include <string>

namespace Larkspan {

void LoggingTcrHelper::LogLevelComplete(int completedLevel) {
    std::string eventName = "level_complete_" + std::to_string(completedLevel);
    FirebaseHelper::Instance().LogEvent(eventName);
    const auto& env = GlobalContext::Environment();
    std::string table = env.loggingTcrFlightTable.empty() ? FlightTables::ENABLE_FEATURES : env.loggingTcrFlightTable;
    std::string column = env.loggingTcrFlightColumn.empty() ? FlightColumns::VALUE : env.loggingTcrFlightColumn;
    if (FlightHelper::GetValue<bool>(table, "tenjinLevelComplete", column, false))
        TenjinHelper::Instance().LogEvent(eventName);
}

}  // namespace Larkspan
