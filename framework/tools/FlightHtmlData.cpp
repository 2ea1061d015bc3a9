/*
 * Turns an HTML form page holding one table into columns and rows in memory, lets callers look up
 * and extend them, and writes them out again as CSV or as a new page. ParseHtml resets the object
 * and reads the page line by line; ParseCsv then replaces the table but keeps the form's
 * addresses, so it needs a page parsed first. Columns are shared objects that the cells of every
 * row point to. Text is unescaped on the way in and escaped on the way out, so the fields in
 * memory hold plain text.
 */
#include "framework/tools/FlightHtmlData.h"

#include "framework/core/LsDebug.h"

#include "engine/csv/Csv.h"

#include <cstdlib>
#include <string_view>

namespace Larkspan {

namespace {

// Stops after http so that https addresses match too.
constexpr std::string_view FORM_LINE = "<form action=\"http";
// The same line as the editor writes it, before its view page's address is put in.
constexpr std::string_view RELATIVE_FORM_LINE = "<form action=\"viewData.php";
// The common start of both form lines; what follows it is the address itself.
constexpr std::string_view FORM_PREFIX = "<form action=\"";
constexpr std::string_view TYPE_LINE = "<h3>type = {";
constexpr std::string_view SUBMIT_LINE = "</table><br><input type=\"submit\"";

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of failing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text between the first `first` and the next `second` after it; "" when either is missing.
std::string between(std::string_view text, std::string_view first, std::string_view second, bool fromBack = false) {
    std::size_t start = text.find(first);
    if (start == std::string_view::npos) return "";
    start += first.size();
    // From the back, the last closing mark counts, so a value that itself contains the mark is
    // kept whole. That mark may lie before the start, which the next check turns into an empty
    // result.
    std::size_t end = fromBack ? text.rfind(second) : text.find(second, start);
    if (end == std::string_view::npos || end < start) return "";
    return std::string(text.substr(start, end - start));
}

// Writes one code point as one to four bytes, six bits in each trailing byte: 0xE9 becomes C3 A9
// and 0x20AC becomes E2 82 AC. The caller keeps the code within 1 to 0x10FFFF.
void appendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Fields holding a separator, a quote or a line break are quoted with quotes doubled inside, so
// the CSV reads back to the same texts (quotes were once doubled without quoting the field).
std::string csvLine(const std::vector<std::string>& fields) { return engine::writeCsvRow(fields, ',') + "\n"; }

}  // namespace

// Works in one pass over the input, so the ampersands it writes are not escaped again. Text that
// is already escaped gains a level: &lt; becomes &amp;lt;.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Undoes one level of escaping: &amp;lt; becomes &lt; and not a bare bracket, because the result
// is never scanned again. An entity it does not know stays in the text unchanged.
std::string HtmlUnescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        std::size_t semi = text.find(';', i);
        // At most nine characters may stand between the ampersand and the semicolon. Beyond that
        // the ampersand is taken as ordinary text, not as the start of a distant semicolon's
        // entity.
        if (semi == std::string::npos || semi - i > 10) {
            out += text[i];
            continue;
        }
        std::string_view name(text.data() + i + 1, semi - i - 1);
        bool known = true;
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits(name.substr(hex ? 2 : 1));
            char* endp = nullptr;
            unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &endp, hex ? 16 : 10);
            // The empty test must come first, as endp is still null then. The whole of digits has
            // to be a number; an overflowing one comes back as the largest unsigned long and fails
            // the upper limit. As an example, &#x41; gives 0x41, the letter A.
            if (digits.empty() || *endp != '\0' || code == 0 || code > 0x10FFFF) known = false;
            else appendUtf8(out, code);
        } else {
            known = false;
        }
        // Only the ampersand is copied; the loop then takes the rest of the entity as plain
        // characters.
        if (!known) {
            out += text[i];
            continue;
        }
        i = semi;
    }
    return out;
}

// Apostrophes in the address are escaped, so the first '> on the line ends the link, which is
// where ParseHtml starts reading the name.
std::string FlightHtmlColumnName::ToHtmlText() const {
    std::string name = HtmlEscape(ColumnName);
    return "<td><a href='" + HtmlEscape(sortUrl) + name + "'>" + name + "</a></td>";
}

// Table t, column c and value 5 give the field name t===c[] and the value 5. Each row repeats the
// same names, so only the order of the fields tells rows apart. A cell without a column gets an
// empty column name.
std::string FlightHtmlValueData::ToHtmlText() const {
    std::string columnName = column ? column->ColumnName : "";
    return "<td><input type='text' name='" + HtmlEscape(tableName) + "===" + HtmlEscape(columnName) + "[]' value='" +
           HtmlEscape(Value) + "'></td>";
}

