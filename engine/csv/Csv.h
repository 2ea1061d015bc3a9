#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// CSV text with a chosen delimiter. A field may be quoted with '"': inside quotes the delimiter and
// line breaks are text and "" stands for one quote; text after a closing quote up to the next
// delimiter is kept as it stands. Rows end at "\n", "\r\n" or "\r"; a final line break does not
// start an empty row. Every row keeps its own field count.
using CsvRow = std::vector<std::string>;

std::vector<CsvRow> readCsv(std::string_view text, char delimiter = ',');

// Reads rows one at a time from a text held by the caller.
class CsvReader {
public:
    explicit CsvReader(std::string_view text, char delimiter = ',') : m_Text(text), m_Delimiter(delimiter) {}
    // The next row into `row`; false at the end of the text.
    bool next(CsvRow& row);

private:
    std::string_view m_Text;
    std::size_t m_Pos = 0;
    char m_Delimiter;
};

// One row written back: fields holding the delimiter, a quote or a line break are quoted.
std::string writeCsvRow(const CsvRow& row, char delimiter = ',');

}  // namespace engine
