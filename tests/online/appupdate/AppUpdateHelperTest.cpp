/*
 * Tests the app update check in layers: comparing version strings, deciding between no, optional
 * and forced update, reading the server's text reply, reacting to the alert, one full request, and
 * the gate for the startup check. The reply tests step no frames; they call CheckUpdate to hand
 * over the outcome callbacks and then pass a reply or a decision to the helper themselves. A
 * counter kept in the engine settings spaces out optional offers and outlasts a single check, so
 * tests that depend on it either set it or start with a new app.
 */
#include "online/appupdate/AppUpdateHelper.h"

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/util/AlertViewHelper.h"
#include "tests/framework/http/SigningServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Larkspan {
namespace {

using Result = AppUpdateHelper::AppUpdateResult;

// Describes an Android device. The API level is available just as part of the operating system
// text, as in API-33, so the check for the lowest supported system has to read it from there.
engine::testing::TestAppOptions Device(std::string version, std::string os = "Android OS 13 / API-33 (TQ3A)") {
    engine::testing::TestAppOptions options;
    options.identity.platform = engine::Platform::Android;
    options.identity.appVersion = std::move(version);
    options.identity.operatingSystem = std::move(os);
    return options;
}

// Takes the place of the dialog. It records the title and both button texts, and keeps the
// handlers so that a test presses a button by calling accept or cancel. A further alert replaces
// the handlers of the one before.
struct Alerts : IAlertView {
    std::vector<std::string> shown;
    std::function<void()> accept, cancel;
    void ShowAlertView(const std::string& title, const std::string&, const std::string& yes, std::function<void()> onYes,
                       const std::string& no, std::function<void()> onNo) override {
        shown.push_back(title + "|" + yes + "|" + no);
        accept = std::move(onYes);
        cancel = std::move(onNo);
    }
};

// Counters and not flags, so that a callback run twice is noticed.
struct Outcomes {
    int success = 0, fail = 0, timeout = 0;
};

void UseEnvironment() {
    testing::useTestEnvironment();
    // Stored percent-encoded, with %3A for the colon and %2F for a slash. The store test expects
    // the decoded form to be opened.
    GlobalContext::Environment().android.storeUrl = "market%3A%2F%2Fdetails%3Fid%3Dtower";
}

TEST(AppUpdateHelperTest, VersionsCompareByNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers: 1.4.10 is above 1.4.2 because 10 is above 2, although it would
    // sort lower as text. An extra part ranks higher even when it is zero, so 1.2.0 is above 1.2.
    const Case cases[] = {{"1.4.2", "1.4.2", 0}, {"1.4.10", "1.4.2", 1}, {"1.2.0", "1.2", 1},
                          {"1.2", "1.10", -1},   {"2.0.0.1", "2.0.0", 1}};
    for (const Case& c : cases) EXPECT_EQ(AppUpdateHelper::CompareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
    // A version needs two to four numeric parts. These have one part, a letter, an empty part,
    // five parts and nothing at all.
    for (const char* bad : {"1", "1.x", "1..2", "1.2.3.4.5", ""})
        EXPECT_THROW(AppUpdateHelper::CompareVersions(bad, "1.0"), std::invalid_argument) << bad;
}

TEST(AppUpdateHelperTest, TheDecision) {
    struct Case {
        const char* running;
        const char* os;
        const char* latest;
        int isOptional, showUpdate;
        const char* lowest;
        Result result;
    };
    // A newer version is forced when isOptional is 0 and offered when it is 1. With showUpdate at
    // 0 even 9.0 is not announced. The last two rows concern the device: API 21 is below the
    // required 23, and a system text without a readable level is treated like an unsupported one.
    const Case cases[] = {
        {"1.4.2", "Android OS 13 / API-33 (X)", "1.4.2", 0, 1, "21", Result::NoUpdateRequired},
        {"1.4.2", "Android OS 13 / API-33 (X)", "1.4.10", 0, 1, "21", Result::ForceUpdate},
        {"1.4.2", "Android OS 13 / API-33 (X)", "1.4.10", 1, 1, "21", Result::OptionalUpdate},
        {"1.4.2", "Android OS 13 / API-33 (X)", "9.0", 0, 0, "21", Result::NoUpdateRequired},
        {"1.4.2", "Android OS 5.0 / API-21 (X)", "9.0", 0, 1, "23", Result::NoUpdateRequired},
        {"1.4.2", "unreadable", "9.0", 0, 1, "23", Result::NoUpdateRequired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.os) + " " + c.latest);
        // A new app per row, because an optional offer depends on the stored counter; a count left
        // by another row could turn the expected offer into NoUpdateRequired.
        engine::testing::TestApp app(Device(c.running, c.os));
        UseEnvironment();
        EXPECT_EQ(AppUpdateHelper::GetAppUpdateResult(c.latest, c.isOptional, c.showUpdate, c.lowest, 2), c.result);
    }
}

TEST(AppUpdateHelperTest, AnOptionalOfferReturnsEveryIntervalPlusOneChecks) {
    engine::testing::TestApp app(Device("1.0.0"));
    UseEnvironment();
    std::vector<Result> results;
    // With an interval of 2, an offer sets the counter to 2 and the following checks count it down
    // to 1 and 0 without offering. The fourth check finds 0 and offers again, and the fifth leaves
    // 1.
    for (int check = 0; check < 5; ++check)
        results.push_back(AppUpdateHelper::GetAppUpdateResult("1.1.0", 1, 1, "21", 2));
    EXPECT_EQ(results, (std::vector<Result>{Result::OptionalUpdate, Result::NoUpdateRequired, Result::NoUpdateRequired,
                                            Result::OptionalUpdate, Result::NoUpdateRequired}));
    EXPECT_EQ(engine::Settings::getInt(AppUpdateHelper::COUNTER_KEY, -1), 1);
    // A forced update does not wait for the counter, which still stands at 1, and resets it to 0.
    EXPECT_EQ(AppUpdateHelper::GetAppUpdateResult("1.1.0", 0, 1, "21", 2), Result::ForceUpdate);
    EXPECT_EQ(engine::Settings::getInt(AppUpdateHelper::COUNTER_KEY, -1), 0);
}

struct AppUpdateReplyTest : ::testing::Test {
    engine::testing::TestApp app{Device("1.0.0")};
    std::shared_ptr<Alerts> alerts = std::make_shared<Alerts>();
    Outcomes outcomes;
    AppUpdateReplyTest() {
        UseEnvironment();
        // The fixture shares ownership of the adapter, so it can read what was shown and press the
        // buttons afterwards.
        AlertViewHelper::Instance().SetAlertViewAdapter(alerts);
    }
    AppUpdateHelper& Helper() { return AppUpdateHelper::Instance(); }
    void Prepare() {
        // Frames are not stepped, so the test hands the replies to the helper itself.
        Helper().CheckUpdate(nullptr, nullptr, [this] { ++outcomes.success; }, [this] { ++outcomes.fail; },
                             [this] { ++outcomes.timeout; }, 10);
    }
};

TEST_F(AppUpdateReplyTest, RepliesAndTheirOutcomes) {
    struct Case {
        bool isSuccess;
        std::string reply;
        std::string error;
        int success, fail, timeout, alerts;
        const char* logged;
    };
    // A record for another app, with a higher version that is not optional. It has to be passed
    // over, so it must neither raise an alert nor count as this app's data.
    const std::string other = "dataType=applications;;;dataValue=key=other;latestBuild=9.0;isOptional=0\n";
    // The app's own record is cut in two so that a case can put its version and isOptional value,
    // valid or not, between the halves.
    const std::string record = "dataType=applications;;;dataValue=key=tower;latestBuild=";
    const std::string rest = ";showUpdate=1;lowestSupportedSystemVersion=21;optionalReminderInterval=2";
    // Problems end in different ways. A missing record, a trailing semicolon or a repeated key is
    // logged and runs no callback, while a value that cannot be converted runs fail. A failed
    // request runs timeout or fail depending on its error text. In the second row no outcome is
    // counted yet, since the alert is still waiting for an answer.
    const Case cases[] = {
        {true, other + record + "1.0.0;isOptional=1" + rest, "", 1, 0, 0, 0, nullptr},
        {true, "status=ok\n" + other + record + "1.2.0;isOptional=1" + rest, "", 0, 0, 0, 1, nullptr},
        {true, other, "", 0, 0, 0, 0, "No valid AppName"},
        {true, record + "1.2.0;isOptional=1" + rest + ";", "", 0, 0, 0, 0, "Check app update error"},
        {true, record + "1.2.0;isOptional=1;isOptional=0" + rest, "", 0, 0, 0, 0, "Check app update error"},
        {true, record + "1.2.0;isOptional=maybe" + rest, "", 0, 1, 0, 0, "Invalid config data"},
        {true, record + "x.y;isOptional=1" + rest, "", 0, 1, 0, 0, "Check app update did not finish properly"},
        {false, "", "0:Request timeout", 0, 0, 1, 0, "Check app update failed: result length = 0, error = 0:Request timeout"},
        {false, "", "500:Internal Server Error", 0, 1, 0, 0, "Check app update failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply + c.error);
        outcomes = {};
        alerts->shown.clear();
        // The optional offer in the second row leaves the counter running, and a later offer would
        // be held back by it.
        engine::Settings::setInt(AppUpdateHelper::COUNTER_KEY, 0);
        engine::LogCapture log;
        Prepare();
        Helper().OnFetchAppUpdateDataFinished(c.isSuccess, c.reply, c.error);
        EXPECT_EQ(outcomes.success, c.success);
        EXPECT_EQ(outcomes.fail, c.fail);
        EXPECT_EQ(outcomes.timeout, c.timeout);
        EXPECT_EQ(alerts->shown.size(), static_cast<std::size_t>(c.alerts));
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

// Replies of any size reach the log by their length and a short reason, never as text.
TEST_F(AppUpdateReplyTest, RepliesReachTheLogByTheirLengthOnly) {
    const std::string big(1 << 20, 'q');
    const std::string record = "dataType=applications;;;dataValue=key=tower;latestBuild=1.2.0;";
    // Each row stops at a different stage: the request itself, the search for the app's record,
    // the splitting of that record, and the conversion of a value.
    const std::vector<std::tuple<bool, std::string, const char*>> cases = {
        {false, big, "Check app update failed"},
        {true, big, "No valid AppName"},
        {true, record + big, "Check app update error"},
        {true, record + "isOptional=" + big, "Invalid config data"},
    };
    for (const auto& [isSuccess, reply, logged] : cases) {
        SCOPED_TRACE(logged);
        engine::LogCapture log;
        Prepare();
        Helper().OnFetchAppUpdateDataFinished(isSuccess, reply, isSuccess ? "" : "500:Internal Server Error");
        EXPECT_TRUE(log.contains(logged));
        for (const std::string& line : log.messages()) {
            // Two limits work together: no run of 200 characters from the reply may appear, and a
            // line stays below 400 in total. The failure text is shortened as well, so that a
            // failing test does not print a megabyte.
            EXPECT_EQ(line.find(std::string(200, 'q')), std::string::npos) << line.substr(0, 200);
            EXPECT_LT(line.size(), 400u) << line.substr(0, 200);
        }
    }
}

TEST_F(AppUpdateReplyTest, ARequiredUpdateOpensTheStoreAndStaysUp) {
    Prepare();
    // The interval comes before the lowest system version here, the reverse of the order in
    // GetAppUpdateResult.
    Helper().TestAppUpdate("2.0.0", 0, 1, 3, "21", [this] { ++outcomes.success; });
    // The text for the second button is empty, so a forced update offers no way to decline.
    ASSERT_EQ(alerts->shown, (std::vector<std::string>{"New Version|Update Now!|"}));
    // Accepting opens the store and brings the same alert up again. Success is not reported, so
    // the caller does not go on with the old version.
    alerts->accept();
    EXPECT_EQ(engine::Application::openedUrls(), (std::vector<std::string>{"market://details?id=tower"}));
    EXPECT_EQ(alerts->shown.size(), 2u) << "shown again";
    EXPECT_EQ(outcomes.success, 0);
}

TEST_F(AppUpdateReplyTest, AnOptionalOfferAcceptedOrLaterEndsTheCheck) {
    Prepare();
    engine::Settings::setInt(AppUpdateHelper::COUNTER_KEY, 0);
    Helper().TestAppUpdate("2.0.0", 1, 1, 3, "21", [this] { ++outcomes.success; });
    ASSERT_EQ(alerts->shown, (std::vector<std::string>{"New Version|Update Now!|Later"}));
    EXPECT_EQ(engine::Settings::getInt(AppUpdateHelper::COUNTER_KEY, -1), 3);
    // Later ends the check with success and leaves the counter at 3, which holds back the next
    // offers.
    alerts->cancel();
    EXPECT_EQ(outcomes.success, 1);
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    // The other button of the same alert, pressed in the same test, so the success count goes on
    // from 1 to 2. Accepting sets the counter back to 0 and, unlike a forced update, does not show
    // the alert again.
    alerts->accept();
    EXPECT_EQ(outcomes.success, 2);
    EXPECT_EQ(engine::Settings::getInt(AppUpdateHelper::COUNTER_KEY, -1), 0);
    EXPECT_EQ(alerts->shown.size(), 1u);
}

TEST(AppUpdateRequestTest, TheCheckPostsItsFieldsAndReadsTheReply) {
    engine::testing::TestApp app(Device("1.0.0"));
    testing::useTestEnvironment();
    testing::SigningServer server("k1k2k3");
    testing::pointEndpointsAt(server);
    // The latest build equals the running version, so the check ends in success without an alert,
    // and no alert adapter is needed.
    server.reply("/API_GET_APP_UPDATES",
                 testing::replyOf(200, "dataType=applications;;;dataValue=key=tower;latestBuild=1.0.0;isOptional=1;"
                                       "showUpdate=1;lowestSupportedSystemVersion=21;optionalReminderInterval=2"));
    GlobalContext::CreateGlobalContext();
    int success = 0;
    AppUpdateHelper::Instance().CheckAppUpdate([&] { ++success; }, nullptr, nullptr, 10);
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return success == 1; }));
    auto sent = server.requests("/API_GET_APP_UPDATES");
    ASSERT_EQ(sent.size(), 1u);
    // The request goes out under a shared name and not as tower; the app's own record is picked
    // from the reply by its key.
    EXPECT_EQ(sent[0].field("appName"), "platform.lsAppUpdates");
    EXPECT_EQ(sent[0].field("udid"), engine::Application::identity().deviceId);
    EXPECT_EQ(sent[0].field("version"), "1.0");
    EXPECT_EQ(sent[0].field("flight"), "live");
    EXPECT_EQ(server.badSignatures(), 0);
}

// Asking for a turn also takes it, so the second call is refused. The clock moves by 89 days and
// then one more, at 86400 seconds a day. The refused call on day 89 does not restart the period,
// or day 90 would be refused too.
TEST(AppUpdateGateTest, TheStartupCheckRunsOnceEveryNinetyDays) {
    engine::testing::TestApp app;
    testing::useTestEnvironment();
    EXPECT_TRUE(AppUpdateHelper::TakeStartupCheckTurn());
    EXPECT_FALSE(AppUpdateHelper::TakeStartupCheckTurn());
    app.clock().advance(89 * 86400.0);
    EXPECT_FALSE(AppUpdateHelper::TakeStartupCheckTurn());
    app.clock().advance(86400.0);
    EXPECT_TRUE(AppUpdateHelper::TakeStartupCheckTurn());
}

}  // namespace
}  // namespace Larkspan
