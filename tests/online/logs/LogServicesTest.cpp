/*
 * Drives the crash and error reporters end to end against a loopback HTTP server. The fixture
 * boots a test app whose two report addresses point at that server; a test then logs something and
 * steps frames until the exchange is over. Assertions read both ends: the form fields the server
 * received, and the helpers' own queues, caches and flags. The helpers are shared instances, and
 * the cache file and settings outlive a relaunch, so tests that restart fetch the instance again.
 * Configuration goes in before boot, because the services start in the first frame after it.
 */
#include "online/logs/LsCrashLoggerHelper.h"
#include "online/logs/LsCrashLoggerReceiver.h"
#include "online/logs/LsErrorLoggerHelper.h"

#include "engine/crypto/Crypto.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveKeys.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Larkspan {
namespace {

class LogServicesTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the server can already give its addresses
    // when Configure() asks for them.
    LogServicesTest() {
        Configure();
        app.boot();
        app.step();  // the global context's first frame starts the services
    }
    void Configure() {
        // Enciphers an address with the test key before it enters the environment, so whoever
        // reads the constant has to decipher it with the same key to reach the server.
        auto stored = [&](const char* path) {
            return engine::Value(engine::aesEncryptText(server.url(path), testing::TEST_CIPHER_KEY).value());
        };
        testing::UseEnvironment({{"trellisConsts", engine::Value::map({{"API_SUBMIT_CRASH_LOG", stored("/crash")},
                                                                       {"API_SUBMIT_ERROR_LOG", stored("/error")}})}});
        // Part of Configure() so that a relaunch starts online just like the first launch.
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    }
    // The loopback exchange runs on the web client's worker thread (see test_support::stepUntil).
    bool Pump(const std::function<bool()>& done) { return test_support::stepUntil(app, done); }
    // The next launch on the same data folder, up to the global context's first frame.
    void Relaunch() {
        // Restarting comes first, then the same order as in the constructor: configuration, boot,
        // one frame.
        app.restart();
        Configure();
        app.boot();
        app.step();
    }
    // Returns once the server has the requests, which is before the client has handled the reply;
    // tests that need the outcome pump a second time. The test is >= so that a surplus request
    // ends the wait and is caught by the exact count asserted later.
    bool WaitForRequests(std::size_t count) {
        return Pump([&] { return server.requestCount() >= count; });
    }
    // Declared before the app, so it is destroyed after it and still stands while the app shuts
    // down.
    test_support::LoopbackServer server;
    engine::testing::TestApp app;
};

