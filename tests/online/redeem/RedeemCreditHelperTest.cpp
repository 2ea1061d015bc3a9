/*
 * Checks how redeemable credits are picked from a server reply and passed to the caller. Most
 * tests first ask for credits, which gives the helper its callbacks, and then hand a made-up reply
 * straight to its finish handler; the last one sends requests to a local test server instead. The
 * fixture collects reported credits, finish calls and alerts. Credits marked as applied are
 * remembered by the shared helper, so a later reply listing them reports nothing for them.
 */
#include "online/redeem/RedeemCreditHelper.h"

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/privacy/PrivacyHelper.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/AlertViewHelper.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// Keeps the title and message and drops the button texts and actions, so a test sees what was
// shown but no button is ever pressed.
struct RecordingAlerts : IAlertView {
    std::vector<std::string> shown;  // title "/" message
    void ShowAlertView(const std::string& title, const std::string& message, const std::string&,
                       std::function<void()>, const std::string&, std::function<void()>) override {
        shown.push_back(title + "/" + message);
    }
};

struct Report {
    std::string type;
    int amount;
    std::string metaData;
    std::string id;
};

struct RedeemCreditHelperTest : ::testing::Test {
    engine::testing::TestApp app;
    // Shared with the alert helper, which gets it as its adapter, while the tests go on reading
    // the recorded texts from it.
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    std::vector<Report> reports;
    int finished = 0;
    RedeemCreditHelperTest() {
        testing::useTestEnvironment();
        AlertViewHelper::Instance().SetAlertViewAdapter(alerts);
    }
    // Call this before each reply, so that the callbacks are in place. The default id equals the
    // "dev1" in the replies; the id is optional because an absent one has a meaning of its own,
    // different from an empty one.
    RedeemCreditHelper& Ask(const std::optional<std::string>& udid = std::string("dev1")) {
        RedeemCreditHelper& helper = RedeemCreditHelper::Instance();
        helper.GetRedeemCredit(
            [this](const std::string& type, int amount, const std::string& metaData, const std::string& id) {
                reports.push_back({type, amount, metaData, id});
            },
            [this] { ++finished; }, udid);
        return helper;
    }
    // The app, claimed, amount and id arguments are pasted in as raw JSON, so the caller brings
    // the quotes: R"("0")" makes the text "0" and a plain "0" makes a number. The uid and type are
    // quoted here. An empty id leaves the key out altogether.
    static std::string Entry(const std::string& app, const std::string& uid, const std::string& claimed,
                             const std::string& type, const std::string& amount, const std::string& id = "") {
        return R"({"appName":)" + app + R"(,"uid":")" + uid + R"(","claimed":)" + claimed + R"(,"type":")" + type +
               R"(","amount":)" + amount + R"(,"metaData":"m")" + (id.empty() ? "" : R"(,"id":)" + id) + "}";
    }
    // An empty list gives "result":[], a valid reply without credits.
    static std::string Reply(const std::vector<std::string>& entries) {
        std::string list;
        for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
        return R"({"status":"ok","result":[)" + list + "]}";
    }
};

TEST_F(RedeemCreditHelperTest, ReportsOnlyUnclaimedCreditsOfThisAppAndDevice) {
    RedeemCreditHelper& helper = Ask();
    // Of the five entries, the second is for another app, the third for another device and the
    // fourth is already claimed. The first and fifth remain, the fifth with its claimed value as a
    // number and its amount as text, the reverse of the first.
    helper.OnRedeemFinished(true,
                            Reply({Entry(R"("tower")", "dev1", R"("0")", "coin", "50", "1"),
                                   Entry(R"("other")", "dev1", R"("0")", "coin", "60", "2"),
                                   Entry(R"("tower")", "dev2", R"("0")", "coin", "70", "3"),
                                   Entry(R"("tower")", "dev1", R"("1")", "coin", "80", "4"),
                                   Entry(R"("tower")", "dev1", "0", "skin", R"("12")", "5")}),
                            "");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].type, "coin");
    EXPECT_EQ(reports[0].amount, 50);
    EXPECT_EQ(reports[0].metaData, "m");
    EXPECT_EQ(reports[0].id, "1");
    EXPECT_EQ(reports[1].type, "skin") << "numbers and texts both serve";
    EXPECT_EQ(reports[1].amount, 12);
    // The finish callback runs once for the reply, not once for each credit.
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(RedeemCreditHelperTest, AnAppliedCreditIsNeverReportedAgain) {
    // The second entry has no id, so the id given in its report must still let the helper
    // recognise the same entry when the reply comes again.
    const std::string reply = Reply({Entry(R"("tower")", "dev1", R"("0")", "coin", "50", "7"),
                                     Entry(R"("tower")", "dev1", R"("0")", "coin", "5")});
    Ask().OnRedeemFinished(true, reply, "");
    ASSERT_EQ(reports.size(), 2u);
    // Marking is the caller's part: it passes back the id from the report once the credit has been
    // applied.
    for (const Report& r : reports) RedeemCreditHelper::Instance().MarkCreditApplied(r.id);
    reports.clear();
    Ask().OnRedeemFinished(true, reply, "");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(finished, 2);
    reports.clear();
    // Same type and amount as credit 7 but with id 8, so a credit is told apart by its id and not
    // by its contents.
    Ask().OnRedeemFinished(true, Reply({Entry(R"("tower")", "dev1", R"("0")", "coin", "50", "8")}), "");
    EXPECT_EQ(reports.size(), 1u) << "a new credit still comes";
}

