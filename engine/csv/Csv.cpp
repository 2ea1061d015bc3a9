/*
 * Splits delimited text into rows and writes rows back in a form the reader accepts. CsvReader
 * keeps only a view and a position, so the caller's text must outlive it; each call to next
 * resumes where the last one stopped, and readCsv repeats that until it returns false.
 */
#include "engine/csv/Csv.h"

namespace engine {

bool CsvReader::next(CsvRow& row) {
    row.clear();
    if (m_Pos >= m_Text.size()) return false;
    std::string field;
    bool quoted = false;
    while (m_Pos < m_Text.size()) {
        char c = m_Text[m_Pos];
        if (quoted) {
            if (c == '"') {
                // Looks one character ahead to tell a doubled quote from a closing one: "a""b" in
                // quotes reads as a"b.
                if (m_Pos + 1 < m_Text.size() && m_Text[m_Pos + 1] == '"') {
                    field.push_back('"');
                    m_Pos += 2;
                    continue;
                }
                quoted = false;
                ++m_Pos;
                continue;
            }
            field.push_back(c);
            ++m_Pos;
            continue;
        }
        // A quote opens quoting only while the field is still empty; in a"b it is ordinary text.
        if (c == '"' && field.empty()) {
            quoted = true;
            ++m_Pos;
            continue;
        }
        if (c == m_Delimiter) {
            row.push_back(std::move(field));
            field.clear();
            ++m_Pos;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++m_Pos;
            if (c == '\r' && m_Pos < m_Text.size() && m_Text[m_Pos] == '\n') ++m_Pos;
            row.push_back(std::move(field));
            return true;
        }
        field.push_back(c);
        ++m_Pos;
    }
    // The text ended without a line break, so the open field still counts: "a," gives two fields,
    // the second empty.
    row.push_back(std::move(field));
    return true;
}

std::vector<CsvRow> readCsv(std::string_view text, char delimiter) {
    std::vector<CsvRow> rows;
    CsvReader reader(text, delimiter);
    CsvRow row;
    while (reader.next(row)) rows.push_back(row);
    return rows;
}

std::string writeCsvRow(const CsvRow& row, char delimiter) {
    std::string out;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out.push_back(delimiter);
        const std::string& f = row[i];
        bool quote = f.find_first_of(std::string{delimiter, '"', '\n', '\r'}) != std::string::npos;
        if (!quote) {
            out += f;
            continue;
        }
        out.push_back('"');
        for (char c : f) {
            // Doubled so that next reads it back as one quote.
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
    return out;
}

}  // namespace engine
