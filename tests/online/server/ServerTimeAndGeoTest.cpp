/*
 * Checks the clock that is set from a server reply and the country lookup that is cached in the
 * settings. Some tests pass a reply straight to the finish handler, so no transfer is involved;
 * others run a loopback server and step the app until the answer has come through the real request
 * path. In both, a caller leaves a callback, a reply updates the shared state (the clock's anchor
 * or the cached code), and the waiting callbacks then run. The helpers are reached through
 * Instance(), so each test sets up its app and environment before it touches them.
 */
#include "online/server/GeoHelper.h"
#include "online/server/ServerTimeHelper.h"

#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveKeys.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/online/support/StepUntil.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// A match needs at least one digit and then three semicolons directly after the digits. In
// "timestamp=12;timestamp=13;;;" the 12 is followed by a single semicolon, so the search moves on
// and finds 13.
TEST(ServerTimeHelperTest, TimestampIsTheFirstWellFormedMatch) {
    struct Case {
        const char* reply;
        bool found;
        long long seconds;
    };
    // The 20-digit value does not fit 64 bits and is refused. 9223372036854775807 does fit but is
    // refused too, while 253402300799 is accepted, so the upper limit lies between those two and
    // below the range of the type.
    const Case cases[] = {
        {"timestamp=1000;;;", true, 1000},
        {"status=ok;;;timestamp=1700000000;;;zone=utc", true, 1700000000},
        {"timestamp=;;;timestamp=42;;;", true, 42},
        {"timestamp=12;timestamp=13;;;", true, 13},
        {"timestamp=99", false, 0},
        {"", false, 0},
        {"timestamp=99999999999999999999;;;", false, 0},
        {"timestamp=9223372036854775807;;;", false, 0},
        {"timestamp=253402300799;;;", true, 253402300799},
    };
    for (const auto& c : cases) {
        std::int64_t seconds = 0;
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ServerTimeHelper::ParseTimestamp(c.reply, seconds), c.found);
        // The output is compared for accepted replies alone; what a refused reply leaves in it is
        // not pinned down here.
        if (c.found) {
            EXPECT_EQ(seconds, c.seconds);
        }
    }
}

TEST(ServerTimeHelperTest, AnsweredRequestsReleaseTheWaitersAndAnchorTheClock) {
    engine::testing::TestApp app;
    testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    ServerTimeHelper& time = ServerTimeHelper::Instance();
    int released = 0;
    time.GetServerTime([&] { ++released; });
    time.GetServerTime([&] { ++released; });
    // The handler is called by hand in place of a finished transfer. After a failure the two
    // callbacks stay queued, which is why the next success brings the count from 0 straight to 2.
    time.OnGetServerTimeFinished(false, "", "0:offline");
    EXPECT_EQ(released, 0) << "a failed request keeps its waiters";
    time.OnGetServerTimeFinished(true, "a=1;;;timestamp=1000;;;", "");
    EXPECT_EQ(released, 2);
    EXPECT_TRUE(time.IsServerTimeSynced());
    // 363 steps of 0.25 s make 90.75 s. Added to the anchor of 1000 this gives 1090.75, and the
    // expected 1090 shows that the fraction is cut off, not rounded up.
    for (int i = 0; i < 363; ++i) app.step(0.25);
    EXPECT_EQ(time.ServerTimestamp(), 1090);
    EXPECT_EQ(time.ServerDateTime(), engine::DateTime::fromUnixSeconds(1090));

    engine::LogCapture log;
    time.GetServerTime([&] { ++released; });
    // The reply arrived but holds no timestamp. Unlike a failed transfer it lets the waiter go,
    // and the anchor from the earlier reply stays in force, so the clock still counts as synced.
    time.OnGetServerTimeFinished(true, "no time here", "");
    EXPECT_EQ(released, 3) << "an unreadable answer still releases";
    EXPECT_TRUE(time.IsServerTimeSynced());
    EXPECT_TRUE(log.contains("Parse server time failed"));
}

TEST(ServerTimeHelperTest, BeforeAnySyncTheClockCountsFromZeroAndSaysSo) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    // Two seconds of app time and no reply put the clock two seconds after the Unix epoch, hence
    // the year 1970.
    app.step(2.0);
    engine::LogCapture log;
    engine::DateTime when = ServerTimeHelper::Instance().ServerDateTime();
    EXPECT_EQ(when.year(), 1970);
    // A single ServerDateTime() call logs the warning exactly twice, so a change in how it reads
    // the timestamp can break this count.
    EXPECT_EQ(log.count("is not synced yet"), 2);
}

