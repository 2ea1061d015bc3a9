#include "online/account/LoginToLarkspan.h"

#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "online/account/LsAuthentication.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace Larkspan {
namespace {

TEST(LoginToLarkspanTest, OfflineOrLoggedInReportsAtOnce) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    std::vector<bool> reports;
    LoginToLarkspan::Instance().TryLogin([&](bool loggedIn) { reports.push_back(loggedIn); });
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_TRUE(LoginToLarkspan::Instance().IsDone());

    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    LsAuthentication::Instance().authToken = "token";
    LoginToLarkspan::Instance().TryLogin([&](bool loggedIn) { reports.push_back(loggedIn); });
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
}

TEST(LoginToLarkspanTest, LogsTheDeviceInAndKeepsTheTokenOutOfTheLog) {
    engine::testing::TestApp app;
    testing::useTestEnvironment();
    testing::SigningServer server("k1k2k3");
    testing::pointEndpointsAt(server);
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    server.reply("/API_LOGIN_WITH_UDID",
                 testing::replyOf(200, testing::okEnvelope(
                                           R"({"lsUserId":"u-7","token":"secret-token","expire":99,"name":"Guest"})")));
    GlobalContext::CreateGlobalContext();
    engine::LogCapture log;
    std::optional<bool> report;
    LoginToLarkspan::Instance().TryLogin([&](bool loggedIn) { report = loggedIn; });
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return report.has_value(); }));
    EXPECT_TRUE(*report);
    EXPECT_EQ(server.badSignatures(), 0);
    auto sent = server.requests("/API_LOGIN_WITH_UDID");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("udid"), engine::Application::identity().deviceId);
    EXPECT_EQ(sent[0].field("password"), sent[0].field("appName"));
    LsAuthentication& account = LsAuthentication::Instance();
    EXPECT_TRUE(account.IsLogin());
    EXPECT_EQ(account.lsUserId, "u-7");
    EXPECT_EQ(account.userName, std::optional<std::string>("Guest"));
    for (const auto& line : log.messages()) EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
}

TEST(LoginToLarkspanTest, FailuresReportFalseAndATimeoutReportsNothing) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    GlobalContext::CreateGlobalContext();
    std::vector<bool> reports;
    LoginToLarkspan& login = LoginToLarkspan::Instance();
    login.TryLogin([&](bool loggedIn) { reports.push_back(loggedIn); });
    LsAuthentication::Instance().OnLoginUdidFinished(false, "", "0:Request timeout");
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(login.IsTimeout());
    EXPECT_TRUE(login.IsDone());

    login.TryLogin([&](bool loggedIn) { reports.push_back(loggedIn); });
    LsAuthentication::Instance().OnLoginUdidFinished(false, R"({"error":{"code":"E","message":"m","details":""}})",
                                                     "401:unauthorised");
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_FALSE(LsAuthentication::Instance().IsLogin());
}

}  // namespace
}  // namespace Larkspan
