/*
 * Drives the LoginToLarkspan flow and the account calls of LsAuthentication against a loopback
 * server, with frames stepped by a TestApp. A test scripts the server's reply per endpoint, starts
 * a login and pumps frames until a report arrives. The outcome is then read from three places: the
 * reported bool, the state of the two singletons, and the requests the server recorded. Because
 * that state sits in singletons, tests that touch it build a TestApp and an environment before the
 * first Instance() call. The last tests leave the flow and check account deletion, a missing
 * password and the text forms of results.
 */
#include "online/account/LoginToLarkspan.h"

#include "engine/http/WebRequest.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "online/account/LsAuthentication.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using testing::okEnvelope;
using testing::replyOf;

// The token text is distinctive so that a search through the log can find it. The whole string
// also serves as a marker in the guest account table, where it decides between status 200 and 401.
const std::string kLoggedIn = okEnvelope(R"({"lsUserId":"u-7","token":"secret-token","expire":99,"name":"Guest"})");
// Creation answers with an account id and no token, so being logged in still takes a second login.
const std::string kCreated = okEnvelope(R"({"lsUserId":"u-7"})");
// The body carries the refusal; the HTTP status is chosen where it is sent, 401 for a login and
// 500 for a creation.
std::string Refused() { return testing::errorEnvelope("NO_ACCOUNT"); }

// No frame is stepped in this test, so both reports have to arrive before TryLogin returns. A
// report delivered on a later frame would be missing from the vector.
TEST(LoginToLarkspanTest, OfflineOrLoggedInReportsAtOnce) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    std::vector<bool> reports;
    LoginToLarkspan::Instance().TryLogin([&](bool loggedIn) { reports.push_back(loggedIn); });
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_TRUE(LoginToLarkspan::Instance().IsDone());

    // With the network reachable, the token set by hand is what makes the second answer true.
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    LsAuthentication::Instance().authToken = "token";
    LoginToLarkspan::Instance().TryLogin([&](bool loggedIn) { reports.push_back(loggedIn); });
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    EXPECT_EQ(engine::WebRequest::inFlight(), 0);
}

// One process against the signing loopback server, online, with the global context up.
struct LoginWorld {
    // The global context comes last, so whatever it starts finds the endpoints already redirected
    // and the network up.
    LoginWorld() {
        testing::useTestEnvironment();
        testing::pointEndpointsAt(server);
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        GlobalContext::CreateGlobalContext();
    }
    // Starts the login and steps until it reports or, for a flow expected to report nothing,
    // until its one exchange is over.
    std::optional<bool> Login(bool reports = true) {
        // An empty optional means that no report came, which the tests keep apart from a report of
        // false.
        std::optional<bool> report;
        LoginToLarkspan::Instance().TryLogin([&](bool loggedIn) { report = loggedIn; });
        // When no report is expected, inFlight() being 0 is not enough to stop on, since it is
        // also 0 before anything was sent. The request count makes sure that the exchange has
        // begun.
        testing::pumpUntil(app, [&] {
            return report.has_value() ||
                   (!reports && server.loopback().requestCount() > 0 && engine::WebRequest::inFlight() == 0);
        });
        // Further frames let late effects show up before the caller checks, such as another
        // request or a second report, which would overwrite the first.
        app.runFrames(3);
        return report;
    }
    // Members are built in this order and before the constructor body, so the body can already use
    // the server. They are destroyed in reverse, so the app outlives the server and the log
    // capture.
    engine::testing::TestApp app;
    testing::SigningServer server{"k1k2k3"};
    engine::LogCapture log;
};

// Gives a test one ready world. The table tests build a LoginWorld per row instead, so that
// requests and account state of one row do not count in the next.
struct LoginFlowTest : ::testing::Test, LoginWorld {};

