/*
 * Drives the leaderboard helper from the raw text of a server reply through parsing, stage
 * filtering and ordering to the waiting callbacks and the bests kept in the save data. Some cases
 * hand a reply straight to the parser or to a completion handler, which needs no server and no app
 * steps. Others point the endpoints at a local signing server and step the app until the callbacks
 * have run. The helper and the save data are shared instances, so the tests that touch them build
 * a test app and its environment before making any call. Where both a server and the global
 * context are used, the endpoints are redirected before the context is created.
 */
#include "online/leaderboard/LeaderboardHelper.h"

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/online/support/StepUntil.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// Reduces a list to its scores in list order, so that one comparison checks both which rows
// survived and how they are ordered.
std::vector<std::int64_t> Scores(const LeaderboardDataList& list) {
    std::vector<std::int64_t> scores;
    for (const auto& entry : list.dataList) scores.push_back(entry.score);
    return scores;
}

TEST(LeaderboardHelperTest, ParsesTheRowsOfAReply) {
    // A stage of -1 turns the stage filter off, and any other value keeps only the rows of that
    // stage. A null warning means that no log line may contain "Leaderboard".
    struct Case {
        const char* reply;
        int stage;
        std::vector<std::int64_t> scores;
        const char* warning;
    };
    const Case cases[] = {
        {"status=ok\n", -1, {}, nullptr},
        {"status=ok\nstageNum=20005;;;name=Ann;;;score=1234;;;scoreDate=2024-01-01\n\nstageNum=20005;;;score=99\n",
         -1, {1234, 99}, nullptr},
        {"name=Bob;;;score=7", -1, {7}, nullptr},
        {"name=Bob;;;score=7", 20005, {}, nullptr},
        {"name=Bob;;;score=7", 0, {7}, nullptr},
        {"score=7;;;status=error", -1, {7}, nullptr},
        {"stageNum=3;;;name=NoScore\nstageNum=3;;;score=5", 3, {5}, "Invalid leaderboard data, line 1 of length 25 has no score"},
        // One line that does not read is skipped alone; the rows after it stay.
        {"score=5\nscore=abc\nscore=6", -1, {5, 6}, "Leaderboard line 2 of length 9 skipped"},
        {"status=ok\nstageNum=x;;;score=1\nscore=2;;;stageNum=3\nscore=99999999999999999999\nscore=4", -1, {2, 4},
         "Leaderboard line 4 of length 26 skipped"},
    };
    // App, environment and log capture are built anew for each reply, so a warning from one case
    // cannot satisfy or spoil the check of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        engine::testing::TestApp app;
        testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        engine::LogCapture log;
        EXPECT_EQ(Scores(LeaderboardHelper::ParseLeaderboardScores(c.reply, c.stage)), c.scores);
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning));
        } else {
            EXPECT_FALSE(log.contains("Leaderboard")) << "no warning";
        }
    }
}

// A reply of any size reaches the log by the numbers and lengths of its lines only.
TEST(LeaderboardHelperTest, AHostileReplyReachesTheLogByItsLengthOnly) {
    engine::testing::TestApp app;
    testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    const std::string big(1 << 20, 'q');
    // Three rows cover three outcomes: a huge name with no score, a huge score that is not a
    // number, and a valid row holding only ten of the filler letters. Only the last yields an
    // entry, which also shows that the two rows before it do not stop the parse.
    const std::string reply = "name=" + big + "\nscore=" + big + "\nscore=7;;;name=" + big.substr(0, 10) + "\n";
    engine::LogCapture log;
    LeaderboardDataList list = LeaderboardHelper::ParseLeaderboardScores(reply, -1);
    EXPECT_EQ(Scores(list), (std::vector<std::int64_t>{7}));
    LeaderboardHelper& helper = LeaderboardHelper::Instance();
    // The download is requested first so that a caller is waiting, then its completion handler is
    // called by hand with the huge text as a failed result. The app is not stepped in between.
    helper.DownloadAllTimeScores([](const LeaderboardDataList&, const std::string&) {}, 20001);
    helper.OnAllTimeScoreDownloaded(false, big, "500:HTTP/1.1 500 Internal Server Error");
    // The lengths are those of the whole line, key included: "name=" adds 5 to the filler and
    // "score=" adds 6.
    EXPECT_TRUE(log.contains("line 1 of length " + std::to_string(big.size() + 5) + " has no score"));
    EXPECT_TRUE(log.contains("Leaderboard line 2 of length " + std::to_string(big.size() + 6) + " skipped"));
    EXPECT_TRUE(log.contains("result length = " + std::to_string(big.size())));
    std::size_t logged = 0;
    // Two limits work together. No single message may hold a run of 200 filler letters, and the
    // sum over all messages must stay below 2000 characters, which also catches a reply that is
    // logged in many short pieces.
    for (const std::string& line : log.messages()) {
        logged += line.size();
        EXPECT_EQ(line.find(std::string(200, 'q')), std::string::npos) << line.substr(0, 200);
    }
    EXPECT_LT(logged, 2000u);
}

