/*
 * Keeps a shared reference to one flight table and answers integer milestone lookups from it.
 * Initialize fetches the table once and subscribes Parse, so a flight update replaces the
 * reference, while ValueOf reads the cell afresh on each call. The list parser stands apart: it
 * touches no instance state and reports bad text by throwing.
 */
#include "analytics/sdk/LoggingEventConfig.h"

#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTableData.h"
#include "framework/flight/FlightTables.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace Larkspan {

void LoggingEventConfig::Initialize() {
    Singleton<LoggingEventConfig>::Initialize();
    Parse();
    EventCenter::RegisterEvent<OnFlightUpdateEvent>(this, &LoggingEventConfig::Parse);
}

void LoggingEventConfig::Parse() { flightConfigTable = GlobalContext::Flight().GetFlightTableData(TABLE); }

std::shared_ptr<FlightTableData> LoggingEventConfig::FlightConfigTable() { return Instance().flightConfigTable; }

// With no table held, both milestone getters answer DEFAULT_VALUE, which is 10.
int LoggingEventConfig::ValueOf(const char* key) {
    const std::shared_ptr<FlightTableData>& table = Instance().flightConfigTable;
    return table ? table->GetValue<int>(key, FlightColumns::VALUE, DEFAULT_VALUE, true) : DEFAULT_VALUE;
}

int LoggingEventConfig::FirstNRv() { return ValueOf("TenjinFirstNRv"); }
int LoggingEventConfig::GameCompleteLevel() { return ValueOf("GameComplete"); }

std::vector<int32_t> LoggingEventConfig::ConvertStringToList(const std::string& input) {
    std::vector<int32_t> numbers;
    std::string_view rest(input);
    while (true) {
        const size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        if (!piece.empty()) {
            const size_t first = piece.find_first_not_of(" \t\r\n");
            const size_t last = piece.find_last_not_of(" \t\r\n");
            // A piece made of blanks alone becomes empty here and is rejected below, unlike a
            // piece with no characters at all: "1,,2" gives [1, 2], while "1, ,2" throws.
            piece = first == std::string_view::npos ? std::string_view() : piece.substr(first, last - first + 1);
            int32_t value = 0;
            const char* end = piece.data() + piece.size();
            const std::from_chars_result parsed = std::from_chars(piece.data(), end, value);
            // Covers both ends of the range: "3000000000" and "-3000000000" stop here and never
            // reach the list.
            if (parsed.ec == std::errc::result_out_of_range)
                throw std::out_of_range("ConvertStringToList: too large: " + std::string(piece));
            // The whole piece must be consumed: for "12x" from_chars reads 12 but stops at the x,
            // so parsed.ptr differs from end. A leading plus sign fails too, since from_chars
            // accepts only a minus.
            if (piece.empty() || parsed.ec != std::errc() || parsed.ptr != end)
                throw std::invalid_argument("ConvertStringToList: not a number: \"" + std::string(piece) + "\"");
            numbers.push_back(value);
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return numbers;
}

}  // namespace Larkspan