TEST_F(LoginFlowTest, LogsTheDeviceInAndKeepsTheTokenOutOfTheLog) {
    server.reply("/API_LOGIN_WITH_UDID", replyOf(200, kLoggedIn));
    EXPECT_EQ(Login(), std::optional<bool>(true));
    EXPECT_EQ(server.badSignatures(), 0);
    auto sent = server.requests("/API_LOGIN_WITH_UDID");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("appName"), "tower");
    EXPECT_EQ(sent[0].field("udid"), engine::Application::identity().deviceId);
    EXPECT_EQ(sent[0].field("password"), "tower") << "the configured password, which the server takes as the app's name";
    EXPECT_EQ(server.requests("/API_CREATE_WITH_UDID").size(), 0u);
    LsAuthentication& account = LsAuthentication::Instance();
    EXPECT_TRUE(account.IsLogin());
    EXPECT_EQ(account.lsUserId, "u-7");
    EXPECT_EQ(account.userName, std::optional<std::string>("Guest"));
    // The capture is a member built before the constructor body runs, so these lines include what
    // was logged while the context came up. Even the field name password must not appear, which
    // also rules out logging the raw form.
    for (const auto& line : log.messages()) {
        EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
        EXPECT_EQ(line.find("password"), std::string::npos) << line;
    }
}

