/*
 * Runs the client with its shipped timing from launch to upload and checks what the loopback
 * service received. A test first launches and waits for the session start log to arrive, so later
 * counts begin at one log on the server and an empty queue. It then logs events, changes the
 * network, the service or the app's state, and waits for the effect. The helpers count logs by
 * type and name on the server, in memory and in the queue files, which shows whether a log was
 * lost or kept twice.
 */
#include "analytics/vireo/HalcyonCloud.h"

#include <gtest/gtest.h>

#include <map>

#include "mantle/Static/Filesystem.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using test_support::AnalyticsServer;
using Testing::VireoAppTest;

// The client as the app ships it (cap 7, uploads every 45 s, "Batched_Perf" every 30 s) against
// the loopback analytics service.
class LifecycleTest : public VireoAppTest {
protected:
    // Waiting for an empty pending list as well as the server's count means the client has handled
    // the answer, so the next batch starts from nothing.
    void LaunchAndSettle() {
        Focus(true);
        ASSERT_TRUE(Until([&] { return server.logCount() == 1 && Queue().PendingLogs().empty(); }, 100000));
    }
    // The logs of that name in the queue files.
    static std::size_t KeptOnDisk(const std::string& name) {
        std::size_t n = 0;
        for (const auto& file : Mantle::Filesystem::GetFiles(HalcyonCloud::DataDirectory() + "/logs")) {
            JsonArrayPtr logs;
            // A file that cannot be read as a queue file adds nothing to the count.
            if (!LogQueue::TryReadQueueFile(file.FullName(), logs)) continue;
            for (const JsonValue& log : *logs)
                if (log.IsObject() && Text(log.AsObject(), "name") == name) ++n;
        }
        return n;
    }
    // The "slow" logs in memory and in the queue files.
    static std::size_t KeptSlow() {
        // A log held both in memory and in a file counts twice here, which is how a duplicate
        // shows up. Logs in a pending request are not counted.
        std::size_t n = KeptOnDisk("slow");
        for (const auto& t : Types(HalcyonCloud::LogQueueLogs())) n += t == "e:slow";
        return n;
    }
    std::size_t CountOf(const std::string& type) {
        std::size_t n = 0;
        for (const auto& t : Types(server.logs())) n += t == type;
        return n;
    }
};

TEST_F(LifecycleTest, TheFirstLaunchSendsTheSessionStartLog) {
    LaunchAndSettle();
    const auto logs = server.logs();
    EXPECT_EQ(Types(logs), (std::vector<std::string>{"s"}));
    EXPECT_EQ(logs[0]["session_uuid"], HalcyonCloud::SessionMan().Current().ID);
    EXPECT_EQ(logs[0]["first_session_today"], true);
    EXPECT_EQ(server.postsTo(AnalyticsServer::ONE_LOG).size(), 1u) << "one log goes alone";
    EXPECT_EQ(server.badKeys(), 0);
    EXPECT_EQ(server.birthDateRequests().size(), 1u);
}

TEST_F(LifecycleTest, ABatchGoesAtSevenLogsAndOtherwiseAfterTheUploadInterval) {
    LaunchAndSettle();
    // The start log has already left the queue, so these six stay one short of the cap. With the
    // seventh, the server ends up with 1 + 7 = 8 logs.
    for (int i = 0; i < 6; ++i) HalcyonCloud::LogEvent("burst");
    EXPECT_TRUE(Queue().PendingLogs().empty()) << "six wait";
    HalcyonCloud::LogEvent("burst");
    EXPECT_EQ(Queue().PendingLogs().size(), 7u) << "the seventh sends the batch at once";
    ASSERT_TRUE(Until([&] { return Queue().PendingLogs().empty(); }));
    EXPECT_EQ(server.logCount(), 8u);
    EXPECT_EQ(server.postsTo(AnalyticsServer::BATCH).size(), 1u);

    // The routine waits the upload interval from the batch's answer.
    const double answered = engine::Time::realtimeSinceStartup();
    HalcyonCloud::LogEvent("quiet1");
    HalcyonCloud::LogEvent("quiet2");
    // Two logs are below the cap, so only the interval can send them. The wait ends when they
    // leave the queue, not when they arrive, which keeps the server's speed out of the measured
    // time.
    ASSERT_TRUE(app->runUntil([&] { return HalcyonCloud::LogQueueLogs().empty(); }, 60 * 60));
    EXPECT_NEAR(engine::Time::realtimeSinceStartup() - answered, 45.0, 0.1);
    ASSERT_TRUE(Until([&] { return CountOf("e:quiet1") == 1 && CountOf("e:quiet2") == 1; }));
}

TEST_F(LifecycleTest, OfflineLogsWaitInAFileAndAreSentAfterTheReturn) {
    LaunchAndSettle();
    // The change is queued and takes effect with the next step, so the step has to come before the
    // events.
    app->platform().queueReachability(engine::Reachability::NotReachable);
    app->step();
    for (int i = 0; i < 7; ++i) HalcyonCloud::LogEvent("offline");
    EXPECT_TRUE(HalcyonCloud::LogQueueLogs().empty());
    EXPECT_EQ(Mantle::Filesystem::GetFiles(HalcyonCloud::DataDirectory() + "/logs").size(), 1u);
    // 50 seconds outlast the 45-second upload interval, yet the server still has just the start
    // log.
    Seconds(50);
    EXPECT_EQ(server.logCount(), 1u);
    app->platform().queueReachability(engine::Reachability::ViaCarrierData);
    // Loading from disk runs once per foreground, so the file is picked up only after leaving and
    // returning. Five seconds away is too short to start a new session.
    Focus(false);
    Seconds(5);
    Focus(true);
    ASSERT_TRUE(Until([&] { return CountOf("e:offline") == 7; }, 200000));
    EXPECT_EQ(KeptOnDisk("offline"), 0u) << "their file is gone once they are in memory";
    for (const auto& log : server.logs()) {
        if (log.value("name", "") == "offline") {
            EXPECT_EQ(log["data_conn"], "no_connection") << "as they were made";
        }
    }
}

