#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Larkspan {

class FlightHtmlColumnName {
public:
    static constexpr const char* MATCH_TEXT = "<td><a href=";
    static constexpr const char* HTML_FORMAT = "<td><a href='{0}{1}'>{1}</a></td>";

    std::string ColumnName;
    std::string sortUrl;
    std::string tableName;

    // The heading cell, every piece escaped for HTML.
    std::string ToHtmlText() const;
};

class FlightHtmlValueData {
public:
    static constexpr const char* MATCH_TEXT = "<td><input type='text' name=";
    static constexpr const char* HTML_FORMAT = "<td><input type='text' name='{0}==={1}[]' value='{2}'></td>";

    // Plain text: entities of the downloaded page are decoded on intake and escaped again on output.
    std::string Value;
    std::string tableName;

    const FlightHtmlColumnName* Column() const { return column.get(); }
    std::shared_ptr<const FlightHtmlColumnName> column;

    std::string ToHtmlText() const;
};

class FlightHtmlRowData {
public:
    std::vector<FlightHtmlValueData> ValueList;
    std::string tableName;
};

// The editable model of one table of the web flight editor.
class FlightHtmlData {
public:
    std::string tableName;
    std::string sortUrl;
    // The address the table's form posts to, and its method, read from the page's form line.
    std::string formAction;
    std::string formMethod = "post";
    std::vector<std::shared_ptr<FlightHtmlColumnName>> ColumnList;
    std::vector<FlightHtmlRowData> RowDataList;
    std::vector<std::string> headHtmlTextList;
    bool isHead = true;
    std::vector<std::string> endHtmlTextList;
    bool isEnd = false;

    const std::string& TableName() const { return tableName; }

    void ParseHtml(const std::string& allHtmlText);
    void Reset();
    // The records of a CSV reader: the table name, the column names, then one record per row.
    // Needs a parsed page (its sort link); logs and changes nothing otherwise.
    void ParseCsv(const std::vector<std::vector<std::string>>& records);
    std::string ToCsvText() const;
    // A page of our own making around the model: none of the downloaded markup is copied into it.
    std::string ToHtmlText() const;
    FlightHtmlValueData* FindValueData(const std::string& key, const std::string& columnName);

    void AddRow(const std::vector<std::string>* dataList);
    void InsertRow(int index, const std::vector<std::string>* dataList);
    void AddColumn(const std::string& columnName, const std::vector<std::string>* valueList);
    void InsertColumn(int index, const std::string& columnName, const std::vector<std::string>* valueList);

private:
    std::shared_ptr<FlightHtmlColumnName> makeColumn(const std::string& name) const;
    FlightHtmlRowData makeRow(const std::vector<std::string>* dataList) const;
};

// Text helpers of the editor's page, exposed for its tests.
std::string HtmlEscape(const std::string& text);
std::string HtmlUnescape(const std::string& text);

}  // namespace Larkspan