TEST(LeaderboardHelperTest, AFieldKeepsTheTextAfterItsFirstEqualsAndTheTagBecomesMetadata) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    // The four rows separate the possible states of the metadata: a JSON object gives a filled
    // map, the word null gives a map that is present but empty, and both a missing tag and a JSON
    // array give no metadata at all. Code that reads metaData must therefore test for presence
    // before it looks up a key.
    LeaderboardDataList list = LeaderboardHelper::ParseLeaderboardScores(
        "name=a=b;;;score=1;;;tag={\"udid\":\"d1\",\"picid\":3,\"x\":\"p=q\"}\nscore=2;;;tag=null\nscore=3\nscore=4;;;tag=[1]",
        -1);
    // Fatal on purpose, because the lines below index up to entry 3.
    ASSERT_EQ(list.dataList.size(), 4u);
    EXPECT_EQ(list.dataList[0].name, "a=b");
    ASSERT_TRUE(list.dataList[0].metaData);
    const engine::Value* udid = list.dataList[0].metaData->find("udid");
    ASSERT_NE(udid, nullptr);
    EXPECT_EQ(udid->asText(), "d1");
    const engine::Value* x = list.dataList[0].metaData->find("x");
    // Only the first "=" of a field separates key from value, so the JSON text reaches its parser
    // whole.
    ASSERT_NE(x, nullptr) << "an \"=\" inside the tag's JSON survives";
    EXPECT_EQ(x->asText(), "p=q");
    ASSERT_TRUE(list.dataList[1].metaData);
    EXPECT_EQ(list.dataList[1].metaData->size(), 0u);
    EXPECT_FALSE(list.dataList[2].metaData) << "no tag, no metadata";
    EXPECT_FALSE(list.dataList[3].metaData) << "a tag that is no object";
}

TEST(LeaderboardHelperTest, OrderingsAreStable) {
    LeaderboardDataList list;
    // Two entries share the score 30, with "a" ahead of "c". Ascending gives b, d, a, c and
    // descending gives a, c, d, b, so "a" must be at index 2 in the first and "c" at index 1 in
    // the second. A descending order made by reversing the ascending one would put "c" first and
    // fail.
    for (auto [name, score] : std::vector<std::pair<const char*, int>>{{"a", 30}, {"b", 10}, {"c", 30}, {"d", 20}}) {
        LeaderboardDataEntry entry;
        entry.name = name;
        entry.score = score;
        list.dataList.push_back(entry);
    }
    EXPECT_EQ(Scores(list.Ascending()), (std::vector<std::int64_t>{10, 20, 30, 30}));
    EXPECT_EQ(list.Ascending().dataList[2].name, "a");
    EXPECT_EQ(Scores(list.Descending()), (std::vector<std::int64_t>{30, 30, 20, 10}));
    EXPECT_EQ(list.Descending().dataList[1].name, "c");
}

TEST(LeaderboardHelperTest, DownloadsTheAllTimeRankingOfAStageForEveryWaitingCaller) {
    engine::testing::TestApp app;
    testing::useTestEnvironment();
    testing::SigningServer server("k1k2k3");
    testing::pointEndpointsAt(server);
    // The reply is registered before the downloads are asked for, so the server has its answer
    // ready when a request comes in.
    server.reply("/API_GET_ALL_TIME_SCORES_BY_STAGE_NUM",
                 testing::replyOf(200, "status=ok\nstageNum=20012;;;name=A;;;score=1500\nstageNum=20012;;;name=B;;;score=900"));
    GlobalContext::CreateGlobalContext();
    std::vector<std::vector<std::int64_t>> replies;
    LeaderboardHelper& helper = LeaderboardHelper::Instance();
    // Both calls are made before the app is stepped, so both callbacks are waiting when the first
    // reply is handled. The callbacks write to a local vector, which the pump below fills before
    // the test reads it.
    helper.DownloadAllTimeScores([&](const LeaderboardDataList& list, const std::string& error) {
        EXPECT_EQ(error, "");
        replies.push_back(Scores(list));
    }, 20012);
    helper.DownloadAllTimeScores([&](const LeaderboardDataList& list, const std::string&) { replies.push_back(Scores(list)); },
                                 20012);
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return replies.size() == 2; }));
    EXPECT_EQ(replies[0], (std::vector<std::int64_t>{1500, 900}));
    // Every waiting caller receives the same rows, whichever request was answered.
    EXPECT_EQ(replies[1], replies[0]);
    EXPECT_EQ(server.badSignatures(), 0);
    auto sent = server.requests("/API_GET_ALL_TIME_SCORES_BY_STAGE_NUM");
    // Only the presence of a request is required here; the test does not fix how many were sent
    // for the two callers.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].field("stageNum"), "20012");
    EXPECT_EQ(sent[0].field("appName"), "tower");
    EXPECT_EQ(sent[0].field("isSandbox"), "0");
    EXPECT_EQ(sent[0].field("uid"), engine::Application::identity().deviceId);
}

