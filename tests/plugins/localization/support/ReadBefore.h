/*
 * Serves as the reference for comparing table readings: it turns a CSV text and a language into
 * the expected texts, language list and number of fallback log lines. The first row that is not
 * empty is the header and fills the language list; each later row then uses that list to choose
 * its column. It touches no shared state, so a test can call it for any table.
 */
#pragma once

#include "engine/csv/Csv.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Larkspan::testing {

// The table as it was read before the reading was made linear: each replacement made in place, the
// language list scanned for every header cell and every row. The reading now must match it.
struct ReadBefore {
    std::map<std::string, std::string> table;
    std::vector<std::string> languages;
    int errorLines = 0;
};

inline void ReplaceAllInPlace(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement is never matched again: four
    // quotes become two, not one.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

inline std::string FieldBefore(std::string field) {
    ReplaceAllInPlace(field, "\"\"", "\"");
    ReplaceAllInPlace(field, "\\n", "\n");
    ReplaceAllInPlace(field, "<br>", "\n");
    return field;
}

inline ReadBefore ReadAsBefore(const std::string& csv, const std::string& language) {
    ReadBefore out;
    bool header = true;
    for (const engine::CsvRow& raw : engine::readCsv(csv)) {
        if (raw.empty()) continue;
        if (header) {
            header = false;
            for (std::size_t c = 1; c < raw.size(); ++c) {
                std::string name = FieldBefore(raw[c]);
                if (!name.empty() && std::find(out.languages.begin(), out.languages.end(), name) == out.languages.end())
                    out.languages.push_back(name);
            }
            continue;
        }
        auto found = std::find(out.languages.begin(), out.languages.end(), language);
        // The column is the position in the list plus one, because cell 0 is the key. The second
        // language reads cell 2, and an unknown language reads cell 1.
        std::size_t column = found == out.languages.end() ? 1 : static_cast<std::size_t>(found - out.languages.begin()) + 1;
        std::string key = FieldBefore(raw[0]);
        std::string text = column < raw.size() ? FieldBefore(raw[column]) : std::string();
        // A short row counts as an empty cell. The error is counted even if the first language is
        // empty as well and the fallback yields nothing.
        if (text.empty()) {
            ++out.errorLines;
            text = raw.size() > 1 ? FieldBefore(raw[1]) : std::string();
        }
        // When a key occurs twice, the later row wins.
        out.table[key] = text;
    }
    return out;
}

}  // namespace Larkspan::testing
