#pragma once

#include "framework/flight/FlightRowData.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace Larkspan {

// One flight table: rows keyed by the value of its primary-key column, enumerated in the
// order in which each key first appeared (a later duplicate replaces the row in place).
class FlightTableData {
public:
    using const_iterator = std::vector<FlightRowData>::const_iterator;

    FlightTableData(std::string tableName, std::string primaryKey);

    const std::string& TableName() const { return m_TableName; }
    const std::string& PrimaryKeyName() const { return m_PrimaryKeyName; }

    // One row text of name=value pairs, each followed by ";". A pair without "=" throws
    // std::invalid_argument and leaves the table as it was.
    void AddData(const std::string& rawData);

    int Count() const { return static_cast<int>(m_Rows.size()); }
    bool ContainsKey(const std::string& key) const { return m_Index.count(key) != 0; }
    // Throws std::out_of_range for a missing key; callers unsure of a key use TryGetRowData.
    const FlightRowData& GetRowData(const std::string& key) const;
    bool TryGetRowData(const std::string& key, const FlightRowData*& row) const;

    const_iterator begin() const { return m_Rows.begin(); }
    const_iterator end() const { return m_Rows.end(); }

    // The converted cell, or the default (with a warning when asked for, or an error when the
    // cell does not convert). Never throws.
    template <class T>
    T GetValue(const std::string& key, const std::string& column, T defaultValue, bool showWarningLog = true) const {
        const FlightRowData* row = find(key);
        if (!row) {
            if (showWarningLog) LsDebug::LogWarningFormat("Flight", "Value {0}.{1} doesn't exist", m_TableName, key);
            return defaultValue;
        }
        auto cell = row->Data().find(column);
        if (cell == row->Data().end()) {
            if (showWarningLog) LsDebug::LogWarningFormat("Flight", "Column {0}.{1} doesn't exist", key, column);
            return defaultValue;
        }
        try {
            return ParseApi::ParseObject<T>(engine::Value(cell->second));
        } catch (const std::exception& e) {
            LsDebug::LogErrorFormat("Flight",
                                    "Get flight value error: tableName={0}, key={1}, column={2}, data={3}, error={4}",
                                    m_TableName, key, column, cell->second, e.what());
            return defaultValue;
        }
    }

    // Overwrites an existing cell in memory; only inside the engine's editor, else nothing.
    void SetValue(const std::string& key, const std::string& column, const std::string& value);

private:
    const FlightRowData* find(const std::string& key) const;

    std::string m_TableName;
    std::string m_PrimaryKeyName;
    std::vector<FlightRowData> m_Rows;
    std::unordered_map<std::string, std::size_t> m_Index;
};

}  // namespace Larkspan
