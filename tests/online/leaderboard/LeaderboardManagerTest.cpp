/*
 * Checks how scores and level times become uploads: which stage a board gets, when a score is
 * worth sending, and what the request carries. The manager works on top of the leaderboard helper,
 * which keeps the local bests, so the tests look both at the requests a local server received and
 * at the helper's stored values. Uploads finish while the app is stepped, and the tests wait for
 * them by counting lines in the captured log. The last tests cover the log text of an entry and a
 * scene component that downloads, orders and uploads through the same helper.
 */
#include "online/leaderboard/LeaderboardManager.h"

#include "engine/io/Resources.h"
#include "engine/loop/Application.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "online/leaderboard/LeaderboardHelper.h"
#include "online/leaderboard/SimpleLeaderboardBehaviour.h"
#include "online/server/ServerTimeHelper.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/online/support/StepUntil.h"

#include "framework/core/ServiceLocator.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

std::chrono::system_clock::time_point At(std::int64_t unixSeconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds));
}

// The built-in flight with the monthly-board switch of "RevertConfig".
void MonthlySwitch(const char* value) {
    // The value is spliced between two raw strings, so "1" yields an entry reading
    // "pk_id=useMonthlyLeaderboard;value=1;".
    engine::Resources::add("flight", std::string(R"({"status":"ok","result":{"flight":1,"lastUpdateHash":"h","summaryData":[)"
                                                 R"({"dataType":"RevertConfig","dataValue":"pk_id=useMonthlyLeaderboard;value=)") +
                                         value + R"(;"}]}})");
}

TEST(LeaderboardStageTest, TheMainBoardsStageFollowsTheBuildTheSwitchAndTheClock) {
    constexpr std::int64_t LastMinuteOf2024 = 1735689540;  // 2024-12-31 23:59 UTC
    constexpr std::int64_t SpringOf2025 = 1743500000;      // 2025-04-01 UTC
    struct Case {
        bool debugBuild;
        const char* monthly;  // none: no table at all
        std::int64_t deviceUtc;
        std::int64_t serverUtc;  // 0: the server clock is not synced
        int stage;
    };
    // A debug build gives stage 11 whatever the switch says. Otherwise only the value "1" selects
    // the monthly board, and a missing table, "0" and "2" all give the fixed 202408. The monthly
    // stage is year times 100 plus month in UTC, so the last minute of 2024 gives 202412. The
    // final two rows let the device and server clocks disagree in both directions, and the server
    // wins each time.
    const Case cases[] = {
        {true, "1", LastMinuteOf2024, 0, 11},
        {false, nullptr, LastMinuteOf2024, 0, 202408},
        {false, "0", LastMinuteOf2024, 0, 202408},
        {false, "2", LastMinuteOf2024, 0, 202408},
        {false, "1", LastMinuteOf2024, 0, 202412},
        {false, "1", SpringOf2025, LastMinuteOf2024, 202412},
        {false, "1", LastMinuteOf2024, SpringOf2025, 202504},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.debugBuild << " " << (c.monthly ? c.monthly : "-") << " " << c.serverUtc);
        engine::testing::TestApp app;
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(c.debugBuild)}});
        if (c.monthly) MonthlySwitch(c.monthly);
        app.clock().setUtcNow(At(c.deviceUtc));
        // Hands the time reply to its handler directly, so the server clock is set without a
        // request. This has to happen before the stage is read.
        if (c.serverUtc)
            ServerTimeHelper::Instance().OnGetServerTimeFinished(true, "timestamp=" + std::to_string(c.serverUtc) + ";;;", "");
        EXPECT_EQ(LeaderboardManager::StageNumber(), c.stage);
    }
    // Level boards are numbered from 20000, so level 7 maps to 20007 and does not depend on the
    // settings varied above.
    EXPECT_EQ(LeaderboardManager::GetLevelStageNumber(7), 20007);
}