TEST(ServerTimeHelperTest, TheRequestIsOneUnsignedField) {
    engine::testing::TestApp app;
    testing::useTestEnvironment();
    testing::SigningServer server("k1k2k3");
    testing::pointEndpointsAt(server);
    // This request goes out without a signature, so the server has to be told to accept it as it
    // is.
    server.requireSignature(false);
    server.reply("/API_GET_SERVER_SIDE_TIMESTAMP", testing::replyOf(200, "timestamp=1234;;;"));
    // Requests run on the global context.
    GlobalContext::CreateGlobalContext();
    bool done = false;
    ServerTimeHelper::Instance().GetServerTime([&] { done = true; });
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return done; }));
    auto sent = server.requests("/API_GET_SERVER_SIDE_TIMESTAMP");
    ASSERT_EQ(sent.size(), 1u);
    // The whole form is compared, so any additional field, a signature included, fails the test.
    EXPECT_EQ(sent[0].form, (test_support::LoopbackServer::Fields{{"format", "unixstamp"}}));
    EXPECT_EQ(ServerTimeHelper::Instance().ServerTimestamp(), 1234);
}

TEST(GeoHelperTest, CachedCountryAnswersAtOnceWithoutARequest) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    // The cache is filled before the lookup. With false as the second argument a cached code is
    // enough to answer.
    engine::Settings::setString(SaveKeys::GEO_CACHED_COUNTRY_CODE, "DE");
    std::vector<std::optional<std::string>> answers;
    GeoHelper::Instance().GetCountryCode([&](const std::optional<std::string>& code) { answers.push_back(code); }, false);
    // Nothing steps the app between the call and this check, so the callback must have run inside
    // GetCountryCode, and exactly once.
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"DE"}));
    EXPECT_EQ(GeoHelper::Instance().CountryCode(), "DE");
}

TEST(GeoHelperTest, RepliesFillTheCacheAndFailuresNeverClearIt) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    GlobalContext::CreateGlobalContext();
    GeoHelper& geo = GeoHelper::Instance();
    std::vector<std::optional<std::string>> answers;
    auto record = [&](const std::optional<std::string>& code) { answers.push_back(code); };

    // The cache is empty here, so even with false a request has to be made. It fails, and the
    // waiter gets nullopt, which is kept distinct from an empty string.
    geo.GetCountryCode(record, false);
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return !answers.empty(); }));
    EXPECT_EQ(answers.back(), std::nullopt) << "offline";
    EXPECT_FALSE(engine::Settings::hasKey(SaveKeys::GEO_CACHED_COUNTRY_CODE));

    // With true the answer comes from the reply even when a code is cached. From here on the app
    // is no longer stepped, so the answers come from the handler calls made by hand.
    geo.GetCountryCode(record, true);
    geo.OnCountryCodeReceived(true, testing::okEnvelope(R"({"countryCode":"FR"})"), "");
    EXPECT_EQ(answers.back(), "FR");
    EXPECT_EQ(engine::Settings::getString(SaveKeys::GEO_CACHED_COUNTRY_CODE), "FR");

    geo.GetCountryCode(record, true);
    // A reply that arrives without a countryCode answers with an empty string, while a failed
    // transfer answers with nullopt. Callers can tell the two apart, and neither touches the
    // stored FR.
    geo.OnCountryCodeReceived(true, testing::okEnvelope(R"({"country":"IT"})"), "");
    EXPECT_EQ(answers.back(), "");
    // Codes that are no country code are refused like a reply without one; the cache keeps FR.
    for (const char* bad : {R"("D\u0000")", R"("U\nS")", R"("")", R"("X")", R"("ABCDEF")", "12"}) {
        SCOPED_TRACE(bad);
        engine::LogCapture log;
        geo.GetCountryCode(record, true);
        // Each sample is pasted in as raw JSON, quotes included, so 12 reaches the parser as a
        // number and not as a string. The others are strings with a control character inside or
        // with a length of 0, 1 or 6.
        geo.OnCountryCodeReceived(true, testing::okEnvelope(std::string(R"({"countryCode":)") + bad + "}"), "");
        EXPECT_EQ(answers.back(), "");
        // The code held by the helper and the one in the settings are checked separately, because
        // a refused reply must change neither of them.
        EXPECT_EQ(geo.CountryCode(), "FR");
        EXPECT_EQ(engine::Settings::getString(SaveKeys::GEO_CACHED_COUNTRY_CODE), "FR");
        EXPECT_TRUE(log.contains("Get country code failed, result length = "));
    }
    geo.GetCountryCode(record, true);
    geo.OnCountryCodeReceived(false, "", "0:down");
    EXPECT_EQ(answers.back(), std::nullopt);
    EXPECT_EQ(geo.CountryCode(), "FR");
    EXPECT_EQ(engine::Settings::getString(SaveKeys::GEO_CACHED_COUNTRY_CODE), "FR");
}

