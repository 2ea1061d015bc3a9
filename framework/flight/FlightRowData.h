#pragma once

#include "framework/core/LsDebug.h"
#include "framework/util/ParseApi.h"

#include <exception>
#include <map>
#include <string>
#include <utility>

namespace Larkspan {

// One row of a flight table: its key (the value of the table's "pk_" column) and the other
// cells as texts, converted only when read.
class FlightRowData {
public:
    FlightRowData() = default;
    FlightRowData(std::string key, std::map<std::string, std::string> data)
        : m_Key(std::move(key)), m_Data(std::move(data)) {}

    const std::string& Key() const { return m_Key; }
    const std::map<std::string, std::string>& Data() const { return m_Data; }
    std::map<std::string, std::string>& Data() { return m_Data; }

    // The converted cell, or the default with a warning (missing column) or an error (a cell
    // that does not convert). Never throws.
    template <class T>
    T GetValue(const std::string& column, T defaultValue) const {
        auto it = m_Data.find(column);
        if (it == m_Data.end()) {
            LsDebug::LogWarningFormat("Flight", "Column {0}.{1} doesn't exist", m_Key, column);
            return defaultValue;
        }
        try {
            return ParseApi::ParseObject<T>(engine::Value(it->second));
        } catch (const std::exception& e) {
            LsDebug::LogErrorFormat("Flight", "Get flight value error: key = {0}, column = {1}, error = {2}", m_Key,
                                    column, e.what());
            return defaultValue;
        }
    }

private:
    std::string m_Key;
    std::map<std::string, std::string> m_Data;
};

}  // namespace Larkspan