TEST_F(LogServicesTest, CrashReportsArriveOnTheReceiverAndRepeatsAreAnsweredAtOnce) {
    std::vector<std::string> outcomes;
    // Each finished report adds one entry, so the size counts outcomes and back() is the latest.
    LsCrashLoggerHelper::Instance().onLogFinishedCallback = [&](bool ok, const std::string& result, const std::string&) {
        outcomes.push_back((ok ? "ok:" : "fail:") + result);
    };
    auto* receiver = GlobalContext::Instance()->ReceiverAnchor()->getComponent<LsCrashLoggerReceiver>();
    ASSERT_NE(receiver, nullptr);
    server.reply("/crash", {.status = 200, .body = "stored"});
    receiver->OnSendCrashLog("NullReference at Ball.Fall");
    ASSERT_TRUE(WaitForRequests(1));
    ASSERT_TRUE(Pump([&] { return outcomes.size() == 1; }));
    auto request = server.lastRequest();
    EXPECT_EQ(request.field("appName"), "test.app");
    // The receiver's text is wrapped with the build version before it is sent. The hash below is
    // only checked for presence, so its value is not pinned here.
    EXPECT_EQ(request.field("crashLog"), "buildVersion=1.0.0; description=NullReference at Ball.Fall");
    EXPECT_EQ(request.field("version"), "1.0.0");
    EXPECT_FALSE(request.field("hash").empty());

    // No frame runs between this call and the check: a repeat is answered inside the call itself,
    // without a request.
    receiver->OnSendCrashLog("NullReference at Ball.Fall");
    EXPECT_EQ(outcomes.back(), std::string("ok:") + LsCrashLoggerHelper::DUPLICATE_RESULT);
    app.runFrames(5);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(LogServicesTest, ErrorReportsAreSentOnceAndRememberedPerBuild) {
    auto& errors = LsErrorLoggerHelper::Instance();
    EXPECT_EQ(errors.buildVersion, "1.0.0d");  // the test environment is a debug build
    EXPECT_EQ(engine::Settings::getString(SaveKeys::LS_ERROR_LOGGER_VERSION), "1.0.0d");
    server.reply("/error", {.status = 200, .body = "ok"});
    errors.Log("Save failed", "slot=1");
    ASSERT_TRUE(WaitForRequests(1));
    // The request count rises before the reply is handled, so this waits for the flag to drop and
    // for the report to enter the cache.
    ASSERT_TRUE(Pump([&] { return !errors.isSending && errors.cachedErrors.size() == 1; }));
    auto request = server.lastRequest();
    EXPECT_EQ(request.field("errorDescription"), "Save failed");
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the device text is left open.
    EXPECT_EQ(request.field("additionalInfo").rfind("slot=1,Device ID=headless-device,", 0), 0u);
    EXPECT_EQ(request.field("version"), "1.0.0d");

    // The additional info differs from the first report, yet nothing is sent: repeats are
    // recognised by the description alone.
    errors.Log("Save failed", "again");
    app.runFrames(5);
    EXPECT_EQ(server.requestCount(), 1u);  // already sent under this build
    // A cache write can be put off to the next frame, so frames run before the file is read. The
    // last argument of LoadFile asks for deciphered content.
    app.runFrames(2);
    auto cache = FileHelper::LoadFile(Paths::DocumentsDirectory(), LsErrorLoggerHelper::FILE_NAME, true);
    ASSERT_TRUE(cache);
    EXPECT_NE(cache->find("Save failed"), std::string::npos);
}

// Answers in order for successive posts to one path; the last one answers every later post.
void Script(test_support::LoopbackServer& server, const std::string& path, std::vector<int> statuses) {
    // Held by shared pointer because the handler outlives this function and its copies must use up
    // one common list. The list must not be empty, since front() is read on each matching post.
    // With {500, 200, 200} the first post gets 500 "down" and later ones 200 "ok".
    auto left = std::make_shared<std::vector<int>>(std::move(statuses));
    server.setHandler([left, path](const test_support::LoopbackServer::Request& request) {
        test_support::LoopbackServer::Reply reply;
        // Posts to another path get the default reply and use up no status.
        if (request.path != path) return reply;
        reply.status = left->front();
        reply.body = reply.status == 200 ? "ok" : "down";
        if (left->size() > 1) left->erase(left->begin());
        return reply;
    });
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The reply of a report that was sent retires exactly that report, whichever the queue's head is.
TEST_F(LogServicesTest, TheReplyRetiresTheReportInFlightAndARequeuedReportKeepsOneDeviceText) {
    auto& errors = LsErrorLoggerHelper::Instance();
    Script(server, "/error", {500, 200, 200});
    errors.Log("first", "a");
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 1 && !errors.isSending; }));
    EXPECT_TRUE(errors.cachedErrors.empty()) << "a failed report is not sent";
    // The failed report waits until this call starts sending again. The new report goes ahead of
    // it, so the server sees first (500), second (200), first (200), and the cache holds second
    // before first.
    errors.Log("second", "b");
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 3 && !errors.isSending; }));
    app.runFrames(3);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::string> order;
    for (const auto& r : requests) order.push_back(r.field("errorDescription"));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first"}));
    ASSERT_EQ(errors.cachedErrors.size(), 2u);
    EXPECT_EQ(errors.cachedErrors[0].description, "second");
    EXPECT_EQ(errors.cachedErrors[1].description, "first");
    EXPECT_TRUE(errors.queuedLogs.empty());
    // The device text is added once per report; a retry that added it again would count 2 here and
    // differ from the first attempt below.
    for (const auto& r : requests) EXPECT_EQ(CountOf(r.field("additionalInfo"), ",Device ID="), 1u) << r.field("additionalInfo");
    EXPECT_EQ(requests[2].field("additionalInfo"), requests[0].field("additionalInfo"));
}

