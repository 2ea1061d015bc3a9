#pragma once

#include "framework/flight/FlightDataMap.h"

#include <stdexcept>
#include <string>

namespace Larkspan {

// Raised when a flight reply does not have the expected shape; no partial set of tables is
// ever delivered.
struct FlightParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Turns a flight reply ({"result": {"flight", "summaryData", "lastUpdateHash"}}) into tables.
// The same text comes fresh from the server, from the cache file and from the built-in copy.
class FlightServerResponseParser {
public:
    static constexpr const char* PRIMARY_KEY_PREFIX = "pk_";

    // Throws FlightParseError (or std::invalid_argument for a malformed row pair). flightNumber is
    // written as soon as it is read, before the rows.
    static FlightDataMap ParseFlight(const std::string& response, int& flightNumber, std::string& lastUpdateHash);
    static FlightDataMap ParseFlight(const std::string& response);
    // Rows keyed "0", "1", ... by their position in the whole reply; the flight number is not read.
    static FlightDataMap ParseFlightNoPrimaryKey(const std::string& response, std::string& lastUpdateHash);
    // The first column name of the row text that begins with "pk_", or "".
    static std::string FindPrimaryKey(const std::string& rowData);
};

}  // namespace Larkspan
