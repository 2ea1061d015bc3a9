/*
 * Tests the log queue directly: taking logs in, posting them, handling failed posts, and writing
 * and loading queue files. A received log waits in Logs(), moves to PendingLogs() when it is
 * posted, and then goes back to the pool, back to the queue, into a queue file or into the
 * rejected folder, depending on the answer. The uuids of logs in memory are remembered to drop
 * duplicates and forgotten when the logs are cleared. One fixture has no cap, so nothing is posted
 * until a test asks; the other acts at the seventh log.
 */
#include "analytics/vireo/LogQueue.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "analytics/vireo/EventBuilder.h"
#include "engine/io/Files.h"
#include "engine/testing/FaultyFileSystem.h"
#include "mantle/Static/Filesystem.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using test_support::AnalyticsServer;
using Testing::VireoAppTest;

// The client's queue, booted and ready to upload, with no session and no routine running: the
// tests drive it by hand.
class LogQueueTest : public VireoAppTest {
protected:
    void Configure(HalcyonCloud& asset) override { asset.m_LogQueueCapacity = Cap(); }
    // Zero means no cap: logs pile up until the test posts or writes them, or the limit on logs in
    // memory is reached.
    virtual int32_t Cap() { return 0; }

    MapPtr Log(const std::string& name) {
        EventBuilder builder(name);
        // The running number goes up with each log, so two logs of the same name still differ.
        return Schema::MakeEvent(builder, ++m_Nth);
    }
    static std::string Dir() { return HalcyonCloud::DataDirectory() + "/logs"; }
    // Returns bare names, sorted because a directory listing has no promised order. Files in
    // subfolders are not included, which the test for rejected batches relies on.
    static std::vector<std::string> Files(const std::string& dir = Dir()) {
        std::vector<std::string> names;
        for (const auto& f : Mantle::Filesystem::GetFiles(dir)) names.push_back(f.Name());
        std::sort(names.begin(), names.end());
        return names;
    }
    static nlohmann::json ReadJson(const std::string& path) {
        std::ifstream in(path);
        std::string text(std::istreambuf_iterator<char>(in), {});
        // Cuts off the three bytes of a UTF-8 byte order mark. The parse below does not throw; bad
        // text gives a discarded value that fails the caller's checks.
        if (text.starts_with("\xEF\xBB\xBF")) text = text.substr(3);
        return nlohmann::json::parse(text, nullptr, false);
    }
    // Takes effect at once, without a frame, so the next Receive already sees the change.
    void Offline() { engine::Internet::setReachability(engine::Reachability::NotReachable); }
    void Online() { engine::Internet::setReachability(engine::Reachability::ViaLocalArea); }
    // True once no request is open and no batch is pending. It says nothing about success, since a
    // failed batch settles too.
    bool Settled() {
        return Until([&] { return Queue().PendingLogs().empty() && engine::WebRequest::inFlight() == 0; });
    }
    int32_t m_Nth = 0;
};

class CappedQueueTest : public LogQueueTest {
protected:
    int32_t Cap() override { return 7; }
};

TEST_F(LogQueueTest, ALogWhoseUuidWasSeenIsDroppedAndOneWithoutUuidNever) {
    MapPtr a = Log("a");
    Queue().Receive(a);
    Queue().Receive(a);
    // A second map with the same entries shows that duplicates are recognised by uuid and not by
    // being the same object.
    MapPtr copy = InternalPools::GetMap();
    copy->Entries().Union(a->Entries(), true);
    Queue().Receive(copy);
    // This log has neither uuid nor type, so it is listed as ":no id" and both copies are kept.
    Dict bare = Mantle::MakeJsonObject({{"name", JsonValue("no id")}});
    Queue().Receive(bare);
    Queue().Receive(bare);
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:a", ":no id", ":no id"}));
    EXPECT_EQ(Queue().Logs()[0], Dict(a));
}