TEST_F(LogServicesTest, TwoReportsInOneFrameGoOutOneAfterTheOther) {
    auto& errors = LsErrorLoggerHelper::Instance();
    server.reply("/error", {.status = 200, .body = "ok"});
    errors.Log("one", "");
    errors.Log("two", "");
    EXPECT_TRUE(errors.isSending);
    // The first report is already in flight but still counted: a report leaves the queue when it
    // is answered, not when it is posted.
    EXPECT_EQ(errors.queuedLogs.size(), 2u);
    EXPECT_TRUE(errors.isSavingQueued) << "one cache write now, one on the next frame";
    ASSERT_TRUE(Pump([&] { return errors.cachedErrors.size() == 2 && !errors.isSending; }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].field("errorDescription"), "one");
    EXPECT_EQ(requests[1].field("errorDescription"), "two");
}

TEST_F(LogServicesTest, TheSentReportsOutliveARestartUntilTheBuildChanges) {
    auto& errors = LsErrorLoggerHelper::Instance();
    server.reply("/error", {.status = 200, .body = "ok"});
    errors.Log("Save failed", "slot=1");
    ASSERT_TRUE(Pump([&] { return errors.cachedErrors.size() == 1 && !errors.isSending; }));
    // Gives the cache file time to be written before the restart.
    app.runFrames(3);

    Relaunch();
    ASSERT_EQ(LsErrorLoggerHelper::Instance().cachedErrors.size(), 1u) << "read back from the cache file";
    EXPECT_EQ(LsErrorLoggerHelper::Instance().cachedErrors[0].description, "Save failed");
    LsErrorLoggerHelper::Instance().Log("Save failed", "slot=2");
    app.runFrames(5);
    EXPECT_EQ(server.requestCount(), 1u) << "sent once per build";

    // Another build kept the cache: it starts empty and the description goes out again.
    engine::Settings::setString(SaveKeys::LS_ERROR_LOGGER_VERSION, "0.9.0");
    engine::Settings::save();
    Relaunch();
    EXPECT_TRUE(LsErrorLoggerHelper::Instance().cachedErrors.empty());
    EXPECT_FALSE(FileHelper::IsFileExist(Paths::DocumentsDirectory(), LsErrorLoggerHelper::FILE_NAME));
    EXPECT_EQ(engine::Settings::getString(SaveKeys::LS_ERROR_LOGGER_VERSION), "1.0.0d");
    LsErrorLoggerHelper::Instance().Log("Save failed", "slot=3");
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 2; }));
}

TEST_F(LogServicesTest, ACacheThatDoesNotReadCountsAsEmpty) {
    // In turn: no text, broken JSON, an object in place of the list, and a list in which no entry
    // yields a report.
    const std::string cases[] = {"", "{{{", R"({"a":1})", R"([1, "not json", "[]"])"};
    for (const auto& content : cases) {
        SCOPED_TRACE(content);
        // Written before the relaunch because the cache is read at launch. The stored build
        // version still matches, so an empty cache here comes from the content and not from a
        // version change.
        FileHelper::SaveFile(Paths::DocumentsDirectory(), LsErrorLoggerHelper::FILE_NAME, content, true);
        engine::LogCapture log;
        Relaunch();
        EXPECT_TRUE(LsErrorLoggerHelper::Instance().cachedErrors.empty());
        EXPECT_TRUE(log.contains("LsErrorLoggerHelper: ")) << "said why";
    }
}


TEST_F(LogServicesTest, OptedOutPlayersReportNothing) {
    server.reply("/crash", {.status = 200, .body = "stored"});
    server.reply("/error", {.status = 200, .body = "ok"});
    // Set after boot, so the reporters must look at the flag when a report comes in, not just at
    // start.
    engine::Settings::setInt(SaveKeys::IS_OPT_OUT, 1);
    int crashOutcomes = 0;
    LsCrashLoggerHelper::Instance().onLogFinishedCallback = [&](bool, const std::string&, const std::string&) {
        ++crashOutcomes;
    };
    auto* receiver = GlobalContext::Instance()->ReceiverAnchor()->getComponent<LsCrashLoggerReceiver>();
    ASSERT_NE(receiver, nullptr);
    receiver->OnSendCrashLog("NullReference at Ball.Fall");
    LsErrorLoggerHelper::Instance().Log("Save failed", "slot=1");
    app.runFrames(5);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(crashOutcomes, 0) << "the native side keeps the report";
    // The refused reports are neither queued nor remembered as sent.
    EXPECT_TRUE(LsCrashLoggerHelper::Instance().cachedCrashes.empty());
    EXPECT_TRUE(LsErrorLoggerHelper::Instance().queuedLogs.empty());
}

}  // namespace
}  // namespace Larkspan
