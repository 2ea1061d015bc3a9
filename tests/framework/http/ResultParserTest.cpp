/*
 * Feeds reply bodies as plain text to the parser and checks the record or payload that comes out,
 * without any network. A reply is read either as a status with result and timestamp or as an error
 * object, and success needs the first form with status "ok". Failures surface in two ways:
 * ParseResult describes them in errorMessage and logs nothing, while the payload functions log a
 * "Server>" line and return something empty.
 */
#include "framework/http/ResultParser.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

class ResultParserTest : public ::testing::Test {
protected:
    // The echo switch belongs to the whole process, so TearDown turns it on again for the tests
    // that follow. Entries still reach the capture.
    void SetUp() override { engine::Log::setConsoleEcho(false); }
    void TearDown() override { engine::Log::setConsoleEcho(true); }
    engine::LogCapture log;
};

TEST_F(ResultParserTest, ReadsTheEnvelope) {
    struct Case {
        std::string body;
        bool success;
        std::int64_t timestamp;
        std::string code, message, details;
        bool parseFailure;  // errorMessage holds a description
    };
    // Timestamps are neither rounded nor converted: 42.5 and "42" both fail. What was read before
    // a failure stays, as with timestamp 42 beside a null status, or code E1 when the message is
    // absent. A null message counts as empty and is no failure. With status "fail" the error
    // object is left unread, so its code does not appear.
    const std::vector<Case> cases{
        {R"({"status":"ok","result":{},"timestamp":42})", true, 42, "", "", "", false},
        {R"({"status":"ok","result":[1],"timestamp":-7})", true, -7, "", "", "", false},
        {R"({"status":"ok","result":{},"timestamp":42.5})", false, 0, "", "", "", true},
        {R"({"status":"ok","result":{},"timestamp":"42"})", false, 0, "", "", "", true},
        {R"({"status":null,"result":{},"timestamp":42})", false, 42, "", "", "", true},
        {R"({"status":"fail","result":{},"timestamp":1,"error":{"code":"E1","message":"m","details":"d"}})", false, 1,
         "", "", "", false},
        {R"({"error":{"code":"E1","message":"m","details":"d"}})", false, 0, "E1", "m", "d", false},
        {R"({"error":{"code":"E1","message":null,"details":"d"}})", false, 0, "E1", "", "d", false},
        {R"({"error":{"code":"E1"}})", false, 0, "E1", "", "", true},
        {R"({"error":{"code":5,"message":"m","details":"d"}})", false, 0, "", "", "", true},
        {R"({"error":"boom"})", false, 0, "", "", "", true},
        {R"({"status":"ok","result":{}})", false, 0, "", "", "", false},  // neither form: no error fields
        {R"([1,2])", false, 0, "", "", "", true},
        {"<html>502</html>", false, 0, "", "", "", true},
        {"", false, 0, "", "", "", true},
    };
    for (const Case& c : cases) {
        HttpRequestResult r = ResultParser::ParseResult<HttpRequestResult>(true, c.body, "");
        EXPECT_EQ(r.isSuccess, c.success) << c.body;
        EXPECT_EQ(r.timestamp, c.timestamp) << c.body;
        EXPECT_EQ(r.errorCode, c.code) << c.body;
        // Only the presence of a description is checked, not its wording.
        if (c.parseFailure)
            EXPECT_FALSE(r.errorMessage.empty()) << c.body;
        else
            EXPECT_EQ(r.errorMessage, c.message) << c.body;
        EXPECT_EQ(r.errorDetails, c.details) << c.body;
        // The raw body is kept even when it could not be read.
        EXPECT_EQ(r.requestResult, c.body);
        EXPECT_EQ(r.requestError, "");
    }
    EXPECT_FALSE(log.contains("Server>"));
}