void FlightHtmlData::Reset() {
    tableName.clear();
    sortUrl.clear();
    formAction.clear();
    // ParseHtml changes this only when it finds get, so post has to be restored here.
    formMethod = "post";
    ColumnList.clear();
    RowDataList.clear();
    headHtmlTextList.clear();
    endHtmlTextList.clear();
    isHead = true;
    isEnd = false;
}

// The page must name its form and its table before its columns, because makeColumn copies sortUrl
// and tableName as they stand at that moment. Lines from the title up to the submit button go into
// neither the head list nor the end list.
void FlightHtmlData::ParseHtml(const std::string& allHtmlText) {
    Reset();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t at = allHtmlText.find('\n', start);
        lines.push_back(allHtmlText.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }

    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if ((startsWith(line, FORM_LINE) || startsWith(line, RELATIVE_FORM_LINE)) &&
            line.find("sort=") != std::string::npos) {
            // For the action viewData.php?type=a&amp;sort=b, sortUrl becomes
            // viewData.php?type=a&sort= and formAction keeps the final b. A column's name is later
            // appended to sortUrl.
            sortUrl = HtmlUnescape(between(line, FORM_PREFIX, "sort=") + "sort=");
            formAction = HtmlUnescape(between(line, FORM_PREFIX, "\""));
            std::string method = between(line, "method=\"", "\"");
            if (method == "get" || method == "GET") formMethod = "get";
        } else if (startsWith(line, TYPE_LINE)) {
            isHead = false;
            tableName = HtmlUnescape(between(line, TYPE_LINE, "}"));
        } else if (startsWith(line, FlightHtmlColumnName::MATCH_TEXT)) {
            ColumnList.push_back(makeColumn(HtmlUnescape(between(line, "'>", "</a></td>"))));
        } else if (startsWith(line, FlightHtmlValueData::MATCH_TEXT)) {
            FlightHtmlRowData row;
            row.tableName = tableName;
            for (std::size_t k = 0; k < ColumnList.size(); ++k) {
                FlightHtmlValueData cell;
                cell.tableName = tableName;
                cell.column = ColumnList[k];
                // Cell k is expected k lines below the first one. On a page that breaks off early,
                // the remaining cells are still created, so the row keeps one cell per column.
                if (i + k < lines.size()) cell.Value = HtmlUnescape(between(lines[i + k], "value='", "'></td>", true));
                row.ValueList.push_back(std::move(cell));
            }
            RowDataList.push_back(std::move(row));
            // Past the last cell line and the line that closes the row.
            i += ColumnList.size();
            // Skips the head and end lists below.
            continue;
        } else if (line.find(SUBMIT_LINE) != std::string::npos) {
            isEnd = true;
            line.replace(line.find("</table><br>"), std::string_view("</table><br>").size(), "</tbody></table><br>");
        }
        if (isHead) headHtmlTextList.push_back(line);
        if (isEnd) endHtmlTextList.push_back(line);
    }
}

// The column is shared with its cells, so a later change of its name shows in all of them. The
// address and table name are copies and do not follow later changes of this object.
std::shared_ptr<FlightHtmlColumnName> FlightHtmlData::makeColumn(const std::string& name) const {
    auto column = std::make_shared<FlightHtmlColumnName>();
    column->ColumnName = name;
    column->sortUrl = sortUrl;
    column->tableName = tableName;
    return column;
}

// The row always gets exactly one cell per column. With a null or short list the cells left over
// keep their initial value; surplus entries are dropped.
FlightHtmlRowData FlightHtmlData::makeRow(const std::vector<std::string>* dataList) const {
    FlightHtmlRowData row;
    row.tableName = tableName;
    for (std::size_t k = 0; k < ColumnList.size(); ++k) {
        FlightHtmlValueData cell;
        cell.tableName = tableName;
        cell.column = ColumnList[k];
        if (dataList && k < dataList->size()) cell.Value = (*dataList)[k];
        row.ValueList.push_back(std::move(cell));
    }
    return row;
}

void FlightHtmlData::ParseCsv(const std::vector<std::vector<std::string>>& records) {
    // Tested before anything is cleared, so a refused call leaves the table as it was.
    if (sortUrl.empty()) {
        LsDebug::LogError("FlightHtmlData.ParseCsv: No HTML information, please invoke the Init method.");
        return;
    }
    ColumnList.clear();
    RowDataList.clear();
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto& fields = records[r];
        // Record 0 gives the table name and record 1 the columns, in that order because makeColumn
        // copies the name; later records are rows, and empty ones are skipped.
        if (r == 0) {
            tableName = fields.empty() ? "" : fields[0];
        } else if (r == 1) {
            for (const auto& name : fields) ColumnList.push_back(makeColumn(name));
        } else if (!fields.empty()) {
            RowDataList.push_back(makeRow(&fields));
        }
    }
}

