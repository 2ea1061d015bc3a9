#include "online/logs/LsCrashLoggerHelper.h"
#include "online/logs/LsCrashLoggerReceiver.h"
#include "online/logs/LsErrorLoggerHelper.h"

#include "engine/crypto/Crypto.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveKeys.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Larkspan {
namespace {

class LogServicesTest : public ::testing::Test {
protected:
    LogServicesTest() {
        auto stored = [&](const char* path) {
            return engine::Value(engine::aesEncryptText(server.url(path), testing::TEST_CIPHER_KEY).value());
        };
        testing::UseEnvironment({{"trellisConsts", engine::Value::map({{"API_SUBMIT_CRASH_LOG", stored("/crash")},
                                                                       {"API_SUBMIT_ERROR_LOG", stored("/error")}})}});
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        app.boot();
        app.step();  // the global context's first frame starts the services
    }
    // The loopback exchange runs on the web client's worker thread: frames are stepped (with a
    // short pause for that thread) until the completion has been delivered, bounded.
    bool Pump(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool WaitForRequests(std::size_t count) {
        return Pump([&] { return server.requestCount() >= count; });
    }
    test_support::LoopbackServer server;
    engine::testing::TestApp app;
};

TEST_F(LogServicesTest, CrashReportsArriveOnTheReceiverAndRepeatsAreAnsweredAtOnce) {
    std::vector<std::string> outcomes;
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
    EXPECT_EQ(request.field("crashLog"), "buildVersion=1.0.0; description=NullReference at Ball.Fall");
    EXPECT_EQ(request.field("version"), "1.0.0");
    EXPECT_FALSE(request.field("hash").empty());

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
    ASSERT_TRUE(Pump([&] { return !errors.isSending && errors.cachedErrors.size() == 1; }));
    auto request = server.lastRequest();
    EXPECT_EQ(request.field("errorDescription"), "Save failed");
    EXPECT_EQ(request.field("additionalInfo").rfind("slot=1,Device ID=headless-device,", 0), 0u);
    EXPECT_EQ(request.field("version"), "1.0.0d");

    errors.Log("Save failed", "again");
    app.runFrames(5);
    EXPECT_EQ(server.requestCount(), 1u);  // already sent under this build
    app.runFrames(2);
    auto cache = FileHelper::LoadFile(Paths::DocumentsDirectory(), LsErrorLoggerHelper::FILE_NAME, true);
    ASSERT_TRUE(cache);
    EXPECT_NE(cache->find("Save failed"), std::string::npos);
}

}  // namespace
}  // namespace Larkspan
