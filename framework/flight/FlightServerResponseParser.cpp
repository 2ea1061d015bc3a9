/*
 * Turns the text of a flight reply into tables in one pass over its summaryData list. ResultParser
 * unwraps the payload, the flight number is read from it where asked for, and readRows then hands
 * each element's row text to the table named by its dataType. A table is created at its first row
 * that shows a primary key, and FlightTableData does the splitting into cells. The map under
 * construction stays local until the end, so an exception leaves the caller with no tables.
 */
#include "framework/flight/FlightServerResponseParser.h"

#include "framework/core/LsDebug.h"
#include "framework/http/ResultParser.h"

#include "engine/text/Number.h"

namespace Larkspan {

namespace {

// The text form of a scalar member; lists and maps have none that a table could use.
std::string textForm(const engine::Value& value, const char* what) {
    // Scalars of differing kinds end up as the same text, so a reply may carry 12 or "12" for the
    // same field. A bool becomes "True" or "False" with a capital.
    switch (value.kind()) {
        case engine::ValueKind::Text: return value.asText();
        case engine::ValueKind::Int: return std::to_string(value.asInt());
        case engine::ValueKind::Double: return engine::formatGeneral(value.asDouble());
        case engine::ValueKind::Bool: return value.asBool() ? "True" : "False";
        default: throw FlightParseError(std::string(what) + " is " + engine::kindName(value.kind()) + ", not a text");
    }
}

int readFlightNumber(const engine::ValueMap& payload) {
    const engine::Value* flight = payload.find("flight");
    if (!flight || flight->isNone()) throw FlightParseError("The given key 'flight' was not present in the dictionary.");
    std::string text = textForm(*flight, "flight");
    engine::Parsed<std::int32_t> number = engine::parseInt32(text);
    if (!number) throw FlightParseError("flight '" + text + "' is not an integer");
    return number.value;
}

// prepareRow receives the element's position in the whole reply and its row text, and returns the
// text that is stored. lastUpdateHash is assigned only after the last row, so it keeps its old
// value when a row throws.
template <class OnRow>
FlightDataMap readRows(const engine::ValueMap& payload, std::string& lastUpdateHash, OnRow&& prepareRow) {
    FlightDataMap tables;
    const engine::Value* summary = payload.find("summaryData");
    if (!summary || !summary->isList()) throw FlightParseError("summaryData is not an array");
    const engine::ValueList& rows = summary->asList();
    for (std::size_t position = 0; position < rows.size(); ++position) {
        const engine::Value& element = rows[position];
        if (!element.isMap()) throw FlightParseError("summaryData[" + std::to_string(position) + "] is not an object");
        const engine::Value& type = element["dataType"];
        const engine::Value& value = element["dataValue"];
        if (type.isNone() || value.isNone())
            throw FlightParseError("summaryData[" + std::to_string(position) + "] lacks dataType or dataValue");
        std::string tableName = textForm(type, "dataType");
        std::string rowText = prepareRow(position, textForm(value, "dataValue"));

        FlightDataMap::Entry table = tables.Find(tableName);
        if (!table) {
            // The key column is looked up only while the table does not exist yet. Later rows are
            // split by the column chosen here, even if their own first "pk_" name differs.
            std::string primaryKey = FlightServerResponseParser::FindPrimaryKey(rowText);
            if (primaryKey.empty()) {
                // Dropped, not fatal: the next row of this table tries again.
                LsDebug::LogError("Flight", "Primary key not found " + rowText);
                continue;
            }
            table = std::make_shared<FlightTableData>(tableName, primaryKey);
            tables.Add(table);
        }
        table->AddData(rowText);
    }
    const engine::Value& hash = payload.get("lastUpdateHash");
    // A hash that reads as none becomes "" and does not fail the parse, unlike the flight number.
    lastUpdateHash = hash.isNone() ? "" : textForm(hash, "lastUpdateHash");
    return tables;
}

}  // namespace

// The number can already have changed when a later row throws, so use it only after a normal
// return.
FlightDataMap FlightServerResponseParser::ParseFlight(const std::string& response, int& flightNumber,
                                                      std::string& lastUpdateHash) {
    std::optional<engine::ValueMap> payload = ResultParser::ParseDictionary(response);
    if (!payload) throw FlightParseError("result is not an object");
    flightNumber = readFlightNumber(*payload);
    return readRows(*payload, lastUpdateHash, [](std::size_t, std::string row) { return row; });
}

// The number is discarded here but still has to be present and an integer.
FlightDataMap FlightServerResponseParser::ParseFlight(const std::string& response) {
    int flightNumber = 0;
    std::string hash;
    return ParseFlight(response, flightNumber, hash);
}

FlightDataMap FlightServerResponseParser::ParseFlightNoPrimaryKey(const std::string& response,
                                                                  std::string& lastUpdateHash) {
    std::optional<engine::ValueMap> payload = ResultParser::ParseDictionary(response);
    if (!payload) throw FlightParseError("result is not an object");
    // The generated pair goes in front so that FindPrimaryKey meets it first: "value=5;" at
    // position 2 becomes "pk_id=2;value=5;".
    return readRows(*payload, lastUpdateHash, [](std::size_t position, std::string row) {
        return "pk_id=" + std::to_string(position) + ";" + row;
    });
}

std::string FlightServerResponseParser::FindPrimaryKey(const std::string& rowData) {
    std::size_t start = 0;
    while (true) {
        std::size_t end = rowData.find(';', start);
        std::string part = rowData.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string name = part.substr(0, part.find('='));
        // Matches only at the start of the name: "level=3;pk_id=7;" skips "level" and returns
        // "pk_id".
        if (name.rfind(PRIMARY_KEY_PREFIX, 0) == 0) return name;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

}  // namespace Larkspan