// The guest account: made once when the first login fails, then a second login.
TEST(LoginToLarkspanFlowTest, AFailedLoginCreatesOneGuestAccountAndLogsInAgain) {
    struct Case {
        const char* what;
        // Answers to successive login posts. The second row lists one refusal but expects two
        // posts, so the last answer has to serve for the post after it too.
        std::vector<std::string> logins;
        std::string create;
        int createStatus;
        std::optional<bool> report;
        std::size_t loginPosts;
        // Expected CreateAccountState() at the end, which is about the account having been made
        // and not about being logged in.
        bool created;
        const char* logged;
    };
    const Case cases[] = {
        {"created, second login ok", {Refused(), kLoggedIn}, kCreated, 200, true, 2, true, nullptr},
        {"created, second login fails", {Refused()}, kCreated, 200, false, 2, true,
         "LoginToLarkspan: already create an account, but login failed!"},
        {"creation refused", {Refused()}, Refused(), 500, false, 1, false, "LoginToLarkspan: create account failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoginWorld world;
        testing::SigningServer& each = world.server;
        std::vector<testing::SigningServer::Reply> logins;
        // The status follows from the body: the first row answers 401 and then 200, the other two
        // answer 401.
        for (const auto& body : c.logins) logins.push_back(replyOf(body == kLoggedIn ? 200 : 401, body));
        each.replies("/API_LOGIN_WITH_UDID", logins);
        each.reply("/API_CREATE_WITH_UDID", replyOf(c.createStatus, c.create));
        EXPECT_EQ(world.Login(), c.report);
        EXPECT_TRUE(LoginToLarkspan::Instance().IsDone());
        EXPECT_EQ(each.requests("/API_LOGIN_WITH_UDID").size(), c.loginPosts);
        auto creates = each.requests("/API_CREATE_WITH_UDID");
        // An assertion that stops the test, because the next lines index the first element.
        ASSERT_EQ(creates.size(), 1u) << "a guest account at most once";
        EXPECT_EQ(creates[0].field("name"), "Guest");
        EXPECT_EQ(creates[0].field("userGlobalData"), "");
        EXPECT_EQ(creates[0].field("password"), "tower");
        // The two states are independent. In the second row the account was created, so this is
        // true, while the login after it failed and IsLogin() is false.
        EXPECT_EQ(LoginToLarkspan::Instance().CreateAccountState(), c.created);
        // The comparison with a held true is needed: testing c.report by itself would ask whether
        // a report exists, and an optional holding false would pass.
        EXPECT_EQ(LsAuthentication::Instance().IsLogin(), c.report == std::optional<bool>(true));
        if (c.logged) {
            EXPECT_TRUE(world.log.contains(c.logged));
        }
        EXPECT_EQ(each.badSignatures(), 0);
    }
}

// A time-out is handled differently from a refusal. A refused login goes on to create a guest
// account, whereas here the flow ends, IsTimeout() is set and the callback stays uncalled. The
// result is handed to OnLoginUdidFinished directly, with an error made of status 0, a colon and
// the time-out text.
TEST_F(LoginFlowTest, ATimedOutLoginEndsTheFlowWithoutAnAccountOrAReport) {
    // The server holds its answer for the whole test: only the faked time-out below may end the
    // exchange, whatever the machine's speed (an early refusal used to start the guest flow).
    server.reply("/API_LOGIN_WITH_UDID", replyOf(200, kLoggedIn, 3600));
    std::vector<bool> reports;
    LoginToLarkspan& login = LoginToLarkspan::Instance();
    login.TryLogin([&](bool loggedIn) { reports.push_back(loggedIn); });
    // The client's time-out, as the transfer reports it.
    LsAuthentication::Instance().OnLoginUdidFinished(false, "", std::string("0:") + engine::WebErrors::Timeout);
    app.runFrames(3);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(login.IsTimeout());
    EXPECT_TRUE(login.IsDone());
    EXPECT_FALSE(login.CreateAccountState());
}

TEST(LoginToLarkspanFlowTest, AnOkReplyWithoutAnAccountOrATokenNeverLogsIn) {
    struct Case {
        const char* what;
        std::string reply;
        // Whether the flow has ended. It is false just for the empty result, which is also the row
        // without a report.
        bool done;
        std::optional<bool> report;
        std::size_t creates;
    };
    const Case cases[] = {
        // Names no account: nothing is stored and the flow stays open.
        {"empty result", okEnvelope("{}"), false, std::nullopt, 0},
        // An account without a token would be logged out: a failure, so a guest account is tried.
        {"token null", okEnvelope(R"({"lsUserId":"u-7","token":null,"name":"Guest"})"), true, false, 1},
        {"token missing", okEnvelope(R"({"lsUserId":"u-7","name":"Guest"})"), true, false, 1},
        // An account id that is no text names no account: a failure as well, never a success.
        {"id a number", okEnvelope(R"({"lsUserId":7,"token":"t","name":"Guest"})"), true, false, 1},
        {"id null", okEnvelope(R"({"lsUserId":null,"token":"t","name":"Guest"})"), true, false, 1},
        {"id empty", okEnvelope(R"({"lsUserId":"","token":"t","name":"Guest"})"), true, false, 1},
        {"id an object", okEnvelope(R"({"lsUserId":{"a":1},"token":"t","name":"Guest"})"), true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoginWorld world;
        testing::SigningServer& each = world.server;
        // No row offers a text id together with a token, so the login that follows a created guest
        // account cannot succeed either and the report is false.
        each.reply("/API_LOGIN_WITH_UDID", replyOf(200, c.reply));
        each.reply("/API_CREATE_WITH_UDID", replyOf(200, kCreated));
        // For the row without a report this passes false, so Login stops once the one exchange is
        // over and does not wait for a report.
        EXPECT_EQ(world.Login(c.report.has_value()), c.report);
        EXPECT_EQ(LoginToLarkspan::Instance().IsDone(), c.done);
        EXPECT_FALSE(LsAuthentication::Instance().IsLogin());
        EXPECT_EQ(each.requests("/API_CREATE_WITH_UDID").size(), c.creates);
    }
}

// Of the remote values tried, 3 and 30 are used as they are and -1 is kept. Zero becomes 5, and 31
// as well as the largest int are cut to 30; these corrected values are the ones that leave a log
// line.
TEST(LoginToLarkspanTest, ARemoteTimeOutOfZeroOrPastTheRequestsOwnIsBounded) {
    struct Case {
        const char* remote;
        int used;
        bool logged;
    };
    const Case cases[] = {
        {"3", 3, false},  {"30", 30, false}, {"-1", -1, false},  // negative: the request's own 30 s
        {"0", 5, true},   {"31", 30, true},  {"2147483647", 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        engine::testing::TestApp app;
        testing::UseEnvironment();
        // The value is spliced as text into a config entry, so the row for 31 yields value=31;
        // inside dataValue. The entry is in place before the first Instance() call of the row,
        // which must already see it.
        engine::Resources::add("flight", okEnvelope(R"({"flight":1,"lastUpdateHash":"h","summaryData":[{"dataType":"GameConfig","dataValue":"pk_id=loginLarkspanTimeout;value=)" +
                                                    std::string(c.remote) + R"(;"}]})"));
        engine::LogCapture log;
        EXPECT_EQ(LoginToLarkspan::Instance().loginLarkspanTimeout, c.used);
        EXPECT_EQ(log.contains("the remote loginLarkspanTimeout " + std::string(c.remote) + " is out of range"), c.logged);
        // Taken away again so that the next row or test does not start with this remote value.
        engine::Resources::remove("flight");
    }
}