TEST_F(LifecycleTest, TheCloseLogGoesAtTheNextStart) {
    LaunchAndSettle();
    const std::string firstSession = HalcyonCloud::SessionMan().Current().ID;
    app->keepDataFolder();
    app->restart(true);
    ASSERT_TRUE(Mantle::Asset::TryCreate(client));
    client->m_ClientVersion = Mantle::SerialVersion("2.7.1");
    client->m_APIKey = kKey;
    client->m_Endpoints = Endpoints::ForService(server.base());
    Boot();
    Focus(true);
    // The server outlives the restart, so its counts cover both launches: two starts, one close
    // and a single birth date request.
    ASSERT_TRUE(Until([&] { return CountOf("c") == 1 && CountOf("s") == 2; }, 200000));
    const auto logs = server.logs();
    std::size_t close = 0, start = 0;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (logs[i]["type"] == "c") close = i;
        // A later match overwrites an earlier one, so this ends at the second launch's start log.
        if (logs[i]["type"] == "s") start = i;
    }
    EXPECT_LT(close, start) << "the close log comes before the new start";
    EXPECT_EQ(logs[close]["session_uuid"], firstSession);
    EXPECT_EQ(logs[start]["session_uuid"], HalcyonCloud::SessionMan().Current().ID);
    EXPECT_EQ(server.birthDateRequests().size(), 1u) << "asked once per install";
}

TEST_F(LifecycleTest, BatchedPerfArrivesEveryThirtySeconds) {
    LaunchAndSettle();
    // 95 seconds cover the events due at 30, 60 and 90. The last of them may still wait for an
    // upload, hence the further wait.
    Seconds(95);
    ASSERT_TRUE(Until([&] { return CountOf("e:Batched_Perf") >= 3; }, 200000));
    for (const auto& log : server.logs()) {
        if (log.value("name", "") == "Batched_Perf") {
            EXPECT_TRUE(log["custom"].contains("recent_average_fps"));
        }
    }
}

TEST_F(LifecycleTest, AKeyTheServiceRefusesDoesNotGrowTheQueue) {
    LaunchAndSettle();
    // Refusals begin after the start log was accepted, so the server's log count must stay at one.
    server.refuseAll(401);
    // Keeps the highest queue length seen, because a peak between two uploads would not show at
    // the end.
    std::size_t most = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 7; ++i) {
            HalcyonCloud::LogEvent("refused");
            most = std::max(most, HalcyonCloud::LogQueueLogs().size());
        }
        ASSERT_TRUE(Until([&] { return engine::WebRequest::inFlight() == 0 && Queue().PendingLogs().empty(); }));
        most = std::max(most, HalcyonCloud::LogQueueLogs().size());
    }
    // 100 seconds hold two more upload intervals, in which a refused log would be posted again if
    // it had been kept.
    Seconds(100);
    ASSERT_TRUE(Until([&] { return engine::WebRequest::inFlight() == 0; }));
    EXPECT_LE(most, 7u);
    EXPECT_LE(HalcyonCloud::LogQueueLogs().size(), 7u);
    // Each refused log was posted once and never again: its uuid comes up in one refused post.
    std::map<std::string, int> posted;
    for (const auto& post : server.posts()) {
        if (post.status != 401) continue;
        auto body = nlohmann::json::parse(post.body);
        // A batch carries its logs under "data", while a single log is the body itself and is
        // wrapped here so that one loop reads both. The name filter leaves out the perf events
        // refused in the same period.
        for (const auto& log : body.contains("data") ? body["data"] : nlohmann::json::array({body}))
            if (log.value("name", "") == "refused") ++posted[log["uuid"].get<std::string>()];
    }
    // Five rounds of seven events make 35 different uuids.
    EXPECT_EQ(posted.size(), 35u);
    for (const auto& [uuid, times] : posted) EXPECT_EQ(times, 1) << uuid;
    EXPECT_EQ(server.logCount(), 1u);
    EXPECT_FALSE(Mantle::Filesystem::GetFiles(HalcyonCloud::DataDirectory() + "/logs/rejected").empty());
}

class ImpatientLifecycleTest : public LifecycleTest {
protected:
    // Much shorter than the 30.0 delay used below, so the client gives up before the answer comes.
    void Configure(HalcyonCloud& asset) override { asset.m_Endpoints.Timeout = 1; }
};

TEST_F(ImpatientLifecycleTest, ATimedOutOrGoneServiceKeepsTheLogsForLater) {
    LaunchAndSettle();
    server.delayNext(1, 30.0);
    for (int i = 0; i < 7; ++i) HalcyonCloud::LogEvent("slow");
    ASSERT_EQ(Queue().PendingLogs().size(), 7u);
    ASSERT_TRUE(Until([&] { return Queue().PendingLogs().empty(); }));
    // Subtracting the logs on disk leaves the share held in memory.
    EXPECT_EQ(KeptSlow() - KeptOnDisk("slow"), 7u) << "a time-out is transient: kept in memory for the next post";
    server.goAway();
    ASSERT_TRUE(Until([&] { return Queue().PendingLogs().empty() && KeptOnDisk("slow") == 7; }));
    // With seven logs on disk, a total of seven also means that memory holds none of them.
    EXPECT_EQ(KeptSlow(), 7u) << "after the retries the logs wait on disk, none lost, none twice";
}

}  // namespace
}  // namespace Larkspan::Vireo
