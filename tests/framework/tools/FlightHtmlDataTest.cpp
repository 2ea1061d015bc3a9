/*
 * Runs a small editor page through FlightHtmlData and checks the model it builds, the edits made
 * to it and the HTML and CSV text it writes back. Each test parses into its own model, so nothing
 * carries over between them. Cells hold plain text: HTML references are decoded on reading and
 * written again on output, and CSV quoting is applied only in the CSV text. ParseHtml has to come
 * before ParseCsv, because CSV records replace the table of a page that has already been read.
 */
#include "framework/tools/FlightHtmlData.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

// The lines of a web-editor page that the model reads, wrapped in markup it must not copy.
const std::string kPage =
    "<html><head><script>alert('from the server')</script></head><body>\n"
    "<form action=\"https://flights.example/larkspanFlights/viewData.php?type=GameConfig&amp;sort=\" method=\"post\">\n"
    "<h3>type = {GameConfig}</h3>\n"
    "<table border=\"1\">\n"
    "<tbody><tr>\n"
    "<td><a href='https://flights.example/larkspanFlights/viewData.php?type=GameConfig&amp;sort=pk_id'>pk_id</a></td>\n"
    "<td><a href='https://flights.example/larkspanFlights/viewData.php?type=GameConfig&amp;sort=value'>value</a></td>\n"
    "<td><a href='https://flights.example/larkspanFlights/viewData.php?type=GameConfig&amp;sort=note'>note</a></td>\n"
    "</tr>\n"
    "<tr>\n"
    "<td><input type='text' name='GameConfig===pk_id[]' value='Speed'></td>\n"
    "<td><input type='text' name='GameConfig===value[]' value='1.5'></td>\n"
    "<td><input type='text' name='GameConfig===note[]' value='It&#39;s fast'></td>\n"
    "</tr>\n"
    "<tr>\n"
    "<td><input type='text' name='GameConfig===pk_id[]' value='Label'></td>\n"
    "<td><input type='text' name='GameConfig===value[]' value='a, \"b\" &lt;c&gt;'></td>\n"
    "<td><input type='text' name='GameConfig===note[]' value=''></td>\n"
    "</tr>\n"
    "</table><br><input type=\"submit\" value=\"Save\">\n"
    "<img src=x onerror=alert(1)></form></body></html>\n";

// The form address stands in the page with `&amp;` and must come out as a plain `&` in sortUrl,
// since the model keeps decoded text.
TEST(FlightHtmlData, ReadsColumnsRowsAndPlainCellTexts) {
    FlightHtmlData data;
    data.ParseHtml(kPage);

    EXPECT_EQ(data.TableName(), "GameConfig");
    EXPECT_EQ(data.sortUrl, "https://flights.example/larkspanFlights/viewData.php?type=GameConfig&sort=");
    ASSERT_EQ(data.ColumnList.size(), 3u);
    EXPECT_EQ(data.ColumnList[0]->ColumnName, "pk_id");
    EXPECT_EQ(data.ColumnList[2]->ColumnName, "note");
    ASSERT_EQ(data.RowDataList.size(), 2u);
    // One cell by row and column with its decoded text. The last case, an empty value attribute,
    // must still give a cell, or later columns would shift.
    struct Case {
        std::size_t row, cell;
        std::string value;
    };
    for (const Case& c : std::vector<Case>{{0, 0, "Speed"}, {0, 1, "1.5"}, {0, 2, "It's fast"},
                                           {1, 0, "Label"}, {1, 1, "a, \"b\" <c>"}, {1, 2, ""}}) {
        const auto& cell = data.RowDataList[c.row].ValueList.at(c.cell);
        EXPECT_EQ(cell.Value, c.value) << c.row << "," << c.cell;
        // A cell refers to its column by pointer, so this compares identity with the object held
        // in ColumnList and not just an equal name.
        EXPECT_EQ(cell.Column(), data.ColumnList[c.cell].get());
    }
    EXPECT_FALSE(data.isHead);
    EXPECT_TRUE(data.isEnd);
    ASSERT_FALSE(data.endHtmlTextList.empty());
    // The page ends its table with `</table>` alone, leaving `<tbody>` open. The stored line has
    // the closing `</tbody>` put in front.
    EXPECT_EQ(data.endHtmlTextList.front(), "</tbody></table><br><input type=\"submit\" value=\"Save\">");
}

TEST(FlightHtmlData, WritesItsOwnPageWithEveryValueEscaped) {
    FlightHtmlData data;
    data.ParseHtml(kPage);
    // The edit goes through the returned pointer straight into the model. Its text holds single
    // quotes, which would end the single-quoted attribute if they were written raw.
    data.FindValueData("Label", "note")->Value = "x' onfocus='alert(2)";
    std::string html = data.ToHtmlText();

    EXPECT_NE(html.find("<td><input type='text' name='GameConfig===value[]' value='1.5'></td>\n"), std::string::npos);
    EXPECT_NE(html.find("value='It&#39;s fast'"), std::string::npos);
    EXPECT_NE(html.find("value='a, &quot;b&quot; &lt;c&gt;'"), std::string::npos);
    EXPECT_NE(html.find("value='x&#39; onfocus=&#39;alert(2)'"), std::string::npos);
    EXPECT_NE(html.find("<h3>type = {GameConfig}</h3>"), std::string::npos);
    // sortUrl holds a plain `&`, so the writer has to turn it back into `&amp;`.
    EXPECT_NE(html.find("<form action=\"https://flights.example/larkspanFlights/viewData.php?type=GameConfig&amp;sort=\" "
                        "method=\"post\">"),
              std::string::npos);
    EXPECT_NE(html.find("</tbody></table><br><input type=\"submit\""), std::string::npos);
    // Nothing of the downloaded page beyond the table's values reaches the written page.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // The image tag stood on the line after the submit button, so this shows that the tail of the
    // page is not copied line by line.
    EXPECT_EQ(html.find("onerror"), std::string::npos);
    EXPECT_EQ(html.find("from the server"), std::string::npos);
    // Two rows of three columns make six inputs. Searching again from `at + 1` finds each one
    // once, and a higher count would mean that a value had broken out into markup.
    int inputs = 0;
    for (std::size_t at = html.find("<input type='text'"); at != std::string::npos;
         at = html.find("<input type='text'", at + 1))
        ++inputs;
    EXPECT_EQ(inputs, 6);
}

