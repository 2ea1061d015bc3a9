/*
 * Feeds hand-written server replies to FlightServerResponseParser and checks the tables, flight
 * number and hash that come out. Rows of the summary data are grouped into tables by dataType, and
 * their "name=value;" text is split into cells. The number and the hash come back through
 * reference arguments, so tests give them odd starting values to show that they are overwritten.
 * The fixture captures the log, because a dropped row is reported there and not to the caller.
 */
#include "framework/flight/FlightServerResponseParser.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

// Takes the bare members of the result object, without braces, so a test can leave one out or give
// it a wrong type. Replies that are broken further out are written in full instead.
std::string reply(const std::string& resultMembers) {
    return R"({"status":"ok","timestamp":1,"result":{)" + resultMembers + "}}";
}

class FlightServerResponseParserTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::setConsoleEcho(false); }
    void TearDown() override { engine::Log::setConsoleEcho(true); }
    engine::LogCapture log;
};

TEST_F(FlightServerResponseParserTest, ReadsFlightNumberHashAndTables) {
    int flightNumber = -1;
    std::string hash = "stale";
    FlightDataMap tables = FlightServerResponseParser::ParseFlight(
        reply(R"("flight":12,"lastUpdateHash":"h","summaryData":[)"
              R"({"dataType":"GameConfig","dataValue":"pk_id=Speed;value=1.5;"},)"
              R"({"dataType":"EnableFeatures","dataValue":"pk_name=EnableNewUi;value=1;"},)"
              R"({"dataType":"GameConfig","dataValue":"pk_id=Lives;value=3;"}])"),
        flightNumber, hash);

    EXPECT_EQ(flightNumber, 12);
    EXPECT_EQ(hash, "h");
    ASSERT_EQ(tables.Count(), 2);
    std::vector<std::string> names;
    for (const auto& table : tables) names.push_back(table->TableName());
    // Tables keep the order in which their type first appears. The third row joins the existing
    // GameConfig table although another type stands between them, giving that table 2 rows.
    EXPECT_EQ(names, (std::vector<std::string>{"GameConfig", "EnableFeatures"}));
    auto game = tables.Find("GameConfig");
    EXPECT_EQ(game->PrimaryKeyName(), "pk_id");
    EXPECT_EQ(game->Count(), 2);
    // Cells are kept as text, "1.5" here, and converted when read through GetValue, where "1"
    // becomes true for a bool.
    EXPECT_EQ(game->GetRowData("Speed").Data().at("value"), "1.5");
    EXPECT_EQ(tables.Find("EnableFeatures")->PrimaryKeyName(), "pk_name");
    EXPECT_EQ(tables.Find("EnableFeatures")->GetValue<bool>("EnableNewUi", "value", false), true);
}

TEST_F(FlightServerResponseParserTest, FlightNumberAndHashForms) {
    struct Case {
        std::string members;
        int number;
        std::string hash;
    };
    // The number may be quoted and padded with blanks, so " 7 " reads as 7, and it may be
    // negative. A missing or null hash replaces the starting "x" with an empty string rather than
    // leaving it.
    const std::vector<Case> cases{
        {R"("flight":"12","summaryData":[])", 12, ""},
        {R"("flight":" 7 ","lastUpdateHash":null,"summaryData":[])", 7, ""},
        {R"("flight":-3,"lastUpdateHash":"abc","summaryData":[])", -3, "abc"},
    };
    for (const Case& c : cases) {
        int number = 0;
        std::string hash = "x";
        FlightServerResponseParser::ParseFlight(reply(c.members), number, hash);
        EXPECT_EQ(number, c.number) << c.members;
        EXPECT_EQ(hash, c.hash) << c.members;
    }
}