TEST_F(LogQueueTest, AWrappedBatchIsTakenApartAndBadElementsAreReported) {
    // The batch mixes four kinds of element: an object, the JSON text of an object, a number, and
    // the text of an array. The first two become logs, and the other two bring one report each.
    auto batch = std::make_shared<JsonArray>();
    batch->emplace_back(Dict(Log("one")));
    Mantle::JsonAuthority::Scope compact(false);
    batch->emplace_back(Mantle::JsonAuthority::Write(JsonValue(Dict(Log("two")))));
    batch->emplace_back(int64_t{5});
    batch->emplace_back("[1,2]");
    Queue().Receive(Mantle::MakeJsonObject({{"data", JsonValue(batch)}}));
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:one", "e:two"}));
    EXPECT_TRUE(AsPooledMap(Queue().Logs()[1])) << "parsed into the client's pooled maps";
    EXPECT_EQ(capture->count("HalcyonCloud package error: LogQueue.ReceiveBatch"), 2);
    // Here the wrapper itself is wrong, so the report comes from Receive and the two queued logs
    // stay as they are.
    Queue().Receive(Mantle::MakeJsonObject({{"data", JsonValue("not a list")}}));
    EXPECT_TRUE(capture->contains("HalcyonCloud package error: LogQueue.Receive"));
    EXPECT_EQ(Queue().Logs().size(), 2u);
}

TEST_F(LogQueueTest, OneLogGoesAloneToTheSingleEndpointAndTwoGoWrappedToTheBatch) {
    Queue().Receive(Log("solo"));
    Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
    // Posting moves the log out of the queue right away, before any answer has come.
    EXPECT_TRUE(Queue().Logs().empty());
    EXPECT_EQ(Queue().PendingLogs().size(), 1u);
    ASSERT_TRUE(Settled());
    Queue().Receive(Log("x"));
    Queue().Receive(Log("y"));
    Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
    ASSERT_TRUE(Settled());
    const auto single = server.postsTo(AnalyticsServer::ONE_LOG);
    const auto batch = server.postsTo(AnalyticsServer::BATCH);
    ASSERT_EQ(single.size(), 1u);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(single[0].body.front(), '{');
    EXPECT_EQ(nlohmann::json::parse(single[0].body)["name"], "solo");
    // The batch must be a single line that opens with the wrapper, with no space between tokens.
    EXPECT_EQ(batch[0].body.rfind("{\"data\":[{", 0), 0u) << "compact: " << batch[0].body.substr(0, 40);
    EXPECT_EQ(batch[0].body.find('\n'), std::string::npos);
    EXPECT_NE(batch[0].body.find("},{"), std::string::npos);
    EXPECT_EQ(Types(server.logs()), (std::vector<std::string>{"e:solo", "e:x", "e:y"}));
}

TEST_F(LogQueueTest, AnUploadedBatchGoesBackToThePool) {
    Queue().Receive(Log("x"));
    Queue().Receive(Log("y"));
    // Counted while the logs still hold their maps. Once the upload is done, 2 logs + 2 dimension
    // maps + 1 wrapper = 5 more must be available.
    const std::size_t before = InternalPools::AvailableCount();
    Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(InternalPools::AvailableCount(), before + 5) << "two logs, their dimension maps and the wrapper";
}