TEST_F(LoginFlowTest, DeleteClearsTheIdentityAfterTheCallbackSawIt) {
    server.reply("/API_DELETE_WITH_UDID", replyOf(200, okEnvelope("{}")));
    LsAuthentication& account = LsAuthentication::Instance();
    // The identity is set by hand, so the test needs no login exchange and the server has just the
    // delete endpoint to answer.
    account.lsUserId = "u-7";
    account.authToken = "t";
    account.userName = "Guest";
    std::optional<std::string> seen;
    account.DeleteWithUdid("device", [&](const HttpRequestResult& result) {
        EXPECT_TRUE(result.isSuccess);
        // Copies the id while the callback runs and doubles as the signal that ends the wait
        // below. If the identity were cleared before the callback, this would hold an empty
        // string.
        seen = account.UserId();
    });
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return seen.has_value(); }));
    EXPECT_EQ(seen, std::optional<std::string>("u-7"));
    EXPECT_EQ(account.UserId(), "");
    EXPECT_EQ(account.AuthToken(), "");
    // After a deletion the name is present but empty, which is not the same as an optional without
    // a value.
    EXPECT_EQ(account.UserName(), std::optional<std::string>(""));
    auto sent = server.requests("/API_DELETE_WITH_UDID");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("password"), "tower");
}

// The network is reachable and the context is up, so the refusal comes from the missing password.
// The callback has to run with false inside the call itself.
TEST(LsAuthenticationTest, WithoutAConfiguredPasswordNoAccountRequestIsSent) {
    engine::testing::TestApp app;
    testing::UseEnvironment({{"android", engine::Value::map({{"appName", engine::Value("test.app")}})}});
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    GlobalContext::CreateGlobalContext();
    engine::LogCapture log;
    std::optional<bool> created;
    LsAuthentication::Instance().CreateWithUdid("device", "Guest", "",
                                                [&](const auto& result) { created = result.isSuccess; });
    // A sent request would answer on a later frame at the earliest.
    EXPECT_EQ(created, std::optional<bool>(false));
    EXPECT_TRUE(log.contains("No account password configured"));
}

TEST(LsAuthenticationTest, TextFormsFollowTheirKeyOrderAndNeverShowTheToken) {
    LsAuthentication::LoginWithUdidResult login;
    login.isSuccess = true;
    login.lsUserId = "u-7";
    login.authToken = "secret-token";
    login.expire = 99;
    login.name = "Guest";
    // The token is left out together with its key, so the text does not even hint that one was
    // received. The unset userGlobalData keeps its key and prints nothing after the equals sign.
    EXPECT_EQ(login.ToString(), "isSuccess=True,lsUserId=u-7,expire=99,name=Guest,userGlobalData=");
    // isSuccess is not set here and prints False: a result counts as failed until something marks
    // it as successful.
    LsAuthentication::CreateWithUdidResult create;
    create.lsUserId = "u-7";
    create.errorMessage = "m";
    EXPECT_EQ(create.ToString(), "isSuccess=False,lsUserId=u-7,errorMessage=m");
}

}  // namespace
}  // namespace Larkspan