TEST_F(FlightServerResponseParserTest, MalformedRepliesFailWhole) {
    // A single bad part fails the whole reply. In the last entry the first row is well formed, but
    // the second contains "broken", a piece without "=", and the good row is not returned either.
    const std::vector<std::string> bad{
        R"({"status":"skip"})",
        "not json",
        reply(R"("summaryData":[])"),  // no flight
        reply(R"("flight":"twelve","summaryData":[])"),
        reply(R"("flight":"1.5","summaryData":[])"),
        reply(R"("flight":1,"summaryData":{})"),
        reply(R"("flight":1)"),
        reply(R"("flight":1,"summaryData":[5])"),
        reply(R"("flight":1,"summaryData":[{"dataType":"T"}])"),
        reply(R"("flight":1,"summaryData":[{"dataType":null,"dataValue":"pk_id=1;"}])"),
        reply(R"("flight":1,"summaryData":[{"dataType":"T","dataValue":"pk_id=1;"},{"dataType":"T","dataValue":"pk_id=2;broken;"}])"),
    };
    for (const std::string& text : bad) {
        int number = 0;
        std::string hash;
        EXPECT_ANY_THROW(FlightServerResponseParser::ParseFlight(text, number, hash)) << text;
    }
}

TEST_F(FlightServerResponseParserTest, RowsWithoutPrimaryKeyAreDroppedUntilATableHasOne) {
    FlightDataMap tables = FlightServerResponseParser::ParseFlight(
        reply(R"("flight":1,"summaryData":[)"
              R"({"dataType":"Skins","dataValue":"name=red;"},)"
              R"({"dataType":"Skins","dataValue":"pk_skin=blue;price=5;"},)"
              R"({"dataType":"Skins","dataValue":"name=green;"},)"
              R"({"dataType":"Other","dataValue":"value=1;pk_id=7"}])"));
    // The red row comes before Skins has a primary key, so it is dropped and logged with its text.
    // Blue then sets pk_skin, and green, arriving later without it, is kept under an empty key;
    // the total of 1 shows that green is not logged.
    EXPECT_EQ(log.count("Flight> Primary key not found name=red;"), 1);
    EXPECT_EQ(log.count("Primary key not found"), 1);
    auto skins = tables.Find("Skins");
    ASSERT_NE(skins, nullptr);
    EXPECT_EQ(skins->PrimaryKeyName(), "pk_skin");
    std::vector<std::string> keys;
    for (const auto& row : *skins) keys.push_back(row.Key());
    EXPECT_EQ(keys, (std::vector<std::string>{"blue", ""}));  // a later row without the key: ""
    // The key pair found last, without its ";", is lost when stored.
    auto other = tables.Find("Other");
    EXPECT_EQ(other->PrimaryKeyName(), "pk_id");
    EXPECT_TRUE(other->ContainsKey(""));
}

TEST_F(FlightServerResponseParserTest, NoPrimaryKeyFormKeysRowsByPositionInTheWholeReply) {
    std::string hash;
    // This form needs no flight member, whereas ParseFlight throws without one.
    FlightDataMap tables = FlightServerResponseParser::ParseFlightNoPrimaryKey(
        reply(R"("lastUpdateHash":"p","summaryData":[)"
              R"({"dataType":"games","dataValue":"title=A;"},)"
              R"({"dataType":"games","dataValue":"title=B;"},)"
              R"({"dataType":"videos","dataValue":"title=C;"}])"),
        hash);
    EXPECT_EQ(hash, "p");
    EXPECT_EQ(tables.Find("games")->PrimaryKeyName(), "pk_id");
    EXPECT_EQ(tables.Find("games")->GetRowData("0").Data().at("title"), "A");
    EXPECT_EQ(tables.Find("games")->GetRowData("1").Data().at("title"), "B");
    // The position counts across tables, not within one: C is the first video but the third row of
    // the reply, so its key is "2".
    EXPECT_EQ(tables.Find("videos")->GetRowData("2").Data().at("title"), "C");
    EXPECT_FALSE(log.contains("Primary key not found"));
}

TEST_F(FlightServerResponseParserTest, FindsTheFirstPrimaryKeyName) {
    struct Case {
        std::string row, key;
    };
    // The first name starting with pk_ wins, so pk_name beats the later pk_id. Neither "=" nor a
    // closing ";" is needed, and a pk_ inside a value, as in "value=pk_x;", does not count.
    for (const Case& c : std::vector<Case>{{"pk_id=1;value=2;", "pk_id"},
                                           {"value=2;pk_name=x;pk_id=1;", "pk_name"},
                                           {"value=1;pk_id=7", "pk_id"},
                                           {"pk_flag;", "pk_flag"},
                                           {"value=pk_x;", ""},
                                           {"", ""}}) {
        EXPECT_EQ(FlightServerResponseParser::FindPrimaryKey(c.row), c.key) << c.row;
    }
}

}  // namespace
}  // namespace Larkspan