TEST_F(LogQueueTest, AFailedBatchOfThreeComesBackBehindTwoNewerLogs) {
    server.failNext(1, 500);
    for (const char* name : {"old1", "old2", "old3"}) Queue().Receive(Log(name));
    Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
    // These two arrive while the batch is still pending. The failed batch is then appended behind
    // them and keeps its own order.
    Queue().Receive(Log("new1"));
    Queue().Receive(Log("new2"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:new1", "e:new2", "e:old1", "e:old2", "e:old3"}));
    EXPECT_EQ(server.logCount(), 0u);
}

TEST_F(LogQueueTest, AClientErrorSetsTheBatchAsideOnceAndNeverPostsItAgain) {
    // A 403 counts as final, unlike the 500 in the previous test, so the batch is not returned to
    // the queue.
    server.failNext(1, 403, "{\"error\":\"bad key\"}");
    for (const char* name : {"a", "b"}) Queue().Receive(Log(name));
    Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Queue().Logs().empty()) << "not back in the queue";
    const auto aside = Files(Dir() + "/" + LogQueue::REJECTED_FOLDER);
    ASSERT_EQ(aside.size(), 1u);
    // The record keeps the status and the reason next to the logs, so a refused batch can still be
    // examined.
    const auto record = ReadJson(Dir() + "/" + LogQueue::REJECTED_FOLDER + "/" + aside[0]);
    EXPECT_EQ(record["status"], 403);
    EXPECT_EQ(record["reason"].get<std::string>().rfind("HTTP 403", 0), 0u);
    EXPECT_EQ(Types(record["logs"].get<std::vector<nlohmann::json>>()), (std::vector<std::string>{"e:a", "e:b"}));
    EXPECT_TRUE(Files().empty()) << "not among the queue files that are loaded back";
    // A new log gives the queue a reason to post again. If the refused logs had been kept anywhere
    // in memory, they would travel with it.
    Queue().Receive(Log("c"));
    Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Types(server.logs()), (std::vector<std::string>{"e:c"})) << "the refused ones are not re-posted";
}

TEST_F(LogQueueTest, TransientFailuresAreRetriedAFewTimesThenTheQueueWaitsOnDisk) {
    // The server fails exactly as many posts as the client will try.
    server.failNext(LogQueue::MAX_TRANSIENT_RETRIES, 503);
    Queue().Receive(Log("a"));
    Queue().Receive(Log("b"));
    for (int i = 1; i <= LogQueue::MAX_TRANSIENT_RETRIES; ++i) {
        Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
        ASSERT_TRUE(Settled());
        // Up to the last try the two logs return to memory. The last failure writes them to one
        // file and empties the queue, so the number of posts equals the retry limit.
        if (i < LogQueue::MAX_TRANSIENT_RETRIES) {
            EXPECT_EQ(Queue().Logs().size(), 2u) << "kept for try " << i + 1;
        }
    }
    EXPECT_TRUE(Queue().Logs().empty()) << "memory is freed";
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(ReadJson(Dir() + "/" + Files()[0]).size(), 2u);
    EXPECT_EQ(server.postsTo(AnalyticsServer::BATCH).size(), static_cast<std::size_t>(LogQueue::MAX_TRANSIENT_RETRIES));
}