// The upload endpoint is given a success reply up front, and the profile name is stored before the
// global context is created. The clock is fixed so that the daily and weekly windows cannot roll
// in the middle of a test.
struct LeaderboardManagerTest : ::testing::Test {
    engine::testing::TestApp app;
    Larkspan::testing::SigningServer server{"k1k2k3"};
    engine::LogCapture log;
    LeaderboardManagerTest() {
        Larkspan::testing::useTestEnvironment();
        Larkspan::testing::pointEndpointsAt(server);
        server.reply("/API_ADD_SCORE", Larkspan::testing::replyOf(200, "status=ok"));
        app.clock().setUtcNow(At(1'800'000'000));
        engine::Settings::setString("ProfileName", "Ann");
        GlobalContext::CreateGlobalContext();
    }
    std::vector<test_support::LoopbackServer::Request> Uploads() { return server.requests("/API_ADD_SCORE"); }
    // Waits for the replies of `count` uploads, which the service logs.
    bool UploadsAnswered(int count) {
        // The log is captured from the start of the fixture, so the count is the total of answered
        // uploads in the test so far, not the number of new ones.
        return Larkspan::testing::stepUntil(app, [&] { return log.count("Upload score complete") >= count; });
    }
};

TEST_F(LeaderboardManagerTest, ABestScoreIsUploadedOnlyWhenItBeatsALocalBest) {
    LeaderboardManager& boards = LeaderboardManager::Instance();
    // The first 40 beats the empty best and is recorded at once, before any reply, because the app
    // is not stepped between the calls. The second 40 only ties and 25 is lower, so neither is
    // sent; 41 is better and goes out.
    boards.UpdateLeaderboard(40);
    boards.UpdateLeaderboard(40);
    boards.UpdateLeaderboard(25);
    boards.UpdateLeaderboard(41);
    ASSERT_TRUE(UploadsAnswered(2));
    // The two posts run side by side, so they may reach the server in either order.
    auto sent = Uploads();
    ASSERT_EQ(sent.size(), 2u);
    // This compares text, not numbers, which works here because both scores have two digits.
    std::sort(sent.begin(), sent.end(), [](const auto& a, const auto& b) { return a.field("score") < b.field("score"); });
    EXPECT_EQ(sent[0].field("score"), "40");
    EXPECT_EQ(sent[1].field("score"), "41");
    EXPECT_EQ(sent[0].field("stageNum"), "11");
    EXPECT_EQ(sent[0].field("order"), "desc");
    EXPECT_EQ(sent[0].field("name"), "Ann");
    EXPECT_EQ(server.badSignatures(), 0);
}

TEST_F(LeaderboardManagerTest, TheTagPublishesThePublicIdAndThePictureNeverTheDeviceId) {
    LeaderboardManager::Instance().UpdateLeaderboard(7);
    ASSERT_TRUE(UploadsAnswered(1));
    const std::string tag = Uploads().at(0).field("tag");
    // The picture is "0" because none was chosen, and the udid field carries the derived public
    // id. The search below confirms that the raw device id is nowhere in the tag.
    EXPECT_EQ(tag, R"({"picid":"0","udid":")" + LeaderboardHelper::OwnPublicPlayerId() + R"("})");
    EXPECT_EQ(tag.find(engine::Application::identity().deviceId), std::string::npos);
}

TEST_F(LeaderboardManagerTest, ALevelTimeGoesToItsBoardInTruncatedHundredthsWithoutTheLocalTest) {
    LeaderboardManager& boards = LeaderboardManager::Instance();
    // Seconds are turned into hundredths and cut, not rounded: 12.345 gives 1234. The 50 seconds
    // are sent although 12.345 is better, and 1e12 seconds exceeds the 32-bit limit, so it is sent
    // as 2147483647.
    boards.UpdateLevelRecord(3, 12.345f);
    boards.UpdateLevelRecord(3, 50.0f);  // the win screen has compared it already
    boards.UpdateLevelRecord(40, 1e12f);
    ASSERT_TRUE(UploadsAnswered(3));
    std::vector<std::string> sent;
    // Stage, score and order are joined into one string so that a sort makes the result
    // independent of the order in which the posts arrived.
    for (const auto& upload : Uploads()) sent.push_back(upload.field("stageNum") + ":" + upload.field("score") + ":" + upload.field("order"));
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"20003:1234:asc", "20003:5000:asc", "20040:2147483647:asc"}));
    // Sending the slower 5000 did not replace the better local time.
    EXPECT_EQ(LeaderboardHelper::Instance().LocalAllTimeHighScore(20003, LeaderboardSortOrder::Ascending), 1234);
}

