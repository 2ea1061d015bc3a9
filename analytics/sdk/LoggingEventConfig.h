#pragma once

#include "framework/core/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan {

class FlightTableData;

// The milestone numbers of the flight table "LoggingEventConfig". The table reference follows
// every applied flight update; the cells are read at every use.
class LoggingEventConfig : public Singleton<LoggingEventConfig> {
public:
    static constexpr const char* TABLE = "LoggingEventConfig";
    static constexpr int DEFAULT_VALUE = 10;

    // Reads the table, then re-reads it at every OnFlightUpdateEvent.
    void Initialize() override;
    void Parse();

    // None when the flight data has no such table.
    static std::shared_ptr<FlightTableData> FlightConfigTable();
    // Completed rewarded videos before "rv_<N>_complete".
    static int FirstNRv();
    // The level whose completion the game reports as "level_<N>_complete".
    static int GameCompleteLevel();

    // "1, 2,,3" gives [1, 2, 3]: empty pieces are dropped, the others trimmed; a piece that is
    // no decimal 32-bit number raises std::invalid_argument (std::out_of_range when too large).
    static std::vector<int32_t> ConvertStringToList(const std::string& input);

private:
    static int ValueOf(const char* key);

    std::shared_ptr<FlightTableData> flightConfigTable;
};

// One analytics-SDK event with its text attributes.
class FirebaseEventMap {
public:
    std::string Name;
    std::map<std::string, std::string> Attributes;
};

}  // namespace Larkspan
