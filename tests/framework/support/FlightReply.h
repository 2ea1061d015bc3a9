#pragma once

#include "engine/json/Json.h"
#include "engine/value/Value.h"

#include <string>
#include <utility>
#include <vector>

namespace Larkspan::testing {

// One flight row: the table and its row text ("pk_id=EnableNewUi;value=True;").
using FlightRow = std::pair<std::string, std::string>;

// A flight reply in the server's envelope, as the download receives it and the built-in copy holds it.
inline std::string FlightReply(int number, const std::vector<FlightRow>& rows, const std::string& hash = "h") {
    engine::ValueList summary;
    for (const auto& [table, row] : rows)
        summary.push_back(engine::Value::map({{"dataType", engine::Value(table)}, {"dataValue", engine::Value(row)}}));
    engine::Value result = engine::Value::map({{"flight", engine::Value(number)},
                                               {"lastUpdateHash", engine::Value(hash)},
                                               {"summaryData", engine::Value(std::move(summary))}});
    return R"({"status":"ok","timestamp":1700000000,"result":)" + engine::Json::write(result).value() + "}";
}

}  // namespace Larkspan::testing