TEST(LeaderboardHelperTest, AFailedDownloadGivesAnEmptyListAndTheError) {
    engine::testing::TestApp app;
    testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    engine::LogCapture log;
    std::optional<std::string> error;
    // Starts at a value the callback cannot produce from an empty list, so the later 0 proves that
    // the callback wrote it.
    std::size_t rows = 99;
    LeaderboardHelper& helper = LeaderboardHelper::Instance();
    helper.DownloadAllTimeScores([&](const LeaderboardDataList& list, const std::string& e) {
        rows = list.dataList.size();
        error = e;
    }, 20001);
    // Calling the completion handler directly stands in for a transfer that failed before any body
    // arrived. The error text must reach the callback unchanged.
    helper.OnAllTimeScoreDownloaded(false, "", "0:offline");
    EXPECT_EQ(error, std::optional<std::string>("0:offline"));
    EXPECT_EQ(rows, 0u);
    EXPECT_TRUE(log.contains("Leaderboard download failed, result length = 0, error = 0:offline"));
    // With the error cleared, a second and successful completion must leave it unset, which shows
    // that the first completion emptied the list of waiting callbacks.
    error.reset();
    helper.OnAllTimeScoreDownloaded(true, "score=1", "");
    EXPECT_FALSE(error) << "a reply serves only the callers that waited for it";
}

// Members are built in the order they are declared and destroyed in reverse, so the app exists
// before the server and outlives it.
struct LeaderboardServerTest : ::testing::Test {
    engine::testing::TestApp app;
    testing::SigningServer server{"k1k2k3"};
    LeaderboardServerTest() {
        testing::useTestEnvironment();
        testing::pointEndpointsAt(server);
        GlobalContext::CreateGlobalContext();
    }
};

TEST_F(LeaderboardServerTest, AnUploadSendsTheCappedScoreOrderAndTagAndRecordsTheBest) {
    struct Case {
        std::int64_t score;
        LeaderboardSortOrder order;
        const char* sentScore;
        const char* sentOrder;
    };
    // Scores are capped at the largest signed 32-bit value on the wire: 3000000000 goes out as
    // 2147483647, which the second case sends unchanged as the exact limit. Negative scores pass
    // as they are.
    const Case cases[] = {
        {3000000000LL, LeaderboardSortOrder::Descending, "2147483647", "desc"},
        {2147483647LL, LeaderboardSortOrder::Descending, "2147483647", "desc"},
        {-5, LeaderboardSortOrder::Descending, "-5", "desc"},
        {1234, LeaderboardSortOrder::Ascending, "1234", "asc"},
    };
    LeaderboardHelper& helper = LeaderboardHelper::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentScore);
        // The server's request list keeps growing over the loop, so the count taken before the
        // upload is also the index of the request that the upload adds.
        const std::size_t before = server.requests("/API_ADD_SCORE").size();
        helper.UploadScore("Ann=1", c.score, c.order, {{"udid", "p1"}, {"picid", "3"}}, 11);
        ASSERT_TRUE(testing::pumpUntil(app, [&] { return server.requests("/API_ADD_SCORE").size() > before; }));
        const auto sent = server.requests("/API_ADD_SCORE")[before];
        EXPECT_EQ(sent.field("score"), c.sentScore);
        EXPECT_EQ(sent.field("order"), c.sentOrder);
        EXPECT_EQ(sent.field("name"), "Ann=1");
        EXPECT_EQ(sent.field("stageNum"), "11");
        EXPECT_EQ(sent.field("isSandbox"), "0");
        // The keys arrive in alphabetical order although the caller names udid first, so the
        // expected text must keep that order.
        EXPECT_EQ(sent.field("tag"), R"({"picid":"3","udid":"p1"})");
    }
    EXPECT_EQ(server.badSignatures(), 0);
    // The upload itself records the local best, and it records the value before the cap. The two
    // sort orders keep separate bests for the same stage: 3000000000 is the highest of the
    // descending scores, while 1234 is the only ascending one.
    EXPECT_EQ(helper.LocalAllTimeHighScore(11, LeaderboardSortOrder::Descending), 3000000000LL);
    EXPECT_EQ(helper.LocalAllTimeHighScore(11, LeaderboardSortOrder::Ascending), 1234);
}