TEST_F(RedeemCreditHelperTest, AnOptOutCreditSetsTheSwitchThanksAndIsReported) {
    RedeemCreditHelper& helper = Ask();
    // Shows that the switch is off beforehand, so the 1 read later comes from the reply.
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::IS_OPT_OUT, 0), 0);
    int optOutEvents = 0;
    static const char kOptOutTag = 0;
    EventCenter::RegisterEvent<OnOptOutEvent>(EventCallback(this, &kOptOutTag, [&optOutEvents] { ++optOutEvents; }));
    // The amount is 0 and there is no id, yet the credit is still reported after the switch is
    // set.
    helper.OnRedeemFinished(true, Reply({Entry(R"("tower")", "dev1", R"("0")", "OptOut", "0")}), "");
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::IS_OPT_OUT, 0), 1);
    EXPECT_EQ(optOutEvents, 1) << "the listeners switch their collection off at once";
    EXPECT_EQ(alerts->shown, (std::vector<std::string>{"Thank you!/You are now opted out!"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, "OptOut");
}

TEST_F(RedeemCreditHelperTest, FailuresReportAnEmptyCreditAndNoFinish) {
    struct Case {
        bool isSuccess;
        std::string reply;
        const char* logged;
        bool reportsEmpty;
        int finished;
    };
    // A failed request, an entry without its keys and an entry that is not an object all log a
    // message and report one credit with an empty type, without a finish. Text that is not JSON
    // goes the other way: no credit, but one finish. A null log text means the log is not checked.
    const Case cases[] = {
        {false, "", "Redeem credit failed: result length = 0, error = 0:offline", true, 0},
        {true, Reply({R"({"appName":"tower","uid":"dev1"})"}), "Parse redeem credit failed", true, 0},
        {true, Reply({"3"}), "Parse redeem credit failed", true, 0},
        {true, "not json", nullptr, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The cases share one fixture, so the counts of the case before must be cleared.
        reports.clear();
        finished = 0;
        engine::LogCapture log;
        Ask().OnRedeemFinished(c.isSuccess, c.reply, c.isSuccess ? "" : "0:offline");
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        EXPECT_EQ(reports.size(), c.reportsEmpty ? 1u : 0u);
        // EXPECT_EQ does not stop the test, so the list is checked again before its first element
        // is read.
        if (c.reportsEmpty && !reports.empty()) {
            EXPECT_EQ(reports[0].type, "");
        }
        EXPECT_EQ(finished, c.finished);
    }
}

// Replies list the device's id and may be of any length: the log gets their length and a short
// reason, never their text.
TEST_F(RedeemCreditHelperTest, RepliesReachTheLogByTheirLengthOnly) {
    const std::string deviceId = "device-id-that-must-not-be-logged";
    // Far longer than the 400 characters allowed for a log line, so a message that copied the
    // reply would stand out.
    const std::string padding(100000, 'p');
    // The uid equals the id passed to Ask, so the entry is taken as this device's own and the
    // amount, a long run of letters, is what cannot be read.
    const std::string unreadable =
        Reply({Entry(R"("tower")", deviceId, R"("0")", "coin", R"(")" + padding + R"(")")});
    const std::string missingKey = Reply({R"({"appName":"tower","uid":")" + deviceId + R"(","pad":")" + padding + R"("})"});
    const std::vector<std::tuple<bool, std::string, std::string>> cases = {
        {false, Reply({Entry(R"("tower")", deviceId, R"("0")", "coin", "5")}) + padding, "Redeem credit failed"},
        {true, unreadable, "Parse redeem credit failed"},
        {true, missingKey, "Parse redeem credit failed"},
    };
    for (const auto& [isSuccess, reply, logged] : cases) {
        SCOPED_TRACE(logged);
        engine::LogCapture log;
        Ask(deviceId).OnRedeemFinished(isSuccess, reply, isSuccess ? "" : "500:HTTP/1.1 500");
        EXPECT_TRUE(log.contains(logged));
        // The logged length is that of the whole reply in bytes, padding included.
        EXPECT_TRUE(log.contains("result length = " + std::to_string(reply.size())));
        for (const std::string& line : log.messages()) {
            EXPECT_EQ(line.find(deviceId), std::string::npos) << line;
            // A failure prints just the first 200 characters, to keep the padding out of the test
            // output.
            EXPECT_LT(line.size(), 400u) << line.substr(0, 200);
        }
    }
}

// Stands outside the fixture, since it needs a server and real requests in place of prepared
// replies. The endpoints and the canned answer are set before the first query goes out.
TEST(RedeemCreditRequestTest, PostsTheAppAndTheGivenOrDeviceId) {
    engine::testing::TestApp app;
    testing::useTestEnvironment();
    testing::SigningServer server("k1k2k3");
    testing::pointEndpointsAt(server);
    server.reply("/API_REDEEM_CREDITS", testing::replyOf(200, R"({"status":"ok","result":[]})"));
    GlobalContext::CreateGlobalContext();
    int finished = 0;
    RedeemCreditHelper& helper = RedeemCreditHelper::Instance();
    // The credit callback may be null here because the empty result list leaves nothing to report;
    // the finish callback still runs.
    helper.GetRedeemCredit(nullptr, [&] { ++finished; }, std::string());
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return finished == 1; }));
    // Sent after the first query has finished, so the order of the two recorded requests is
    // certain.
    helper.GetRedeemCredit(nullptr, [&] { ++finished; }, std::nullopt);
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return finished == 2; }));
    auto sent = server.requests("/API_REDEEM_CREDITS");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].field("appName"), "tower");
    EXPECT_EQ(sent[0].field("uid"), "") << "an empty id is sent as it is";
    // An absent id is replaced by the device's own, unlike the empty text above.
    EXPECT_EQ(sent[1].field("uid"), engine::Application::identity().deviceId);
    EXPECT_EQ(server.badSignatures(), 0);
}

}  // namespace
}  // namespace Larkspan
