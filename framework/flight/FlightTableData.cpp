/*
 * Stores a flight table as a vector of rows plus an index from key to position in that vector.
 * AddData splits a row text into cells and either appends a row or replaces the one with the same
 * key; lookups go through the private find. Cells stay texts here, and SetValue changes one that
 * already exists.
 */
#include "framework/flight/FlightTableData.h"

#include "engine/loop/Application.h"

#include <exception>
#include <stdexcept>

namespace Larkspan {

namespace {

// Gives one part more than there are separators, so "a=1;b=2;" yields "a=1", "b=2" and "". The
// result is never empty, which the pop_back in AddData relies on.
std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

FlightTableData::FlightTableData(std::string tableName, std::string primaryKey)
    : m_TableName(std::move(tableName)), m_PrimaryKeyName(std::move(primaryKey)) {}

void FlightTableData::AddData(const std::string& rawData) {
    std::vector<std::string> parts = splitKeepingEmpty(rawData, ';');
    // A well-formed row ends with ";", so the last part is empty; a row without the final ";"
    // loses its last pair, as the server's own reader does.
    parts.pop_back();

    // Key and cells are collected in locals, and the members are touched only once the whole row
    // has split, so a throw changes nothing. A row without the key column is filed under the empty
    // key.
    std::string key;
    std::map<std::string, std::string> cells;
    for (const std::string& part : parts) {
        std::vector<std::string> pieces = splitKeepingEmpty(part, '=');
        // "level=" passes with an empty value, while the empty part left by ";;" has a single
        // piece and throws.
        if (pieces.size() < 2)
            throw std::invalid_argument("Malformed flight pair '" + part + "' in table " + m_TableName);
        // Pieces after the second are dropped: a value cannot hold "=".
        if (pieces[0] == m_PrimaryKeyName)
            key = pieces[1];
        else
            cells[pieces[0]] = pieces[1];
    }

    auto existing = m_Index.find(key);
    if (existing != m_Index.end()) {
        // The new row replaces the old one whole: cells that only the earlier row had are gone,
        // not merged.
        m_Rows[existing->second] = FlightRowData(key, std::move(cells));
    } else {
        // The size before the append is the position the new row will take, so the index entry has
        // to be made first.
        m_Index.emplace(key, m_Rows.size());
        m_Rows.emplace_back(key, std::move(cells));
    }
}

// The pointer leads into m_Rows, so adding a row with a new key may invalidate it.
const FlightRowData* FlightTableData::find(const std::string& key) const {
    auto it = m_Index.find(key);
    return it == m_Index.end() ? nullptr : &m_Rows[it->second];
}

const FlightRowData& FlightTableData::GetRowData(const std::string& key) const {
    const FlightRowData* row = find(key);
    if (!row) throw std::out_of_range("The given key '" + key + "' was not present in table " + m_TableName);
    return *row;
}

// On a miss, row is set to null, not left as it was.
bool FlightTableData::TryGetRowData(const std::string& key, const FlightRowData*& row) const {
    row = find(key);
    return row != nullptr;
}

void FlightTableData::SetValue(const std::string& key, const std::string& column, const std::string& value) {
    if (engine::Application::identity().platform != engine::Platform::Editor) return;
    try {
        auto it = m_Index.find(key);
        if (it == m_Index.end()) {
            LsDebug::LogErrorFormat("Flight", "Value {0}.{1} doesn't exist", m_TableName, key);
            return;
        }
        auto& cells = m_Rows[it->second].Data();
        // The primary key is kept outside the cells, so naming its column here ends in the error
        // below.
        auto cell = cells.find(column);
        if (cell == cells.end()) {
            LsDebug::LogErrorFormat("Flight", "Column {0}.{1} doesn't exist", key, column);
            return;
        }
        cell->second = value;
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat("Flight", "Set flight value error: tableName={0}, key={1}, column={2}, error={3}",
                                m_TableName, key, column, e.what());
    }
}

}  // namespace Larkspan
