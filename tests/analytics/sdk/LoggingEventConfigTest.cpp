/*
 * Feeds flight replies to the flight store and checks the numbers LoggingEventConfig reads from
 * its table, then checks its list parser on its own. Reply and Row build the JSON,
 * ParseTextFlightData stores it, and OnFlightUpdateEvent puts it into force; until that event is
 * posted, reads keep giving the old numbers. A missing table, row or column, or a cell that is no
 * 32-bit number, gives the default of 10.
 */
#include "analytics/sdk/LoggingEventConfig.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// The rows are pasted in as they are, so several have to be joined with commas by the caller.
std::string Reply(const std::string& rows) {
    return R"({"result":{"flight":4,"lastUpdateHash":"h","summaryData":[)" + rows + "]}}";
}

// Cells are name=value pairs that each end in a semicolon, such as "pk_id=Speed;value=3;". They
// are not escaped, so a quote or backslash in them would break the JSON.
std::string Row(const std::string& table, const std::string& cells) {
    return R"({"dataType":")" + table + R"(","dataValue":")" + cells + R"("})";
}

struct LoggingEventConfigTest : ::testing::Test {
    engine::testing::TestApp app;
    LoggingEventConfigTest() { testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}}); }
    // A new flight comes into force, as the flight store applies one.
    static void Apply(const std::string& rows) {
        GlobalContext::Flight().ParseTextFlightData(Reply(rows));
        EventCenter::PostEvent<OnFlightUpdateEvent>();
    }
};

TEST_F(LoggingEventConfigTest, WithoutTheTableBothNumbersAreTen) {
    Apply(Row("GameConfig", "pk_id=Speed;value=3;"));
    EXPECT_EQ(LoggingEventConfig::FlightConfigTable(), nullptr);
    EXPECT_EQ(LoggingEventConfig::FirstNRv(), 10);
    EXPECT_EQ(LoggingEventConfig::GameCompleteLevel(), 10);
}

TEST_F(LoggingEventConfigTest, AnAppliedFlightUpdateChangesTheNumbersWithoutARestart) {
    EXPECT_EQ(LoggingEventConfig::GameCompleteLevel(), 10);
    // Parsed without posting the event, unlike Apply, so that the state between the two steps can
    // be checked.
    GlobalContext::Flight().ParseTextFlightData(
        Reply(Row(LoggingEventConfig::TABLE, "pk_id=GameComplete;value=14;") + "," +
              Row(LoggingEventConfig::TABLE, "pk_id=TenjinFirstNRv;value=3;")));
    EXPECT_EQ(LoggingEventConfig::GameCompleteLevel(), 10) << "the new tables count once the update is applied";
    EventCenter::PostEvent<OnFlightUpdateEvent>();
    EXPECT_EQ(LoggingEventConfig::GameCompleteLevel(), 14);
    EXPECT_EQ(LoggingEventConfig::FirstNRv(), 3);

    Apply(Row(LoggingEventConfig::TABLE, "pk_id=GameComplete;value=20;"));
    EXPECT_EQ(LoggingEventConfig::GameCompleteLevel(), 20);
    // Capture starts after the update and the other read, so the line has to come from reading the
    // missing row.
    engine::LogCapture log;
    EXPECT_EQ(LoggingEventConfig::FirstNRv(), 10) << "a row the new flight lacks is back to its default";
    EXPECT_TRUE(log.contains("Value LoggingEventConfig.TenjinFirstNRv doesn't exist"));
}

TEST_F(LoggingEventConfigTest, ABadCellGivesTheDefaultWithALine) {
    struct Case {
        const char* cells;
        const char* line;
    };
    // The first cell is not a number, the second is one but exceeds 32 bits, and the third row has
    // no value column. The last gets a different line from the other two.
    const Case cases[] = {
        {"pk_id=GameComplete;value=many;", "Get flight value error"},
        {"pk_id=GameComplete;value=99999999999;", "Get flight value error"},
        {"pk_id=GameComplete;other=12;", "Column GameComplete.value doesn't exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        Apply(Row(LoggingEventConfig::TABLE, c.cells));
        engine::LogCapture log;
        EXPECT_EQ(LoggingEventConfig::GameCompleteLevel(), 10);
        EXPECT_TRUE(log.contains(c.line));
    }
}

TEST(LoggingEventConfigList, ConvertStringToListDropsEmptyPiecesAndTrims) {
    struct Case {
        const char* input;
        std::vector<int32_t> numbers;
    };
    // The first input splits into " 1 ", "2", "" and " 3 "; the empty piece goes and the rest are
    // trimmed to 1, 2 and 3. The last one holds the largest 32-bit value.
    const Case cases[] = {
        {" 1 ,2,, 3 ", {1, 2, 3}},
        {"", {}},
        {",,", {}},
        {"-4,2147483647", {-4, 2147483647}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(LoggingEventConfig::ConvertStringToList(c.input), c.numbers);
    }
    EXPECT_THROW(LoggingEventConfig::ConvertStringToList("1,x,3"), std::invalid_argument);
    // A piece of blanks is not empty when pieces are dropped, so it reaches the number parser and
    // throws, unlike the ",," input above.
    EXPECT_THROW(LoggingEventConfig::ConvertStringToList("1, ,3"), std::invalid_argument);
    // Leading digits are not enough; the whole piece has to be a number.
    EXPECT_THROW(LoggingEventConfig::ConvertStringToList("12abc"), std::invalid_argument);
    // One above the largest 32-bit value, which is told apart from bad text by the exception type.
    EXPECT_THROW(LoggingEventConfig::ConvertStringToList("2147483648"), std::out_of_range);
}

}  // namespace
}  // namespace Larkspan