TEST_F(LeaderboardServerTest, DailyAndWeeklyRepliesAreFilteredByTheLastStageAsked) {
    // For stage 12 only the row with score 5 may pass; the row without a stage counts as 0 and is
    // dropped here but kept in the weekly reply.
    server.reply("/API_GET_DAILY_SCORES_BY_STAGE_NUM",
                 testing::replyOf(200, "status=ok\nstageNum=12;;;score=5\nstageNum=11;;;score=9\nname=NoStage;;;score=1"));
    server.reply("/API_GET_WEEKLY_SCORES_BY_STAGE_NUM", testing::replyOf(200, "stageNum=0;;;score=4\nname=NoStage;;;score=3"));
    LeaderboardHelper& helper = LeaderboardHelper::Instance();
    std::vector<std::vector<std::int64_t>> daily, weekly;
    // All three downloads are requested before any step. The weekly request comes last and asks
    // for stage 0, yet the daily rows are filtered by 12, so each of these boards remembers its
    // own stage.
    helper.DownloadDailyScores([&](const LeaderboardDataList& list, const std::string&) { daily.push_back(Scores(list)); },
                               11);
    helper.DownloadDailyScores([&](const LeaderboardDataList& list, const std::string&) { daily.push_back(Scores(list)); },
                               12);
    helper.DownloadWeeklyScores([&](const LeaderboardDataList& list, const std::string&) { weekly.push_back(Scores(list)); },
                                0);
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return daily.size() == 2 && weekly.size() == 1; }));
    EXPECT_EQ(daily[0], (std::vector<std::int64_t>{5})) << "the last stage asked filters every reply";
    EXPECT_EQ(daily[1], daily[0]);
    EXPECT_EQ(weekly[0], (std::vector<std::int64_t>{4, 3})) << "a row without a stage is stage 0";
    // Both replies in and delivered, so that the check below sees the second one land.
    ASSERT_TRUE(testing::stepUntil(app, [&] {
        return server.requests("/API_GET_DAILY_SCORES_BY_STAGE_NUM").size() == 2 && testing::transfersSettled();
    }));
    EXPECT_EQ(daily.size(), 2u) << "the second reply finds no callback";
}

