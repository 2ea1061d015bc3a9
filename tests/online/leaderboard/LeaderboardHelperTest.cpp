#include "online/leaderboard/LeaderboardHelper.h"

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

std::vector<std::int64_t> Scores(const LeaderboardDataList& list) {
    std::vector<std::int64_t> scores;
    for (const auto& entry : list.dataList) scores.push_back(entry.score);
    return scores;
}

TEST(LeaderboardHelperTest, ParsesTheRowsOfAReply) {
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
        {"stageNum=3;;;name=NoScore\nstageNum=3;;;score=5", 3, {5}, "Invalid leaderboard data, raw data = stageNum=3;;;name=NoScore"},
        {"score=5\nscore=abc\nscore=6", -1, {5}, "Leaderboard parse failed"},
    };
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

TEST(LeaderboardHelperTest, TheLastPieceOfAFieldWinsAndTheTagBecomesMetadata) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    LeaderboardDataList list = LeaderboardHelper::ParseLeaderboardScores(
        "name=a=b;;;score=1;;;tag={\"udid\":\"d1\",\"picid\":3}\nscore=2;;;tag=null\nscore=3\nscore=4;;;tag=[1]", -1);
    ASSERT_EQ(list.dataList.size(), 4u);
    EXPECT_EQ(list.dataList[0].name, "b");
    ASSERT_TRUE(list.dataList[0].metaData);
    const engine::Value* udid = list.dataList[0].metaData->find("udid");
    ASSERT_NE(udid, nullptr);
    EXPECT_EQ(udid->asText(), "d1");
    ASSERT_TRUE(list.dataList[1].metaData);
    EXPECT_EQ(list.dataList[1].metaData->size(), 0u);
    EXPECT_FALSE(list.dataList[2].metaData) << "no tag, no metadata";
    EXPECT_FALSE(list.dataList[3].metaData) << "a tag that is no object";
}

TEST(LeaderboardHelperTest, OrderingsAreStable) {
    LeaderboardDataList list;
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
    server.reply("/API_GET_ALL_TIME_SCORES_BY_STAGE_NUM",
                 testing::replyOf(200, "status=ok\nstageNum=20012;;;name=A;;;score=1500\nstageNum=20012;;;name=B;;;score=900"));
    GlobalContext::CreateGlobalContext();
    std::vector<std::vector<std::int64_t>> replies;
    LeaderboardHelper& helper = LeaderboardHelper::Instance();
    helper.DownloadAllTimeScores([&](const LeaderboardDataList& list, const std::string& error) {
        EXPECT_EQ(error, "");
        replies.push_back(Scores(list));
    }, 20012);
    helper.DownloadAllTimeScores([&](const LeaderboardDataList& list, const std::string&) { replies.push_back(Scores(list)); },
                                 20012);
    ASSERT_TRUE(testing::pumpUntil(app, [&] { return replies.size() == 2; }));
    EXPECT_EQ(replies[0], (std::vector<std::int64_t>{1500, 900}));
    EXPECT_EQ(replies[1], replies[0]);
    EXPECT_EQ(server.badSignatures(), 0);
    auto sent = server.requests("/API_GET_ALL_TIME_SCORES_BY_STAGE_NUM");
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
    std::size_t rows = 99;
    LeaderboardHelper& helper = LeaderboardHelper::Instance();
    helper.DownloadAllTimeScores([&](const LeaderboardDataList& list, const std::string& e) {
        rows = list.dataList.size();
        error = e;
    }, 20001);
    helper.OnAllTimeScoreDownloaded(false, "", "0:offline");
    EXPECT_EQ(error, std::optional<std::string>("0:offline"));
    EXPECT_EQ(rows, 0u);
    EXPECT_TRUE(log.contains("Leaderboard download failed, result = , error = 0:offline"));
    error.reset();
    helper.OnAllTimeScoreDownloaded(true, "score=1", "");
    EXPECT_FALSE(error) << "a reply serves only the callers that waited for it";
}

}  // namespace
}  // namespace Larkspan
