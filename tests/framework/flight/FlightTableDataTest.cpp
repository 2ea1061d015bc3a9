/*
 * Builds flight tables from "name=value;" row texts and checks how a text becomes a key with
 * cells, what a malformed text or a repeated key does, and how cell text is converted to the type
 * the caller asks for. Each test fills its own table through AddData and reads it back through the
 * table or through a row reference taken from it. A failed typed lookup returns the caller's
 * fallback, so the captured "Flight>" lines are what tells one kind of failure from another.
 */
#include "framework/flight/FlightTableData.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

// The warnings are written in debug builds only: a development device whatever the build kind.
class FlightTableDataTest : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    engine::LogCapture log;
};

TEST_F(FlightTableDataTest, SplitsRowTextsIntoKeyAndCells) {
    struct Case {
        std::string row;
        std::string key;
        // Compared as a whole map, so a surplus cell fails a case just as a missing one does.
        std::map<std::string, std::string> cells;
    };
    const std::vector<Case> cases{
        {"pk_id=7;value=1;", "7", {{"value", "1"}}},
        {"pk_id=7;value=1", "7", {}},  // no final ";": the last pair is lost
        {"pk_id=u;url=a=b;", "u", {{"url", "a"}}},  // a value cannot hold "="
        {"value=1;pk_id=7", "", {{"value", "1"}}},  // the key pair is the lost last one
        {"name=x;", "", {{"name", "x"}}},  // no primary-key pair: the empty key
        {"pk_id=1;a=1;a=2;b=;", "1", {{"a", "2"}, {"b", ""}}},  // a repeated name keeps the last value
    };
    for (const Case& c : cases) {
        FlightTableData table("T", "pk_id");
        table.AddData(c.row);
        // Stops before the lookup when no row was stored; GetRowData throws std::out_of_range for
        // an unknown key.
        ASSERT_EQ(table.Count(), 1) << c.row;
        const FlightRowData& row = table.GetRowData(c.key);
        EXPECT_EQ(row.Key(), c.key) << c.row;
        EXPECT_EQ(row.Data(), c.cells) << c.row;
        // The primary-key column is never among the cells.
        EXPECT_EQ(row.Data().count("pk_id"), 0u) << c.row;
    }
}

TEST_F(FlightTableDataTest, PairWithoutEqualsFailsAndLeavesTableUnchanged) {
    // Each text holds one piece without "=": the empty piece between two semicolons, "word", and
    // the empty piece before a lone semicolon.
    for (const std::string bad : {"pk_id=1;;value=2;", "pk_id=1;word;", ";"}) {
        FlightTableData table("T", "pk_id");
        table.AddData("pk_id=0;value=0;");
        EXPECT_THROW(table.AddData(bad), std::invalid_argument) << bad;
        // The first two bad texts begin with a valid key pair, so a count still at 1 shows that no
        // half-read row was stored.
        EXPECT_EQ(table.Count(), 1) << bad;
    }
}

TEST_F(FlightTableDataTest, DuplicateKeyReplacesRowInItsFirstPlace) {
    FlightTableData table("T", "pk_id");
    table.AddData("pk_id=7;value=old;extra=1;");
    table.AddData("pk_id=8;value=eight;");
    table.AddData("pk_id=7;value=new;");
    std::vector<std::string> keys;
    for (const FlightRowData& row : table) keys.push_back(row.Key());
    EXPECT_EQ(keys, (std::vector<std::string>{"7", "8"}));
    // The later row replaces the earlier one whole; "extra" is gone because cells are not merged.
    EXPECT_EQ(table.GetRowData("7").Data(), (std::map<std::string, std::string>{{"value", "new"}}));

    const FlightRowData* row = nullptr;
    EXPECT_TRUE(table.TryGetRowData("8", row));
    EXPECT_EQ(row->Data().at("value"), "eight");
    // A failed lookup sets the pointer to null, so it does not keep pointing at row 8 from the
    // call above.
    EXPECT_FALSE(table.TryGetRowData("9", row));
    EXPECT_EQ(row, nullptr);
    EXPECT_FALSE(table.ContainsKey("9"));
    EXPECT_THROW(table.GetRowData("9"), std::out_of_range);
}