// Writes the layout ParseCsv reads: table name, column names, then one line per row. Table t with
// columns k and v and the row 1, 2 gives the lines t, then k,v, then 1,2.
std::string FlightHtmlData::ToCsvText() const {
    std::string csv = csvLine({tableName});
    std::vector<std::string> names;
    for (const auto& column : ColumnList) names.push_back(column->ColumnName);
    csv += csvLine(names);
    for (const auto& row : RowDataList) {
        std::vector<std::string> values;
        for (const auto& cell : row.ValueList) values.push_back(cell.Value);
        csv += csvLine(values);
    }
    return csv;
}

// Builds the page's frame itself and does not use the head and end lines kept by ParseHtml. Each
// heading and cell needs its own line, since ParseHtml recognises them by how a line begins.
std::string FlightHtmlData::ToHtmlText() const {
    std::string html;
    auto line = [&html](const std::string& text) { html += text + "\n"; };
    std::string table = HtmlEscape(tableName);
    line("<!DOCTYPE html>");
    line("<html>");
    line("<head><meta charset=\"utf-8\"><title>" + table + "</title></head>");
    line("<body>");
    line("<form action=\"" + HtmlEscape(formAction) + "\" method=\"" + formMethod + "\">");
    line("<h3>type = {" + table + "}</h3>");
    line("<table border=\"1\">");
    line("<tbody><tr>");
    for (const auto& column : ColumnList) line(column->ToHtmlText());
    line("</tr>");
    for (const auto& row : RowDataList) {
        line("<tr>");
        for (const auto& cell : row.ValueList) line(cell.ToHtmlText());
        line("</tr>");
    }
    line("</tbody></table><br><input type=\"submit\" value=\"Submit\">");
    line("</form>");
    line("</body>");
    line("</html>");
    return html;
}

// The first cell of a row serves as its key. The pointer refers into the row's own storage, so
// adding rows or columns can invalidate it. Null means no match.
FlightHtmlValueData* FlightHtmlData::FindValueData(const std::string& key, const std::string& columnName) {
    for (auto& row : RowDataList) {
        if (row.ValueList.empty() || row.ValueList[0].Value != key) continue;
        // If a matching row lacks the column, the search goes on to later rows with the same key.
        for (auto& cell : row.ValueList)
            if (cell.column && cell.column->ColumnName == columnName) return &cell;
    }
    return nullptr;
}

void FlightHtmlData::AddRow(const std::vector<std::string>* dataList) { RowDataList.push_back(makeRow(dataList)); }

void FlightHtmlData::InsertRow(int index, const std::vector<std::string>* dataList) {
    // An index equal to the row count is allowed and appends.
    if (index < 0 || static_cast<std::size_t>(index) > RowDataList.size()) {
        LsDebug::LogError("FlightHtmlData.InsertRow: index out of range " + std::to_string(index));
        return;
    }
    RowDataList.insert(RowDataList.begin() + index, makeRow(dataList));
}

void FlightHtmlData::AddColumn(const std::string& columnName, const std::vector<std::string>* valueList) {
    InsertColumn(static_cast<int>(ColumnList.size()), columnName, valueList);
}

// Inserting at 0 puts the new cells first, so FindValueData then matches its key against them.
void FlightHtmlData::InsertColumn(int index, const std::string& columnName, const std::vector<std::string>* valueList) {
    if (index < 0 || static_cast<std::size_t>(index) > ColumnList.size()) {
        LsDebug::LogError("FlightHtmlData.InsertColumn: index out of range " + std::to_string(index));
        return;
    }
    auto column = makeColumn(columnName);
    ColumnList.insert(ColumnList.begin() + index, column);
    // The value list gives one cell per row, by position.
    for (std::size_t r = 0; r < RowDataList.size(); ++r) {
        FlightHtmlValueData cell;
        cell.tableName = tableName;
        cell.column = column;
        if (valueList && r < valueList->size()) cell.Value = (*valueList)[r];
        auto& cells = RowDataList[r].ValueList;
        // A row with fewer cells than index gets the new cell at its end: with two cells and index
        // 4, it goes in at position 2.
        cells.insert(cells.begin() + std::min<std::size_t>(index, cells.size()), std::move(cell));
    }
}

}  // namespace Larkspan