TEST_F(ResultParserTest, FailedPostIsNotReadAndDerivedRecordsWork) {
    // The parser fills the inherited fields of whatever record type it is given; a member it does
    // not know keeps its initial value.
    struct Login : HttpRequestResult {
        std::string token = "unset";
    };
    // The body alone would parse as a success with timestamp 1; since the post failed, it is kept
    // as text and the timestamp stays 0.
    Login r = ResultParser::ParseResult<Login>(false, R"({"status":"ok","result":{},"timestamp":1})", "500:boom");
    EXPECT_FALSE(r.isSuccess);
    EXPECT_EQ(r.timestamp, 0);
    EXPECT_EQ(r.requestError, "500:boom");
    EXPECT_EQ(r.requestResult, R"({"status":"ok","result":{},"timestamp":1})");
    EXPECT_EQ(r.token, "unset");
    // The text lists the base fields only, so neither the token nor the timestamp appears.
    EXPECT_EQ(r.ToString(),
              R"(isSuccess=False,requestResult={"status":"ok","result":{},"timestamp":1},requestError=500:boom,)"
              "errorCode=,errorMessage=,errorDetails=");
}

TEST_F(ResultParserTest, PayloadAsDictionary) {
    auto map = ResultParser::ParseDictionary(R"({"status":"ok","result":{"a":2,"b":"x"},"timestamp":1})");
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->get("a"), engine::Value(2));
    EXPECT_EQ(map->get("b"), engine::Value("x"));

    // A result that is present but no object gives an empty optional without a log line. A reply
    // with no readable result gives an empty map and an error line instead, as the next test
    // shows.
    for (const std::string body : {R"({"result":[1,2]})", R"({"result":null})", R"({"result":"text"})"}) {
        EXPECT_FALSE(ResultParser::ParseDictionary(body).has_value()) << body;
    }
    EXPECT_FALSE(log.contains("Server>"));
}

TEST_F(ResultParserTest, UnreadableRepliesAreLoggedWithoutTheirText) {
    const std::string secret = R"({"status":"ok","authToken":"tok-SECRET-123"})";  // no result
    // Three ways to fail: valid JSON without a result, text that is no JSON, and an array at the
    // top level.
    const std::vector<std::string> bodies{secret, "garbage tok-SECRET-123", R"(["tok-SECRET-123"])"};
    for (const std::string& body : bodies) {
        log.clear();
        auto map = ResultParser::ParseDictionary(body);
        ASSERT_TRUE(map.has_value()) << body;
        EXPECT_TRUE(map->empty());
        auto list = ResultParser::ParseDictionaryList(body);
        EXPECT_TRUE(list.empty());
        auto entries = log.entries();
        // One entry from each of the two calls above.
        ASSERT_EQ(entries.size(), 2u) << body;
        for (const auto& e : entries) {
            EXPECT_EQ(e.level, engine::LogLevel::Error);
            // The length stands in for the body: "garbage tok-SECRET-123" is reported as 22. The
            // error part must not quote the body either, which the search for "SECRET" checks.
            EXPECT_EQ(e.message.rfind("Server> Parse server result failed: response length = " +
                                          std::to_string(body.size()) + ", error = ",
                                      0),
                      0u)
                << e.message;
            EXPECT_EQ(e.message.find("SECRET"), std::string::npos) << e.message;
        }
    }
}

TEST_F(ResultParserTest, PayloadAsDictionaryList) {
    // Elements keep their positions: 1 and null become empty optionals, while {} becomes a
    // dictionary that is present but has no entries.
    auto list = ResultParser::ParseDictionaryList(R"({"result":[1,{"a":2},null,{}]})");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_FALSE(list[0].has_value());
    ASSERT_TRUE(list[1].has_value());
    EXPECT_EQ(list[1]->get("a"), engine::Value(2));
    EXPECT_FALSE(list[2].has_value());
    EXPECT_TRUE(list[3].has_value());

    // An object where a list is expected is logged as a failure, unlike the quiet empty optional
    // of ParseDictionary for a payload of the wrong kind.
    EXPECT_TRUE(ResultParser::ParseDictionaryList(R"({"result":{"a":1}})").empty());
    EXPECT_TRUE(log.contains("Parse server result failed"));
}

}  // namespace
}  // namespace Larkspan
