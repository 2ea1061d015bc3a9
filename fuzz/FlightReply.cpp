// Flight replies arrive from the server and from a cache file on the device: any text must end
// in a whole set of tables or a raised parse failure, and the tables must hold together.
#include "framework/flight/FlightServerResponseParser.h"

#include "engine/log/Log.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>

namespace {

void checkTables(const Larkspan::FlightDataMap& tables) {
    std::set<std::string> names;
    for (const auto& table : tables) {
        if (!names.insert(table->TableName()).second) std::abort();
        if (tables.Find(table->TableName()) != table) std::abort();
        if (table->PrimaryKeyName().rfind("pk_", 0) != 0) std::abort();
        std::set<std::string> keys;
        int rows = 0;
        for (const auto& row : *table) {
            ++rows;
            if (!keys.insert(row.Key()).second) std::abort();
            if (&table->GetRowData(row.Key()) != &row) std::abort();
            if (row.Data().count(table->PrimaryKeyName())) std::abort();
        }
        if (rows != table->Count()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        int number = -1;
        std::string hash;
        checkTables(Larkspan::FlightServerResponseParser::ParseFlight(text, number, hash));
    } catch (const std::exception&) {
    }
    try {
        std::string hash;
        checkTables(Larkspan::FlightServerResponseParser::ParseFlightNoPrimaryKey(text, hash));
    } catch (const std::exception&) {
    }
    // The same bytes as one row text.
    Larkspan::FlightTableData table("T", Larkspan::FlightServerResponseParser::FindPrimaryKey(text));
    try {
        table.AddData(text);
        if (table.Count() != 1) std::abort();
    } catch (const std::exception&) {
        if (table.Count() != 0) std::abort();
    }
    return 0;
}