TEST_F(LogQueueTest, AnUnsendableBodyKindIsDroppedWithAReport) {
    Endpoints batchOnly = HalcyonCloud::CurrentEndpoints();
    // The batch address alone is enough for CanSend(), but a single log needs the address that was
    // just cleared. The log could not be sent later either, so it is dropped even under
    // KeepInQueue.
    batchOnly.PostLog.clear();
    ASSERT_TRUE(batchOnly.CanSend());
    Queue().Receive(Log("lonely"));
    Queue().PostQueueNow(batchOnly, EgressFailurePolicy::KeepInQueue);
    EXPECT_TRUE(Queue().Logs().empty());
    EXPECT_TRUE(capture->contains("HalcyonCloud package error: LogQueue.PostQueueNow"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CappedQueueTest, TheSeventhLogOnlinePostsAllSevenAsOneBatch) {
    for (int i = 0; i < 6; ++i) Queue().Receive(Log("e" + std::to_string(i)));
    EXPECT_EQ(Queue().Logs().size(), 6u);
    EXPECT_EQ(server.requestCount(), 0u);
    Queue().Receive(Log("e6"));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(server.postsTo(AnalyticsServer::BATCH).size(), 1u);
    EXPECT_EQ(server.logCount(), 7u);
}

TEST_F(CappedQueueTest, TheSeventhLogOfflineWritesAFileAndEmptiesTheQueue) {
    Offline();
    // The clock does not move between this line and the write, so the file name can be compared
    // exactly.
    const auto millisBefore = static_cast<int64_t>(Mantle::DateTimes::NowUnixMillis());
    for (int i = 0; i < 7; ++i) Queue().Receive(Log("e" + std::to_string(i)));
    EXPECT_TRUE(Queue().Logs().empty());
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(Files()[0], std::to_string(millisBefore)) << "named by the Unix milliseconds";
    const auto written = ReadJson(Dir() + "/" + Files()[0]);
    ASSERT_TRUE(written.is_array());
    EXPECT_EQ(written.size(), 7u);
    // After the write the count starts again, so the eighth log waits alone.
    Queue().Receive(Log("e7"));
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:e7"}));
}

TEST_F(CappedQueueTest, TwoWritesInOneMillisecondKeepBothFiles) {
    Offline();
    // The 7th and the 14th log each trigger a write within the same millisecond. The names would
    // collide, so the test checks for two files holding 14 logs together.
    for (int i = 0; i < 14; ++i) Queue().Receive(Log("e" + std::to_string(i)));
    const auto files = Files();
    ASSERT_EQ(files.size(), 2u) << "the second write does not replace the first";
    EXPECT_EQ(ReadJson(Dir() + "/" + files[0]).size() + ReadJson(Dir() + "/" + files[1]).size(), 14u);
}

TEST_F(CappedQueueTest, AFileThatFillsTheQueueIsDeletedThoughTheLoadingStopsForThePost) {
    Offline();
    for (int i = 0; i < 7; ++i) Queue().Receive(Log("e" + std::to_string(i)));
    ASSERT_EQ(Files().size(), 1u);
    Online();
    // The posting routine has to be running before the load starts. The seventh loaded log then
    // fills the queue and triggers a post, which interrupts the loading.
    Queue().StartPostingQueue(HalcyonCloud::CurrentEndpoints());
    Seconds(1);
    Queue().StartLoadingFromDisk();
    ASSERT_TRUE(app->runUntil([&] { return Files().empty(); }, 30)) << "its logs are in memory: the file goes";
    // The key reads suspended and not done, because the loading was stopped by the post. The file
    // must be gone by then, or its logs would be loaded again.
    EXPECT_EQ(Queue().LoadFilesRoutineKey(), std::optional<std::string>(LogQueue::KEY_SUSPENDED));
    EXPECT_FALSE(Queue().IsLoadingRoutineRunning());
    ASSERT_TRUE(Until([&] { return server.logCount() == 7; }, 100000));
}

TEST_F(CappedQueueTest, WithTheRoutineWaitingTheSeventhLogRestartsItToPostAtOnce) {
    Queue().StartPostingQueue(HalcyonCloud::CurrentEndpoints());
    Seconds(1);
    // The case depends on the routine being in its wait, so that is checked before the queue is
    // filled.
    ASSERT_TRUE(Queue().IsYielding());
    for (int i = 0; i < 7; ++i) Queue().Receive(Log("e" + std::to_string(i)));
    ASSERT_TRUE(Until([&] { return server.logCount() == 7; }, 100000));
    EXPECT_EQ(server.postsTo(AnalyticsServer::BATCH).size(), 1u);
    // The clock started with the app, so a value below 45 means that the batch did not wait for
    // the interval.
    EXPECT_LT(engine::Time::realtimeSinceStartup(), 45.0) << "well before the upload interval";
}

TEST_F(LogQueueTest, ThePostingRoutinePostsEveryIntervalAndEveryFrameAtZero) {
    Queue().StartPostingQueue(HalcyonCloud::CurrentEndpoints());
    Seconds(1);
    Queue().Receive(Log("a"));
    // The log is received after 1 second. At 41 seconds nothing has been sent; at 46 the 45-second
    // interval has passed.
    Seconds(40);
    EXPECT_EQ(server.requestCount(), 0u) << "waits for the interval";
    Seconds(5);
    ASSERT_TRUE(Until([&] { return server.logCount() == 1; }, 100000));
    ASSERT_TRUE(Settled());
    // The routine is stopped while the interval changes and then started again with the new one.
    Queue().StopPostingQueue();
    Queue().PostInterval(Mantle::TimeInterval::Zero);
    Queue().StartPostingQueue(HalcyonCloud::CurrentEndpoints());
    Seconds(0.2);
    Queue().Receive(Log("b"));
    // Handed to a request within a few frames, not after an interval; how long the loopback
    // server then takes depends on the machine, so it is waited for without a bound in time.
    app->runFrames(3);
    EXPECT_TRUE(Queue().Logs().empty());
    EXPECT_EQ(Queue().PendingLogs().size(), 1u);
    ASSERT_TRUE(Until([&] { return server.logCount() == 2; }, 100000));
}

TEST_F(LogQueueTest, LogsWrittenAndKeptInMemoryAreNotQueuedTwiceWhenLoaded) {
    Queue().Receive(Log("a"));
    Queue().Receive(Log("b"));
    // False writes the queue to a file and keeps it in memory; true also clears it. Here the logs
    // and their uuids stay, so the copies read from the file are dropped.
    Queue().BlitToDisk(false);
    EXPECT_EQ(Queue().Logs().size(), 2u);
    Queue().ResetLoadFromDisk();
    Queue().StartLoadingFromDisk();
    ASSERT_TRUE(Until([&] { return Queue().LoadFilesRoutineKey() == std::optional<std::string>(LogQueue::KEY_DONE); }, 100));
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:a", "e:b"}));
    EXPECT_TRUE(Files().empty()) << "read and deleted";
}

TEST_F(LogQueueTest, LogsOffloadedWithClearComeBackWhenTheirFileIsLoadedInTheSameProcess) {
    Queue().Receive(Log("a"));
    Queue().Receive(Log("b"));
    // Clearing also forgets the two uuids. If they were kept, the logs would be taken for
    // duplicates on loading, and deleting the file would lose them.
    Queue().BlitToDisk(true);
    EXPECT_TRUE(Queue().Logs().empty());
    Queue().Receive(Log("c"));
    Queue().ResetLoadFromDisk();
    Queue().StartLoadingFromDisk();
    ASSERT_TRUE(Until([&] { return Queue().LoadFilesRoutineKey() == std::optional<std::string>(LogQueue::KEY_DONE); }, 100));
    // Loaded logs are appended, so the newer log that stayed in memory comes first.
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:c", "e:a", "e:b"})) << "not taken for duplicates";
    EXPECT_TRUE(Files().empty());
    Queue().BlitToDisk(false);
    // The load above was this foreground's one run, so it has to be reset before another can
    // start. The file now holds three logs that are also in memory, and the count stays at three.
    Queue().ResetLoadFromDisk();
    Queue().StartLoadingFromDisk();
    ASSERT_TRUE(Until([&] { return Queue().LoadFilesRoutineKey() == std::optional<std::string>(LogQueue::KEY_DONE); }, 100));
    EXPECT_EQ(Queue().Logs().size(), 3u) << "duplicates of logs still in memory are still dropped";
}

TEST_F(LogQueueTest, LoadingRunsOncePerForegroundAndTakesObjectsAndTexts) {
    std::filesystem::create_directories(Dir());
    Mantle::JsonAuthority::Scope compact(false);
    const std::string inner = Mantle::JsonAuthority::Write(JsonValue(Dict(Log("as_text"))));
    // The file holds one log as a JSON object and one as a string containing JSON, and both forms
    // must load.
    nlohmann::json file = nlohmann::json::array();
    file.push_back(nlohmann::json::parse(Mantle::JsonAuthority::Write(JsonValue(Dict(Log("as_object"))))));
    file.push_back(inner);
    ASSERT_TRUE(engine::Files::writeText(Dir() + "/100", file.dump()));
    ASSERT_TRUE(engine::Files::writeText(Dir() + "/200", "this is no queue file"));
    Queue().StartLoadingFromDisk();
    ASSERT_TRUE(Until([&] { return Queue().LoadFilesRoutineKey() == std::optional<std::string>(LogQueue::KEY_DONE); }, 100));
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:as_object", "e:as_text"}));
    EXPECT_TRUE(Files().empty()) << "the unreadable file is deleted too";
    // This file is valid, so its staying in place shows that the second start did nothing, not
    // that the file could not be read.
    ASSERT_TRUE(engine::Files::writeText(Dir() + "/300", file.dump()));
    Queue().StartLoadingFromDisk();
    app->runFrames(20);
    EXPECT_EQ(Files().size(), 1u) << "a second start in the same foreground does nothing";
}

TEST_F(LogQueueTest, AWriteCutShortLeavesTheEarlierFilesWholeAndNoTornOne) {
    Queue().Receive(Log("a"));
    Queue().BlitToDisk(true);
    ASSERT_EQ(Files().size(), 1u);
    const std::string first = Files()[0];
    const auto before = ReadJson(Dir() + "/" + first);
    // Stands in for a process killed during a write: half of the bytes go to the real disk's
    // writer, which is then let go, and the call reports a failure.
    struct Torn final : engine::testing::FaultyFileSystem {
        engine::FileStatus writeBytes(const std::string& path, const engine::Bytes& data) override {
            auto writer = engine::FileSystem::disk()->beginWrite(path);
            if (writer) writer.value->write(data.data(), data.size() / 2);
            return engine::FileStatus::failure(engine::FileError::Other, "killed mid-write");
        }
    };
    engine::FileSystem::install(std::make_shared<Torn>());
    Queue().Receive(Log("b"));
    Queue().BlitToDisk(true);
    // The real disk is put back before the folder is read, so the checks see what is actually
    // there.
    engine::FileSystem::install(engine::FileSystem::disk());
    EXPECT_EQ(Files(), std::vector<std::string>{first}) << "no torn second file";
    EXPECT_EQ(ReadJson(Dir() + "/" + first), before);
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:b"})) << "the log that was not written stays";
}

TEST_F(LogQueueTest, AFailedWriteKeepsTheQueueAndLeavesNoFile) {
    auto fs = engine::testing::FaultyFileSystem::install();
    // The fault applies to writes under the logs folder. It is not a full disk, so HasFullDisk()
    // must stay false afterwards.
    fs->fail(engine::testing::FileOp::Write, engine::FileError::Other, "/logs/");
    Queue().Receive(Log("a"));
    Queue().BlitToDisk(true);
    EXPECT_EQ(Queue().Logs().size(), 1u) << "nothing is lost when the write fails";
    EXPECT_FALSE(Queue().HasFullDisk());
    fs->clear();
    EXPECT_TRUE(Files().empty());
    std::error_code ec;
    // The folder may be missing or empty, but a leftover temporary file would fail this check. The
    // error code keeps a missing folder from throwing.
    EXPECT_FALSE(std::filesystem::exists(Dir(), ec) && !std::filesystem::is_empty(Dir(), ec));
}

TEST_F(CappedQueueTest, AFullDiskKeepsTheQueueOrDropsItOnALowMemoryDevice) {
    auto fs = engine::testing::FaultyFileSystem::install();
    fs->fail(engine::testing::FileOp::Write, engine::FileError::DiskFull, "/logs/");
    Offline();
    // The seventh log triggers a write that fails, which sets the full-disk flag and leaves the
    // seven in memory.
    for (int i = 0; i < 7; ++i) Queue().Receive(Log("e" + std::to_string(i)));
    EXPECT_TRUE(Queue().HasFullDisk());
    EXPECT_EQ(Queue().Logs().size(), 7u);
    Queue().Receive(Log("e7"));
    EXPECT_EQ(Queue().Logs().size(), 8u) << "kept in memory";
    // The low-memory notice alone drops nothing here. The ninth log brings the next attempt to
    // write, and then the whole queue is released, that log included, along with the remembered
    // uuids.
    Queue().OnLowMemory();
    Queue().Receive(Log("e8"));
    EXPECT_TRUE(Queue().Logs().empty()) << "released on a low-memory device";
    EXPECT_EQ(Queue().SeenCount(), 0u);
}

TEST_F(CappedQueueTest, MemoryStaysBoundedWhenNothingCanBeSentOrWritten) {
    auto fs = engine::testing::FaultyFileSystem::install();
    fs->fail(engine::testing::FileOp::Write, engine::FileError::DiskFull, "/logs/");
    Offline();
    // Goes 50 logs past the limit with no way out of memory. The queue must stop at the limit and
    // report the loss.
    for (std::size_t i = 0; i < LogQueue::MAX_LOGS_IN_MEMORY + 50; ++i) Queue().Receive(Log("e"));
    EXPECT_EQ(Queue().Logs().size(), LogQueue::MAX_LOGS_IN_MEMORY);
    EXPECT_TRUE(capture->contains("logs dropped"));
}

TEST_F(LogQueueTest, MemoryStaysBoundedWithoutACapToo) {
    Offline();
    // With no cap, reaching a count never triggers a write, so the memory limit has to hold by
    // itself.
    for (std::size_t i = 0; i < LogQueue::MAX_LOGS_IN_MEMORY + 5; ++i) Queue().Receive(Log("e"));
    EXPECT_EQ(Queue().Logs().size(), LogQueue::MAX_LOGS_IN_MEMORY);
}

TEST_F(LogQueueTest, RemapBaseValueChangesQueuedLogsButNotThoseInFlight) {
    // The delayed answer keeps the first log pending while the values are changed.
    server.delayNext(1, 0.5);
    Queue().Receive(Log("flying"));
    Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
    Queue().Receive(Log("waiting"));
    Queue().RemapBaseValue("country", JsonValue("fr"));
    // A key that a log does not have is not added; only existing values are replaced.
    Queue().RemapBaseValue("no_such_key", JsonValue(1));
    EXPECT_EQ(Text(Queue().Logs()[0], "country"), "fr");
    EXPECT_FALSE(Queue().Logs()[0]->ContainsKey("no_such_key"));
    EXPECT_EQ(Text(Queue().PendingLogs()[0], "country"), "us");
    ASSERT_TRUE(Settled());
}

TEST_F(LogQueueTest, ReclaimPendingLogsPutsThemBehindTheQueue) {
    server.delayNext(1, 0.5);
    Queue().Receive(Log("p"));
    Queue().PostQueueNow(HalcyonCloud::CurrentEndpoints(), EgressFailurePolicy::KeepInQueue);
    Queue().Receive(Log("q"));
    // Called while the request is still open, so the log returns to the queue before its answer
    // arrives. It goes behind the newer log, as a failed batch does.
    Queue().ReclaimPendingLogs();
    EXPECT_EQ(Types(Queue().Logs()), (std::vector<std::string>{"e:q", "e:p"}));
    EXPECT_TRUE(Queue().PendingLogs().empty());
    // Lets the open request finish before the test ends.
    ASSERT_TRUE(Until([] { return engine::WebRequest::inFlight() == 0; }));
}

TEST_F(LogQueueTest, EgressPoliciesKeepWriteDropOrOffload) {
    // One row per policy with the expected logs in memory, files and remembered uuids. The uuids
    // follow memory: BlitToDisk keeps 2 logs and 2 uuids beside its file, while OffloadToDisk
    // leaves 0 and 0, so its file can be loaded again.
    struct Case {
        EgressFailurePolicy policy;
        std::size_t inMemory;
        std::size_t files;
        std::size_t seen;
    } cases[] = {{EgressFailurePolicy::KeepInQueue, 2, 0, 2},
                 {EgressFailurePolicy::BlitToDisk, 2, 1, 2},
                 {EgressFailurePolicy::ReleaseFromQueue, 0, 0, 0},
                 {EgressFailurePolicy::OffloadToDisk, 0, 1, 0}};
    for (const Case& c : cases) {
        // Empties the queue, its uuids and the folder, so that one policy's result does not count
        // towards the next.
        Queue().Drop();
        std::filesystem::remove_all(Dir());
        Queue().Receive(Log("a"));
        Queue().Receive(Log("b"));
        Queue().ExplicitEgressFailed(c.policy);
        EXPECT_EQ(Queue().Logs().size(), c.inMemory) << static_cast<int>(c.policy);
        EXPECT_EQ(Files().size(), c.files) << static_cast<int>(c.policy);
        EXPECT_EQ(Queue().SeenCount(), c.seen) << static_cast<int>(c.policy);
    }
    EXPECT_EQ(EgressFailurePolicy::Default, EgressFailurePolicy::OffloadToDisk);
}

}  // namespace
}  // namespace Larkspan::Vireo
