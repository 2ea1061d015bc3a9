/*
 * Checks the country lookup by IP from request to stored result, with a loopback server playing
 * the remote end. A lookup starts at FetchIfStale or Fetch, which hand back a shared promise; a
 * good reply puts the code and the fetch time in the settings and feeds
 * DeviceSpy::CountryISOString, whose changes the listener records. A failed lookup leaves the
 * stored pair alone. Transfers finish while frames are stepped, so a test has to settle the
 * promise before it reads the outcome.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/http/WebRequest.h"
#include "engine/io/Files.h"
#include "engine/settings/Settings.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/DeviceSpy.h"
#include "tests/mantle/Support.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

namespace Larkspan::Mantle {
namespace {

using GeoIP = DeviceSpy::GeoIP;
using State = Promise<std::string>::State;
using ::testing::ElementsAre;

// Handed to Configure and expected back in the posted form's hash field; the log is searched for
// it to show that it is never written there.
constexpr const char* kAuthenticator = "0123456789abcdef0123456789abcdef";

std::string Reply(const std::string& code) { return R"({"status":"ok","result":{"countryCode":")" + code + R"("}})"; }

// The lookup against a server on this machine, with the shared runner up and a mirror listener.
class GeoIPTest : public Testing::ConsoleRuntimeFixture {
protected:
    // The base fixture and the runner come first, and the endpoint is pointed at the local server
    // before any lookup can start. The listener goes in last and notes each change as
    // "name=value".
    void SetUp() override {
        ConsoleRuntimeFixture::SetUp();
        RunUntilRunner();
        GeoIP::Configure({server.url(""), kAuthenticator});
        listener = DeviceSpy::LittleBirdie::AddOnCheepCheep([this](const std::string& name, const Object& value) {
            const std::string* text = value.as<std::string>();
            heard.push_back(name + "=" + (text ? *text : "null"));
        });
    }
    void TearDown() override {
        // Transfers are ended before the base fixture takes down its own part.
        engine::WebRequest::shutdown();
        ConsoleRuntimeFixture::TearDown();
    }

    // Steps frames until the promise has been delivered (the transfer runs on a local server, see
    // test_support::stepUntil), and two more.
    bool Settle(const std::shared_ptr<Promise<std::string>>& p) {
        // Waits for both conditions, the promise being complete and the lookup no longer counting
        // as in flight. It gives false on a timeout. An aborted promise goes back to Pending, so
        // the abort test waits in another way.
        if (!test_support::stepUntil(*app, [&] { return p->IsCompleted() && !GeoIP::IsFetching(); })) return false;
        app->runFrames(2);
        return true;
    }
    // Records which callbacks ran and in what order. A failure is noted with its message, which is
    // empty when the lookup failed with the reply as its value.
    void Watch(const std::shared_ptr<Promise<std::string>>& p) {
        p->AddSucceeded([this](const std::string&) { ran.push_back("ok"); });
        p->AddFailed([this](const std::exception_ptr& ex) { ran.push_back("fail:" + Exceptions::MessageOf(ex)); });
        p->AddCompleted([this] { ran.push_back("done"); });
    }
    // Writes a stored lookup by hand, with the fetch time set back by the given age. Both keys are
    // needed for the lookup to count as fresh.
    static void StoreFetch(const std::string& code, TimeInterval age) {
        engine::Settings::setString(GeoIP::CACHED, code);
        DateTimes::SetPlayerPref(engine::DateTime::utcNow() - age, GeoIP::FETCHED_AT);
    }
    // Looks through the captured messages for the authenticator as a substring, so it is found
    // inside a longer line too.
    bool LogShowsTheAuthenticator() const {
        for (const std::string& line : capture->messages())
            if (line.find(kAuthenticator) != std::string::npos) return true;
        return false;
    }

    test_support::LoopbackServer server;
    DeviceSpy::LittleBirdie::ListenerId listener = 0;
    std::vector<std::string> heard;
    std::vector<std::string> ran;
};

TEST_F(GeoIPTest, AFirstRunPostsTheFixedFormAndStoresTheCodeAsReceived) {
    server.reply(GeoIP::ENDPOINT_PATH, {.status = 200, .body = Reply("us")});
    EXPECT_FALSE(GeoIP::HasFetched());
    // With no fetch time stored, the age is counted from the default date, which makes a first run
    // stale for any sensible limit.
    EXPECT_GT(GeoIP::TimeSinceLastFetched(), TimeInterval::Day * 700000) << "since 0001-01-01";
    auto p = GeoIP::FetchIfStale(TimeInterval::Day * 30);
    Watch(p);
    EXPECT_TRUE(GeoIP::IsFetching());
    ASSERT_TRUE(Settle(p));

    ASSERT_EQ(server.requestCount(), 1u);
    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/larkspanPlatform2/getCountryWithIP.php");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // The other three fields are posted empty; the hash is the authenticator itself.
    EXPECT_EQ(request.body, std::string("appName=&ipAddress=&timestamp=&hash=") + kAuthenticator);

    EXPECT_EQ(p->GetState(), State::Succeeded);
    // After a request the promise holds the whole reply, whereas a stored answer gives the bare
    // code, as the next test shows.
    EXPECT_EQ(p->Value(), Reply("us")) << "the reply text";
    EXPECT_THAT(ran, ElementsAre("ok", "done"));
    EXPECT_EQ(DeviceSpy::CountryISOString(), "us") << "not upper-cased";
    EXPECT_THAT(heard, ElementsAre("CountryISOString=us"));
    EXPECT_EQ(GeoIP::CachedValue(), "us");
    EXPECT_TRUE(GeoIP::HasFetched());
    EXPECT_TRUE(GeoIP::IsUsed());
    EXPECT_EQ(GeoIP::TimeSinceLastFetched(), TimeInterval::Zero);
    // Saved at once: the stored file already holds both keys.
    auto stored = engine::Files::readText(engine::Files::join(app->dataFolder(), engine::Settings::kFileName));
    ASSERT_TRUE(stored);
    EXPECT_NE(stored.value.find(GeoIP::FETCHED_AT), std::string::npos);
    EXPECT_FALSE(LogShowsTheAuthenticator());
}

TEST_F(GeoIPTest, AFreshStoredCodeAnswersWithoutARequestAndAStaleOrHalfStoredOneAsksAgain) {
    struct Case {
        const char* name;
        bool code;
        TimeInterval age;
        bool asks;
    };
    // The limit is 30 days, so 2 days pass and 40 do not. A recent time without a code still asks,
    // since there would be nothing to answer with.
    const Case cases[] = {{"fresh", true, TimeInterval::Day * 2, false},
                          {"stale", true, TimeInterval::Day * 40, true},
                          {"fetch time without a code", false, TimeInterval::Day * 2, true}};
    server.reply(GeoIP::ENDPOINT_PATH, {.status = 200, .body = Reply("FR")});
    for (const Case& c : cases) {
        // Clears the previous case's code, so that the country has to be set again and the
        // listener hears of it.
        GeoIP::Reset();
        server.clearRequests();
        heard.clear();
        // Both keys are written first and the code is then removed, which leaves the half-stored
        // state of the last case.
        StoreFetch("DE", c.age);
        if (!c.code) engine::Settings::deleteKey(GeoIP::CACHED);
        auto p = GeoIP::FetchIfStale(TimeInterval::Day * 30);
        if (!c.asks) {
            // Checked before any frame is run: a fresh stored code completes the promise inside
            // FetchIfStale.
            EXPECT_EQ(p->GetState(), State::Succeeded) << c.name << ": at once";
            EXPECT_EQ(p->Value(), "DE") << c.name;
        }
        ASSERT_TRUE(Settle(p)) << c.name;
        EXPECT_EQ(server.requestCount(), c.asks ? 1u : 0u) << c.name;
        EXPECT_EQ(DeviceSpy::CountryISOString(), c.asks ? "FR" : "DE") << c.name;
        EXPECT_THAT(heard, ElementsAre(c.asks ? "CountryISOString=FR" : "CountryISOString=DE")) << c.name;
    }
}

TEST_F(GeoIPTest, UnusableRepliesFailTheLookupLoggedAndStoreNothing) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string failure;  // the exception's message; empty for a failure carrying the reply
    };
    const std::string kFunkyJson = "Either server returned funky json... or we forgot how to parse it.";
    // One and six characters are both refused, as are control characters in a code of otherwise
    // acceptable length. The message shows the code escaped and cut to 32 characters, so a hostile
    // or broken reply cannot flood or split the log line. A reply marked "error" fails even though
    // it names a country.
    const Case cases[] = {
        {"six characters", 200, Reply("abcdef"), "GeoIP: funky geo returned? \"abcdef\""},
        {"one character", 200, Reply("u"), "GeoIP: funky geo returned? \"u\""},
        {"a NUL byte", 200, Reply("D\\u0000"), "GeoIP: funky geo returned? \"D\\u0000\""},
        {"a line break", 200, Reply("U\\nS"), "GeoIP: funky geo returned? \"U\\nS\""},
        {"a long code", 200, Reply(std::string(5000, 'x')), "GeoIP: funky geo returned? \"" + std::string(32, 'x') + "...\""},
        {"no code", 200, R"({"result":{"country":"US"}})", kFunkyJson},
        {"an empty code", 200, Reply(""), kFunkyJson},
        {"no result object", 200, R"({"result":"US"})", kFunkyJson},
        {"not JSON", 200, "<html>busy</html>", kFunkyJson},
        {"the error text", 200, R"({"status":"error","result":{"countryCode":"US"}})", ""},
        {"an error status", 500, Reply("US"), ""},
    };
    // Stored once for the whole loop. This works because no failure refreshes the fetch time, so
    // the entry stays 40 days old and each case sends its own request.
    StoreFetch("DE", TimeInterval::Day * 40);
    for (const Case& c : cases) {
        server.reply(GeoIP::ENDPOINT_PATH, {.status = c.status, .body = c.body});
        capture->clear();
        ran.clear();
        heard.clear();
        auto p = GeoIP::FetchIfStale(TimeInterval::Day * 30);
        Watch(p);
        ASSERT_TRUE(Settle(p)) << c.name;
        EXPECT_EQ(p->GetState(), State::Failed) << c.name;
        // An old code is worth more than none, so a failure keeps it, and its age stays as it was
        // for the next call to try again.
        EXPECT_EQ(GeoIP::CachedValue(), "DE") << c.name << ": the stored code stays";
        EXPECT_GT(GeoIP::TimeSinceLastFetched(), TimeInterval::Day * 39) << c.name << ": not made to look fresh";
        EXPECT_TRUE(heard.empty()) << c.name;
        if (!c.failure.empty()) {
            EXPECT_THAT(ran, ElementsAre("fail:" + c.failure, "done")) << c.name << ": the failure path runs";
            EXPECT_EQ(capture->count(c.failure), 1) << c.name << ": and is logged";
        } else {
            EXPECT_THAT(ran, ElementsAre("fail:", "done")) << c.name;
            if (c.status == 200) {
                // The reply text is kept as the value even though the promise failed.
                EXPECT_EQ(p->Value(), c.body) << c.name << ": failed without parsing";
            }
        }
        EXPECT_FALSE(LogShowsTheAuthenticator()) << c.name;
    }
    // After the whole series the country still comes from the stale stored code.
    EXPECT_EQ(DeviceSpy::CountryISOString(), "DE");
}

TEST_F(GeoIPTest, ALookupInFlightIsJoinedNotRepeated) {
    // The delay keeps the first lookup open while the other two calls are made.
    server.reply(GeoIP::ENDPOINT_PATH, {.status = 200, .body = Reply("PH"), .delaySeconds = 0.3});
    auto first = GeoIP::FetchIfStale(TimeInterval::Day);
    auto second = GeoIP::FetchIfStale(TimeInterval::Day);
    auto third = GeoIP::Fetch();
    // Equal pointers mean one shared promise. Even Fetch, which has no age limit, joins the
    // running lookup.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    ASSERT_TRUE(Settle(first));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(DeviceSpy::CountryISOString(), "PH");
}

TEST_F(GeoIPTest, AbortingEndsTheLookupForgottenAndRunsItsCompletionAtOnce) {
    server.reply(GeoIP::ENDPOINT_PATH, {.status = 200, .body = Reply("PH"), .delaySeconds = 2});
    auto p = GeoIP::FetchIfStale(TimeInterval::Day);
    bool retried = false;
    // The flag has to be read inside the callback, because the promise is reset by the time
    // AbortFetch returns.
    p->AddCompleted([&] { retried = p->IsForgotten(); });
    // Waits until the request has reached the server, so that the abort hits a transfer already
    // under way.
    ASSERT_TRUE(app->runUntil([&] { return server.requestCount() == 1; }, 100000));
    GeoIP::AbortFetch();
    EXPECT_TRUE(retried) << "the caller's retry ran before AbortFetch returned";
    EXPECT_FALSE(GeoIP::IsFetching());
    EXPECT_EQ(p->GetState(), State::Pending) << "reset for the next lookup";
    // Lets the cancelled transfer drain and then runs a few frames, giving a late reply the chance
    // to do harm before the state is checked.
    ASSERT_TRUE(app->runUntil([] { return engine::WebRequest::inFlight() == 0; }, 1000000));
    app->runFrames(3);
    EXPECT_EQ(p->GetState(), State::Pending) << "the aborted reply settles nothing";
    // "iv" is what the country falls back to here when no code has been fetched.
    EXPECT_EQ(DeviceSpy::CountryISOString(), "iv");
}

TEST_F(GeoIPTest, OfflineTheLookupIsForgottenAtOnceAndNothingIsSent) {
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    auto p = GeoIP::FetchIfStale(TimeInterval::Day);
    // The outcome is known as soon as the call returns; the frames below confirm that no request
    // follows later.
    EXPECT_TRUE(p->IsForgotten());
    EXPECT_FALSE(GeoIP::IsFetching());
    Frames(3);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(GeoIP::HasFetched());
}

TEST_F(GeoIPTest, WithoutAConfiguredEndpointTheLookupFailsOnceLoggedAndSendsNothing) {
    // Replaces the endpoint set in SetUp with an empty configuration.
    GeoIP::Configure({});
    EXPECT_FALSE(GeoIP::IsConfigured());
    auto p = GeoIP::Fetch();
    EXPECT_TRUE(p->IsFailed());
    // The second attempt must not add another log line, hence the count of 1 below.
    GeoIP::Fetch();
    EXPECT_EQ(capture->count("GeoIP: no country endpoint is configured"), 1);
    Frames(2);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(GeoIPTest, TheAgeOfTheStoredCodeIsRoundedToWholeSeconds) {
    DateTimes::SetPlayerPref(engine::DateTime::utcNow(), GeoIP::FETCHED_AT);
    EXPECT_EQ(GeoIP::TimeSinceLastFetched(), TimeInterval::Zero);
    app->clock().advance(2.4);
    EXPECT_EQ(GeoIP::TimeSinceLastFetched(), TimeInterval::Second * 2);
    // The age is now 2.5 seconds and becomes 3, so halves go up here and not to the even number,
    // which would be 2.
    app->clock().advance(0.1);
    EXPECT_EQ(GeoIP::TimeSinceLastFetched(), TimeInterval::Second * 3);
}

TEST_F(GeoIPTest, ResetForgetsTheStoredCodeAndTheCountryIsComputedAgain) {
    server.reply(GeoIP::ENDPOINT_PATH, {.status = 200, .body = Reply("BR")});
    ASSERT_TRUE(Settle(GeoIP::FetchIfStale(TimeInterval::Day)));
    EXPECT_EQ(DeviceSpy::CountryISOString(), "BR");
    // Drops the notification of the fetch itself, so that anything heard afterwards would come
    // from Reset.
    heard.clear();
    GeoIP::Reset();
    EXPECT_TRUE(heard.empty()) << "cleared without a notification";
    EXPECT_EQ(GeoIP::CachedValue(), std::nullopt);
    EXPECT_FALSE(GeoIP::HasFetched());
    // The country is worked out afresh when it is asked for, and doing so does not mark the lookup
    // as used again.
    EXPECT_EQ(DeviceSpy::CountryISOString(), "iv");
    EXPECT_FALSE(GeoIP::IsUsed());
}

}  // namespace
}  // namespace Larkspan::Mantle