// The clock is frozen at a known second, so refresh times in the save data can be compared
// exactly. The app is declared first because the two shared instances are fetched by the member
// initialisers that follow it.
struct LocalBestsTest : ::testing::Test {
    engine::testing::TestApp app;
    LocalBestsTest() {
        testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        app.clock().setUtcNow(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
    }
    static constexpr auto Desc = LeaderboardSortOrder::Descending;
    static constexpr auto Asc = LeaderboardSortOrder::Ascending;
    LeaderboardHelper& helper = LeaderboardHelper::Instance();
    SaveDataHelper& save = SaveDataHelper::Instance();
};

TEST_F(LocalBestsTest, AFreshInstallStartsBothWindowsNowAndAnyPositiveScoreBeatsThem) {
    // This check has a side effect that the next two lines rely on: it writes the start of the
    // daily and weekly windows when none is stored. Reading with -1 as the default tells a missing
    // key from a written one.
    EXPECT_TRUE(helper.CanUploadScore(1, Desc, 11));
    EXPECT_EQ(save.GetLong("Larkspan_Leaderboard_DAILY_REFRESH_TIME_11_desc", -1), 1'800'000'000);
    EXPECT_EQ(save.GetLong("Larkspan_Leaderboard_WEEKLY_REFRESH_TIME_11_desc", -1), 1'800'000'000);
    // A score has to be strictly better, so 0 does not beat the empty descending best of 0.
    EXPECT_FALSE(helper.CanUploadScore(0, Desc, 11));
    EXPECT_TRUE(helper.CanUploadScore(5000, Asc, 20007)) << "no time yet: any time is a best";
}

TEST_F(LocalBestsTest, SaveToLocalKeepsTheBetterValueForTheOrder) {
    struct Case {
        LeaderboardSortOrder order;
        std::int64_t allTime, daily, weekly, score;
        std::int64_t wantAllTime, wantDaily, wantWeekly;
    };
    // Each window is judged by itself. In the first row 5 loses to the all-time 10 and the weekly
    // 7 but replaces the daily 3. For ascending boards a stored 0 means no time yet, so 500 fills
    // the empty week and replaces 900, while the better 400 stays.
    const Case cases[] = {
        {Desc, 10, 3, 7, 5, 10, 5, 7},
        {Desc, 0, 0, 0, 4, 4, 4, 4},
        {Asc, 400, 900, 0, 500, 400, 500, 500},
        {Asc, 0, 0, 0, 4567, 4567, 4567, 4567},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        // The keys end in the stage and the order, so the same stage has one set of bests per
        // direction. Every case overwrites all three values first and so does not depend on the
        // one before.
        const char* suffix = c.order == Asc ? "_3_asc" : "_3_desc";
        save.SetLong(std::string("Larkspan_Leaderboard_ALL_TIME") + suffix, c.allTime);
        save.SetLong(std::string("Larkspan_Leaderboard_DAILY") + suffix, c.daily);
        save.SetLong(std::string("Larkspan_Leaderboard_WEEKLY") + suffix, c.weekly);
        helper.SaveToLocal(c.score, c.order, 3);
        EXPECT_EQ(helper.LocalAllTimeHighScore(3, c.order), c.wantAllTime);
        EXPECT_EQ(helper.LocalDailyHighScore(3, c.order), c.wantDaily);
        EXPECT_EQ(helper.LocalWeeklyHighScore(3, c.order), c.wantWeekly);
    }
}

TEST_F(LocalBestsTest, ALevelTimeDoesNotBlockALaterScore) {
    // Opens the windows of the level board before a time is stored in them.
    helper.RefreshLocalData(20007, Asc);
    helper.SaveToLocal(4567, Asc, 20007);
    // If the level time of 4567 were shared with the main board, 100 would fall short of it and be
    // refused. On its own board 4600 is slower than 4567 and fails, while 4500 is faster and
    // passes.
    EXPECT_TRUE(helper.CanUploadScore(100, Desc, 11));
    EXPECT_FALSE(helper.CanUploadScore(4600, Asc, 20007));
    EXPECT_TRUE(helper.CanUploadScore(4500, Asc, 20007));
}

TEST_F(LocalBestsTest, WindowsRollOnlyAfterTheirFullLength) {
    struct Case {
        std::int64_t elapsed;
        bool dailyReset, weeklyReset;
    };
    // A window rolls only when more than its length has passed: 86400 seconds keep the daily best
    // and 86401 clear it, and the week behaves the same way around 604800. With -50 the stored
    // start lies in the future, and nothing is cleared.
    const Case cases[] = {{86400, false, false}, {86401, true, false}, {604800, true, false}, {604801, true, true}, {-50, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // Must equal the second at which the fixture froze the clock, or the elapsed times below
        // would be off.
        const std::int64_t now = 1'800'000'000;
        save.SetLong("Larkspan_Leaderboard_DAILY_REFRESH_TIME_11_desc", now - c.elapsed);
        save.SetLong("Larkspan_Leaderboard_WEEKLY_REFRESH_TIME_11_desc", now - c.elapsed);
        save.SetLong("Larkspan_Leaderboard_DAILY_11_desc", 50);
        save.SetLong("Larkspan_Leaderboard_WEEKLY_11_desc", 60);
        helper.RefreshLocalData(11, Desc);
        EXPECT_EQ(helper.LocalDailyHighScore(11, Desc), c.dailyReset ? 0 : 50);
        EXPECT_EQ(helper.LocalWeeklyHighScore(11, Desc), c.weeklyReset ? 0 : 60);
        // A reset also moves the start of the window to now; without one the old start has to
        // stay, or the window would be extended by each refresh.
        EXPECT_EQ(save.GetLong("Larkspan_Leaderboard_DAILY_REFRESH_TIME_11_desc", 0), c.dailyReset ? now : now - c.elapsed);
    }
}

// The same device id has to give the same public id each time, because a player's own rows are
// recognised by comparing the two. The length of 32 characters is part of the expected form.
TEST(LeaderboardPublicIdTest, ThePublishedIdIsADigestThatDoesNotHoldTheDeviceId) {
    const std::string id = LeaderboardHelper::PublicPlayerId("device-42");
    EXPECT_EQ(id, LeaderboardHelper::PublicPlayerId("device-42"));
    EXPECT_NE(id, LeaderboardHelper::PublicPlayerId("device-43"));
    EXPECT_EQ(id.find("device-42"), std::string::npos);
    EXPECT_EQ(id.size(), 32u);
}

}  // namespace
}  // namespace Larkspan