TEST_F(FlightTableDataTest, TypedLookupsConvertOrFallBackWithTheirLogLines) {
    FlightTableData table("GameConfig", "pk_id");
    table.AddData("pk_id=7;value=1;ratio=1.5;name=Ball;mode=2;");

    EXPECT_TRUE(table.GetValue<bool>("7", "value", false));
    EXPECT_EQ(table.GetValue<int>("7", "value", 0), 1);
    EXPECT_FLOAT_EQ(table.GetValue<float>("7", "ratio", 0.f), 1.5f);
    EXPECT_EQ(table.GetValue<std::string>("7", "name", std::string("none")), "Ball");
    enum class Mode { A = 0, B = 1, C = 2 };
    // An enum is read from its number: the text "2" gives Mode::C.
    EXPECT_EQ(table.GetValue<Mode>("7", "mode", Mode::A), Mode::C);
    // Must stand before the loop below, which clears the log.
    EXPECT_FALSE(log.contains("Flight>"));

    struct Case {
        std::string key, column;
        bool warn;
        std::string line;
        engine::LogLevel level;
    };
    // The fallback 42 occurs nowhere in the row, so getting it back means that no cell was used.
    // The text "1.5" is an error for int rather than being cut to 1, and the key column cannot be
    // read as a cell: 7.pk_id gives 42, not 7.
    const std::vector<Case> cases{
        {"7", "ratio", true, "Flight> Get flight value error: tableName=GameConfig, key=7, column=ratio, data=1.5, error=",
         engine::LogLevel::Error},
        {"7", "missing", true, "Flight> Column 7.missing doesn't exist", engine::LogLevel::Warning},
        {"8", "value", true, "Flight> Value GameConfig.8 doesn't exist", engine::LogLevel::Warning},
        {"8", "value", false, "", engine::LogLevel::Warning},
        {"7", "pk_id", false, "", engine::LogLevel::Warning},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(table.GetValue<int>(c.key, c.column, 42, c.warn), 42) << c.key << "." << c.column;
        std::vector<engine::LogEntry> entries;
        for (const auto& e : log.entries())
            if (e.message.rfind("Flight>", 0) == 0) entries.push_back(e);
        if (c.line.empty()) {
            EXPECT_TRUE(entries.empty()) << c.key << "." << c.column;
            continue;
        }
        std::string all;
        for (const auto& e : entries) all += e.message + "\n";
        ASSERT_EQ(entries.size(), 1u) << c.key << "." << c.column << "\n" << all;
        // Only the start is compared, because the text after "error=" comes from the failed
        // conversion.
        EXPECT_EQ(entries[0].message.rfind(c.line, 0), 0u) << entries[0].message;
        EXPECT_EQ(entries[0].level, c.level);
    }
}

TEST_F(FlightTableDataTest, RowLookupWarnsForAMissingColumnWhateverTheCaller) {
    FlightTableData table("T", "pk_id");
    table.AddData("pk_id=7;value=1;speed=fast;");
    const FlightRowData& row = table.GetRowData("7");
    EXPECT_DOUBLE_EQ(row.GetValue<double>("value", 0.0), 1.0);
    EXPECT_FALSE(log.contains("Flight>"));

    EXPECT_FLOAT_EQ(row.GetValue<float>("gone", 2.5f), 2.5f);
    EXPECT_TRUE(log.contains("Flight> Column 7.gone doesn't exist"));
    // The row's own conversion error has another format than the table's: spaces around "=" and no
    // table name.
    EXPECT_EQ(row.GetValue<int>("speed", -1), -1);
    EXPECT_TRUE(log.contains("Flight> Get flight value error: key = 7, column = speed, error = "));
}

}  // namespace
}  // namespace Larkspan
