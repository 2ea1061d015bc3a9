#pragma once

#include "engine/io/Resources.h"
#include "engine/json/Json.h"
#include "engine/value/Value.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"

#include <string>
#include <utility>
#include <vector>

namespace Larkspan::testing {

// Remote configuration rows for the forwarders' switches: the table and its row text
// ("pk_id=EnableHalcyonCloud;value=True;").
using SwitchRows = std::vector<std::pair<std::string, std::string>>;

// Puts the rows in force as the built-in flight, as a fresh install reads them.
inline void UseSwitches(const SwitchRows& rows) {
    engine::ValueList summary;
    for (const auto& [table, row] : rows)
        summary.push_back(engine::Value::map({{"dataType", engine::Value(table)}, {"dataValue", engine::Value(row)}}));
    const engine::Value result = engine::Value::map(
        {{"flight", engine::Value(3)}, {"lastUpdateHash", engine::Value("h")}, {"summaryData", engine::Value(std::move(summary))}});
    engine::Resources::add("flight", R"({"status":"ok","timestamp":1700000000,"result":)" + engine::Json::write(result).value() + "}");
    GlobalContext::Flight().ReloadFlightData();
}

// One bool row of a table.
inline std::pair<std::string, std::string> SwitchRow(const std::string& table, const std::string& key, bool on) {
    return {table, "pk_id=" + key + ";value=" + (on ? "True" : "False") + ";"};
}

}  // namespace Larkspan::testing