TEST_F(LeaderboardManagerTest, ATimeThatIsNoPositiveNumberIsNoRecord) {
    // None of these is a usable duration, and each one leaves a log line. The stored best must
    // stay 0, which on an ascending board means no time yet.
    for (float time : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        LeaderboardManager::Instance().UpdateLevelRecord(5, time);
    EXPECT_EQ(log.count("Level time is no record"), 4);
    EXPECT_EQ(LeaderboardHelper::Instance().LocalAllTimeHighScore(20005, LeaderboardSortOrder::Ascending), 0);
    // A valid time is sent last and waited for, so that an upload wrongly started by the four
    // values above would have had a chance to show up in the count.
    LeaderboardManager::Instance().UpdateLevelRecord(5, 1.0f);
    ASSERT_TRUE(UploadsAnswered(1));
    EXPECT_EQ(Uploads().size(), 1u) << "only the real time went out";
}

TEST(LeaderboardDataEntryTest, TheLogTextListsTheFieldsAndTheTag) {
    LeaderboardDataEntry entry;
    entry.stageNum = 11;
    entry.name = "Ann";
    entry.score = 5000000000LL;
    entry.scoreDate = "2025-01-02";
    // Without metadata the tag prints as empty braces. The score lies above the 32-bit range and
    // is printed in full, since the cap applies to uploads only.
    EXPECT_EQ(entry.ToString(), "stageNum=11, name=Ann, score=5000000000, scoreDate=2025-01-02, tag={}");
    entry.metaData = engine::ValueMap();
    (*entry.metaData)["udid"] = engine::Value("p1");
    (*entry.metaData)["picid"] = engine::Value(3);
    // The tag lists its pairs in the order they were inserted, udid before picid, not
    // alphabetically.
    EXPECT_EQ(entry.ToString(), "stageNum=11, name=Ann, score=5000000000, scoreDate=2025-01-02, tag={{udid:p1},{picid:3}}");
}

// Reuses the server, log and clock of the manager tests under a suite name of its own.
struct SimpleLeaderboardBehaviourTest : LeaderboardManagerTest {};

TEST_F(SimpleLeaderboardBehaviourTest, ItIsFoundWhileItLivesAndOrdersWhatItDownloads) {
    server.reply("/API_GET_ALL_TIME_SCORES_BY_STAGE_NUM",
                 Larkspan::testing::replyOf(200, "status=ok\nstageNum=5;;;name=A;;;score=30\nstageNum=5;;;name=B;;;score=10\n"
                                                 "stageNum=5;;;name=C;;;score=30"));
    using Leaderboard::LeaderboardRequestResult;
    using Leaderboard::SimpleLeaderboardBehaviour;
    engine::SceneObject* object = engine::SceneObject::create("Board");
    auto* board = object->addComponent<SimpleLeaderboardBehaviour>();
    // Adding the component is enough to register it with the locator; no further call is made.
    EXPECT_EQ(ServiceLocator::Default().GetService<SimpleLeaderboardBehaviour>(), board);
    std::vector<LeaderboardRequestResult> results;
    // The connection is declared after the vector it writes to, so it is cut before that vector is
    // destroyed.
    engine::ScopedConnection listening =
        board->ScoresDownloaded().connect([&](const LeaderboardRequestResult& r) { results.push_back(r); });
    // The same reply is ordered both ways. A and C tie at 30 and B has 10, so ascending reads B,
    // A, C and descending A, C, B. The direction is set before each download, and the results are
    // cleared so that the wait sees only the new one.
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        results.clear();
        board->IsAscending = ascending;
        board->DownloadAllTimeScores(5);
        ASSERT_TRUE(Larkspan::testing::stepUntil(app, [&] { return !results.empty(); }));
        ASSERT_EQ(results[0].Scores.size(), 3u);
        EXPECT_FALSE(results[0].IsError());
        std::string names;
        for (const auto& row : results[0].Scores) names += row.name;
        EXPECT_EQ(names, ascending ? "BAC" : "ACB") << "equal scores keep reply order";
    }

    results.clear();
    board->DownloadDailyScores(5);
    // The failure is delivered by hand while the download is pending, so the listener has run by
    // the next line without a step.
    LeaderboardHelper::Instance().OnDailyScoreDownloaded(false, "", "0:offline");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].IsError());
    EXPECT_TRUE(results[0].Scores.empty());

    // The component takes the upload order from its own flag, not from an argument.
    board->IsAscending = true;
    board->UploadScore("Bo", 900, {}, 20002);
    ASSERT_TRUE(UploadsAnswered(1));
    EXPECT_EQ(Uploads().at(0).field("order"), "asc");

    engine::Object::destroy(object);
    // The app is stepped once after the destroy call, and only then must the locator have
    // forgotten the component.
    app.step();
    EXPECT_EQ(ServiceLocator::Default().GetService<SimpleLeaderboardBehaviour>(), nullptr);
}

}  // namespace
}  // namespace Larkspan
