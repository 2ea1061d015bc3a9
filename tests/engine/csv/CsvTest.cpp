/*
 * Parses small CSV texts into rows of fields, then writes rows and parses them again to show that
 * quoting loses nothing. The delimiter is passed on each call, so reader and writer must be given
 * the same one.
 */
#include "engine/csv/Csv.h"

#include <gtest/gtest.h>

namespace {

using engine::CsvRow;

TEST(Csv, QuotedFieldsHoldDelimitersQuotesAndLineBreaks) {
    struct Case {
        const char* text;
        char delimiter;
        // Empty text gives no rows, but a lone line break gives one row with one empty field. A
        // final line break does not open another row.
        std::vector<CsvRow> rows;
    } cases[] = {
        {"a,b,c\n1,2,3\n", ',', {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"a;\"b;c\";\"say \"\"hi\"\"\"\r\nx;;", ';', {{"a", "b;c", "say \"hi\""}, {"x", "", ""}}},
        {"\"multi\nline\",z", ',', {{"multi\nline", "z"}}},
        {"one\rtwo", ',', {{"one"}, {"two"}}},
        {"a\tb", '\t', {{"a", "b"}}},
        {"", ',', {}},
        {"\n", ',', {{""}}},
        {"\"\"", ',', {{""}}},
        {"\"unterminated,x", ',', {{"unterminated,x"}}},
        {"ab\"c,d", ',', {{"ab\"c", "d"}}},
        {"\xC3\xA9,\xE4\xB8\xAD", ',', {{"\xC3\xA9", "\xE4\xB8\xAD"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::readCsv(c.text, c.delimiter), c.rows) << c.text;
}

TEST(Csv, WrittenRowsReadBack) {
    const CsvRow rows[] = {{"plain", "with,comma", "with \"quote\"", "line\nbreak", ""}, {"x"}};
    for (const auto& row : rows) {
        auto back = engine::readCsv(engine::writeCsvRow(row, ','), ',');
        // A single row shows that the line break inside a field was quoted and not taken as a row
        // end.
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], row);
    }
    EXPECT_EQ(engine::writeCsvRow({"a", "b;c"}, ';'), "a;\"b;c\"");
}

}  // namespace