// Two callers before the first answer: two requests, and the first answer releases both.
TEST(ServerTimeHelperTest, TwoCallersBeforeTheFirstReplyAreBothAnsweredByIt) {
    engine::testing::TestApp app;
    testing::useTestEnvironment();
    testing::SigningServer server("k1k2k3");
    testing::pointEndpointsAt(server);
    server.requireSignature(false);
    // The replies are handed out in order of arrival. The delay on the second one keeps the 1000
    // ahead of the 5000.
    server.replies("/API_GET_SERVER_SIDE_TIMESTAMP",
                   {testing::replyOf(200, "zone=utc;;;timestamp=1000;;;"),
                    // Later than the first, whichever of the two posts arrives first.
                    testing::replyOf(200, "timestamp=5000;;;", 0.2)});
    GlobalContext::CreateGlobalContext();
    ServerTimeHelper& time = ServerTimeHelper::Instance();
    std::vector<std::string> released;
    // Each callback notes the clock at the moment it is released. Had the second waiter been held
    // for its own reply, it would have recorded 5000 or later instead of 1000.
    time.GetServerTime([&] { released.push_back("first at " + std::to_string(time.ServerTimestamp())); });
    time.GetServerTime([&] { released.push_back("second at " + std::to_string(time.ServerTimestamp())); });
    int ready = 0;
    // This call waits without asking: the server still sees two requests, one for each
    // GetServerTime, and the callback is released along with the others.
    time.WaitServerTimeReady([&] { ++ready; });
    // Waiting for both transfers to settle gives the second reply its chance to release someone
    // again, so the check on the released list also catches a callback that runs twice.
    ASSERT_TRUE(testing::stepUntil(app, [&] {
        return server.requests("/API_GET_SERVER_SIDE_TIMESTAMP").size() == 2 && testing::transfersSettled();
    }));
    EXPECT_EQ(released, (std::vector<std::string>{"first at 1000", "second at 1000"})) << "none after the second";
    EXPECT_EQ(ready, 1);
    // A lower bound is used because app time may have passed since the second reply set the
    // anchor.
    EXPECT_GE(time.ServerTimestamp(), 5000) << "the second answer re-anchors the clock";
    // The app is not stepped before the next check, so the callback has to run within this call.
    time.WaitServerTimeReady([&] { ++ready; });
    EXPECT_EQ(ready, 2) << "at once when synced";
}

// A failing waiter stops the ones after it and is logged.
TEST(ServerTimeHelperTest, AWaiterThatThrowsIsLoggedAndStopsTheRest) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    ServerTimeHelper& time = ServerTimeHelper::Instance();
    std::vector<int> ran;
    time.WaitServerTimeReady([&] { ran.push_back(1); });
    time.WaitServerTimeReady([&] { throw std::runtime_error("boom"); });
    time.WaitServerTimeReady([&] { ran.push_back(3); });
    engine::LogCapture log;
    // The waiters run in the order they were added. The exception is caught inside the handler and
    // does not reach the test, but the third callback is given up: the list holds 1 and never gets
    // 3.
    time.OnGetServerTimeFinished(true, "timestamp=7;;;", "");
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_TRUE(log.contains("Callback failed: error = boom"));
}

TEST(GeoHelperTest, TheRequestCarriesTheLocalTimeAndEveryWaiterHearsTheFirstReply) {
    engine::testing::TestApp app;
    testing::useTestEnvironment();
    testing::SigningServer server("k1k2k3");
    testing::pointEndpointsAt(server);
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    server.reply("/API_GET_COUNTRY_WITH_IP", testing::replyOf(200, testing::okEnvelope(R"({"countryCode":"DE"})")));
    // The clock is set before the requests are built, because the fields checked at the end are
    // derived from it.
    app.clock().setUtcNow(engine::DateTime::parse("2025-03-04 05:06:07.089").value().toTimePoint());
    GlobalContext::CreateGlobalContext();
    // Taken before the calls and without stepping the app in between, so it is the same instant
    // that the first request reads.
    engine::DateTime localNow = engine::DateTime::now();
    std::vector<std::string> answers;
    // A nullopt would show up as "a:null", so a failed lookup cannot be mistaken for an empty
    // code.
    GeoHelper::Instance().GetCountryCode([&](const auto& code) { answers.push_back("a:" + code.value_or("null")); }, false);
    GeoHelper::Instance().GetCountryCode([&](const auto& code) { answers.push_back("b:" + code.value_or("null")); }, false);
    // The first reply serves both waiters; the second call's request may still be on its way.
    ASSERT_TRUE(testing::stepUntil(app, [&] {
        return answers.size() >= 2 && server.requests("/API_GET_COUNTRY_WITH_IP").size() == 2 && testing::transfersSettled();
    }));
    EXPECT_EQ(answers, (std::vector<std::string>{"a:DE", "b:DE"})) << "none after the second reply";
    auto sent = server.requests("/API_GET_COUNTRY_WITH_IP");
    ASSERT_EQ(sent.size(), 2u) << "each call without a cache asks";
    // The server was not told to skip signatures here, unlike in the server time tests, so this
    // lookup has to be signed correctly.
    EXPECT_EQ(server.badSignatures(), 0);
    EXPECT_EQ(sent[0].field("appName"), "tower");
    // The field named ipAddress carries the local time in ticks, not an address.
    EXPECT_EQ(sent[0].field("ipAddress"), std::to_string(localNow.ticks()));
    // The timestamp field holds just the millisecond part of the clock: 05:06:07.089 gives "89".
    EXPECT_EQ(sent[0].field("timestamp"), "89");
    EXPECT_EQ(engine::Settings::getString(SaveKeys::GEO_CACHED_COUNTRY_CODE), "DE");
}

}  // namespace
}  // namespace Larkspan