TEST(FlightHtmlData, CsvRoundTripKeepsQuotesCommasAndApostrophes) {
    FlightHtmlData data;
    data.ParseHtml(kPage);
    std::string csv = data.ToCsvText();
    // The first record is the table name, the second the column names, then one record for each
    // row. A comma or quote makes a field quoted with inner quotes doubled, so `a, "b" <c>`
    // becomes `"a, ""b"" <c>"`. Apostrophes and angle brackets stay as they are, and the trailing
    // comma stands for the empty note.
    EXPECT_EQ(csv,
              "GameConfig\n"
              "pk_id,value,note\n"
              "Speed,1.5,It's fast\n"
              "Label,\"a, \"\"b\"\" <c>\",\n");

    FlightHtmlData back;
    back.ParseHtml(kPage);
    // The records arrive already split and unquoted. They replace the rows from the page instead
    // of joining them: Label is gone, and Speed changes from 1.5 to 2.
    back.ParseCsv({{"GameConfig"}, {"pk_id", "value", "note"}, {"Speed", "2", "It's"}, {}, {"New", "a, \"b\""}});
    ASSERT_EQ(back.ColumnList.size(), 3u);
    ASSERT_EQ(back.RowDataList.size(), 2u);  // the empty record adds no row
    EXPECT_EQ(back.FindValueData("Speed", "value")->Value, "2");
    EXPECT_EQ(back.FindValueData("Speed", "note")->Value, "It's");
    EXPECT_EQ(back.FindValueData("New", "value")->Value, "a, \"b\"");
    EXPECT_EQ(back.FindValueData("New", "note")->Value, "");  // short records fill with empty cells
    // An unknown column and an unknown row both give null, so callers must test the pointer before
    // using the cell.
    EXPECT_EQ(back.FindValueData("New", "missing"), nullptr);
    EXPECT_EQ(back.FindValueData("Nope", "value"), nullptr);
    EXPECT_NE(back.ToHtmlText().find("name='GameConfig===note[]' value='It&#39;s'"), std::string::npos);
}

TEST(FlightHtmlData, CsvIntakeNeedsAParsedPage) {
    engine::Log::setConsoleEcho(false);
    engine::LogCapture log;
    FlightHtmlData data;
    // The records themselves are well formed, so the refusal comes from the page not having been
    // parsed.
    data.ParseCsv({{"T"}, {"a"}, {"1"}});
    EXPECT_TRUE(data.ColumnList.empty());
    EXPECT_TRUE(data.RowDataList.empty());
    EXPECT_TRUE(log.contains("FlightHtmlData.ParseCsv: No HTML information, please invoke the Init method."));
}

TEST(FlightHtmlData, RowAndColumnEditsFillEveryRowByPosition) {
    FlightHtmlData data;
    data.ParseHtml(kPage);
    // Two texts for three columns: the third cell is filled with an empty text.
    std::vector<std::string> row{"Extra", "9"};
    data.InsertRow(0, &row);
    data.AddRow(nullptr);
    std::vector<std::string> column{"x", "y"};
    // Two texts for what are now four rows: x and y go to the first two, and the others get empty
    // cells. Inserting at position 1 moves the 9 of the new first row from position 1 to 2.
    data.InsertColumn(1, "weight", &column);

    ASSERT_EQ(data.RowDataList.size(), 4u);
    ASSERT_EQ(data.ColumnList.size(), 4u);
    EXPECT_EQ(data.ColumnList[1]->ColumnName, "weight");
    std::vector<std::vector<std::string>> expected{
        {"Extra", "x", "9", ""}, {"Speed", "y", "1.5", "It's fast"}, {"Label", "", "a, \"b\" <c>", ""}, {"", "", "", ""}};
    for (std::size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(data.RowDataList[r].ValueList.size(), 4u);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(data.RowDataList[r].ValueList[c].Value, expected[r][c]) << r << "," << c;
            // Cells to the right of the inserted column moved along with theirs, so every cell
            // must still point to the column at its own position.
            EXPECT_EQ(data.RowDataList[r].ValueList[c].Column(), data.ColumnList[c].get());
        }
    }
}

TEST(FlightHtmlData, EscapesAndUnescapesHtmlText) {
    struct Case {
        std::string plain, escaped;
    };
    for (const Case& c : std::vector<Case>{{"It's", "It&#39;s"},
                                           {"<a href=\"x\">&</a>", "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"},
                                           {"plain", "plain"},
                                           {"", ""}}) {
        EXPECT_EQ(HtmlEscape(c.plain), c.escaped);
        EXPECT_EQ(HtmlUnescape(c.escaped), c.plain);
    }
    // Hexadecimal 41 is the letter A, and decimal 233 is U+00E9, two bytes in UTF-8. An unknown
    // name and a lone ampersand are left as they stand.
    EXPECT_EQ(HtmlUnescape("&#x41;&#233;&bogus;&"), "A\xC3\xA9&bogus;&");
}

}  // namespace
}  // namespace Larkspan
