#pragma once

#include "framework/flight/FlightTableData.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Larkspan {

// The tables of one flight by name, enumerated in the order of their first row in the reply.
// Tables are shared: a configuration table that kept one reads it until it fetches the new one.
class FlightDataMap {
public:
    using Entry = std::shared_ptr<FlightTableData>;

    // The table of that name, or none.
    Entry Find(const std::string& tableName) const {
        auto it = m_Index.find(tableName);
        return it == m_Index.end() ? nullptr : m_Tables[it->second];
    }
    bool ContainsKey(const std::string& tableName) const { return m_Index.count(tableName) != 0; }
    void Add(Entry table) {
        m_Index.emplace(table->TableName(), m_Tables.size());
        m_Tables.push_back(std::move(table));
    }
    int Count() const { return static_cast<int>(m_Tables.size()); }
    std::vector<Entry>::const_iterator begin() const { return m_Tables.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_Tables.end(); }

private:
    std::vector<Entry> m_Tables;
    std::unordered_map<std::string, std::size_t> m_Index;
};

}  // namespace Larkspan
