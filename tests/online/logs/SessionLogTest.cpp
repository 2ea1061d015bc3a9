/*
 * Follows the session log from the text of one line to its delivery. A table pins what
 * BuildEventLine writes; the fixture tests then let LogEventAsync give each event an id and its
 * own enciphered file, and check that files go to a loopback server in id order and vanish once
 * accepted. Two counters bound the queue: LogId() is the next id to hand out, OldestLogId() the
 * next one to send. Most of the remaining tests disturb this path by going offline, opting out,
 * failing a post or damaging a file, and check what stays on disk. The final test covers the
 * device text of error reports.
 */
#include "online/logs/LsErrorLoggerHelper.h"
#include "online/logs/LsLogsHelper.h"

#include "engine/crypto/Crypto.h"
#include "engine/io/FileWriteQueue.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/json/Json.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveKeys.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/GatedFileSystem.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Larkspan {
namespace {

// 2026-03-04 05:06:07 UTC.
constexpr std::chrono::seconds kNow{1772600767};

// The fixed identity from which the expected lines and forms are written. The device name contains
// spaces so that their removal shows: it is sent as "Anasphone" in event lines.
engine::AppIdentity phone(engine::Platform platform, std::string operatingSystem) {
    engine::AppIdentity id;
    id.deviceId = "device-42";
    id.appVersion = "3.1.4";
    id.platform = platform;
    id.deviceModel = "Pixel 7";
    id.deviceName = "Ana s phone";
    id.operatingSystem = std::move(operatingSystem);
    id.systemLanguage = "French";
    // The reports name debug builds ("3.1.4d"): a development device whatever the build kind.
    id.developmentBuild = true;
    return id;
}

TEST(LsLogsHelperLine, BasicParametersComeFirstCallerKeysReplaceInPlaceAndBlanksGo) {
    using P = LsLogsHelper::Parameters;
    // The run of entries the expected lines share after the device and ios entries. The time is
    // written with dashes, 05-06-07.
    const std::string basicTail = ";;;startdate=2026-03-04;;;starttime=05-06-07;;;uniqueid=device-42";
    struct Case {
        std::string what;
        engine::Platform platform;
        std::string operatingSystem;
        std::string name, category;
        // No map and an empty map are different cases: without a map the line stops after the
        // event name, while an empty one still brings in the basic parameters.
        std::optional<P> parameters;
        std::string expected;
    };
    // Names, categories and keys lose their spaces and are lowercased, values lose only their
    // spaces: "Extra Key" with "Mixed Case" becomes extrakey=MixedCase. The ios entry takes the
    // third word on Android, so "Android OS 13 / API-33" gives 13 and the single word "Android"
    // gives nothing. A caller's version "9 9" becomes 99 in the place of the basic entry, not at
    // the end.
    const Case cases[] = {
        {"no map: category and name only", engine::Platform::Android, "Android OS 13 / API-33", "App Finish Loading",
         "Heartbeat", std::nullopt, "event_category=heartbeat;;;event_name=appfinishloading"},
        {"android version is the third word", engine::Platform::Android, "Android OS 13 / API-33 (TQ3A)", "App_Exit",
         "Heartbeat", P{{"Type", "Quit"}},
         "event_category=heartbeat;;;event_name=app_exit;;;device=Anasphone;;;ios=13" + basicTail +
             ";;;version=3.1.4;;;flight=-1;;;type=Quit"},
        {"short android text gives an empty version", engine::Platform::Android, "Android", "A", "B", P{},
         "event_category=b;;;event_name=a;;;device=Anasphone;;;ios=" + basicTail + ";;;version=3.1.4;;;flight=-1"},
        {"ios sends its whole text", engine::Platform::IOS, "iPadOS 17.2", "A", "B", P{},
         "event_category=b;;;event_name=a;;;device=Anasphone;;;ios=iPadOS17.2" + basicTail +
             ";;;version=3.1.4;;;flight=-1"},
        {"other platforms have no ios entry; a caller version replaces the basic one", engine::Platform::Desktop,
         "Linux 6.1", "A", "B", P{{"version", "9 9"}, {"Extra Key", "Mixed Case"}},
         "event_category=b;;;event_name=a;;;device=Anasphone" + basicTail +
             ";;;version=99;;;flight=-1;;;extrakey=MixedCase"},
    };
    // Each row needs an app of its own because the platform and system text are given when the app
    // is built. The clock is set before the line is made, as the line carries date and time.
    for (const auto& c : cases) {
        engine::testing::TestAppOptions options;
        options.identity = phone(c.platform, c.operatingSystem);
        engine::testing::TestApp app(options);
        app.clock().setUtcNow(std::chrono::system_clock::time_point(kNow));
        testing::UseEnvironment();
        EXPECT_EQ(LsLogsHelper::BuildEventLine(c.name, c.category, c.parameters), c.expected) << c.what;
    }
}

// Keeps boot apart from construction, so that each test picks its connection state first. The
// clock, identity and enciphered addresses are set by the constructor and are in place by then.
class SessionLogTest : public ::testing::Test {
protected:
    explicit SessionLogTest(engine::AppIdentity identity = phone(engine::Platform::Android,
                                                                  "Android OS 13 / API-33 (TQ3A)"))
        : app(Options(std::move(identity))) {
        app.clock().setUtcNow(std::chrono::system_clock::time_point(kNow));
        auto stored = [&](const char* path) {
            return engine::Value(engine::aesEncryptText(server.url(path), testing::TEST_CIPHER_KEY).value());
        };
        testing::UseEnvironment({{"trellisConsts", engine::Value::map({{"API_LOG_TO_SQL", stored("/log")},
                                                                       {"API_SUBMIT_ERROR_LOG", stored("/error")}})}});
    }
    static engine::testing::TestAppOptions Options(engine::AppIdentity identity) {
        engine::testing::TestAppOptions options;
        options.identity = std::move(identity);
        return options;
    }
    // Booting offline lets a test pile up files without any being sent; the test then goes online
    // itself and triggers the sending.
    void Boot(bool online) {
        engine::Internet::setReachability(online ? engine::Reachability::ViaLocalArea
                                                 : engine::Reachability::NotReachable);
        app.boot();
        app.step();  // the global context's first frame starts the services
    }
    // The loopback exchange runs on the web client's worker thread (see test_support::stepUntil).
    bool Pump(const std::function<bool()>& done) { return test_support::stepUntil(app, done); }
    // Asks through FileHelper, so it also sees a file that is still waiting in the background
    // writer.
    static bool Stored(int id) { return FileHelper::IsFileExist(Paths::DocumentsDirectory(), LsLogsHelper::FileNameFor(id)); }
    // Reads the "log" text out of an event's enciphered JSON file. A missing file, content that is
    // not JSON and an entry that is not text all give an empty string, so a comparison with a real
    // line fails in each of those cases.
    static std::string StoredLine(int id) {
        auto content = FileHelper::LoadFile(Paths::DocumentsDirectory(), LsLogsHelper::FileNameFor(id), true);
        if (!content) return "";
        auto parsed = engine::Json::parse(*content);
        const std::string* log = parsed ? (*parsed)["log"].ifText() : nullptr;
        return log ? *log : "";
    }
    test_support::LoopbackServer server;
    engine::testing::TestApp app;
};

TEST_F(SessionLogTest, AFreshInstallStoresEachEventAndDrainsTheFilesInIdOrder) {
    Boot(true);
    auto& logs = LsLogsHelper::Instance();
    EXPECT_EQ(LsLogsHelper::OldestLogId(), 0) << "nothing stored yet: the next id to send stays the first";

    // No frame runs before the checks below: the id, the file and the sending flag have all
    // changed by the time the call returns.
    logs.LogEventAsync("App Launch", "Heartbeat");
    EXPECT_EQ(LsLogsHelper::LogId(), 1);
    EXPECT_EQ(StoredLine(0), "event_category=heartbeat;;;event_name=applaunch");
    EXPECT_TRUE(logs.isSending) << "the first event goes out at once";
    // Logged while the first event is in flight. It is only stored now, and goes out after the
    // first one's reply without a further trigger.
    logs.LogEventAsync("App Exit", "Heartbeat", LsLogsHelper::Parameters{{"Type", "Quit"}});
    EXPECT_EQ(LsLogsHelper::LogId(), 2);
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 2 && !logs.isSending; }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].field("log"), "event_category=heartbeat;;;event_name=applaunch");
    EXPECT_EQ(requests[1].field("log").rfind("event_category=heartbeat;;;event_name=appexit;;;device=Anasphone;;;ios=13;;;", 0), 0u);
    EXPECT_NE(requests[1].field("log").find(";;;version=3.1.4;;;"), std::string::npos) << "the line has no debug mark";
    for (const auto& r : requests) {
        EXPECT_EQ(r.field("uid"), "device-42");
        EXPECT_EQ(r.field("version"), "3.1.4d") << "the form's version carries the debug mark";
        EXPECT_EQ(r.field("flight"), "-1");
        EXPECT_EQ(r.field("appName"), "test.app");
    }
    // An accepted event loses its file, and the oldest id moves on to meet the next id, 2.
    EXPECT_FALSE(Stored(0));
    EXPECT_FALSE(Stored(1));
    EXPECT_EQ(LsLogsHelper::OldestLogId(), 2) << "every stored id was sent";
}

// A write that failed leaves its id without a file; files written after it still go out.
// With the background writer on, an event's file is enciphered and written off the frame, in
// hand-over order: reads see it at once, and the disk gets the bytes a direct write gives.
TEST_F(SessionLogTest, EventFilesGoThroughTheBackgroundWriterWithTheSameBytes) {
    // Offline, so no send can read or delete the files while the writer is being observed.
    Boot(false);
    auto gate = std::make_shared<test_support::GatedFileSystem>(LsLogsHelper::FILE_NAME);
    engine::FileSystem::install(gate);
    engine::FileWriteQueue::setBackground(true);
    auto& logs = LsLogsHelper::Instance();
    logs.LogEventAsync("first", "Heartbeat");
    // Without this wait the worker might not have begun, and the state of the second file would
    // depend on timing. With the first write held, the second is certain to be still queued.
    gate->awaitEntered(1);  // the worker holds the first file
    logs.LogEventAsync("second", "Heartbeat");
    const std::string path = Paths::Combine(Paths::DocumentsDirectory(), LsLogsHelper::FileNameFor(1));
    // Goes straight to the disk, past the queue. The two reads after it go through FileHelper and
    // must find the queued content. All three results are taken while the gate is shut and checked
    // after it opens.
    const bool onDiskEarly = static_cast<bool>(engine::FileSystem::disk()->readBytes(path));
    const bool stored = Stored(1);
    const std::string line = StoredLine(1);
    gate->open(100);
    // Waits for the queued writes to finish; the raw bytes below are read only after that.
    engine::FileWriteQueue::flush();
    EXPECT_FALSE(onDiskEarly);
    EXPECT_TRUE(stored);
    EXPECT_EQ(line, LsLogsHelper::BuildEventLine("second", "Heartbeat", std::nullopt));
    // The order in which files reached the disk must be the order in which the events were logged.
    EXPECT_EQ(gate->entered(), (std::vector<std::string>{LsLogsHelper::FileNameFor(0), LsLogsHelper::FileNameFor(1)}));
    auto raw = engine::FileSystem::disk()->readBytes(path);
    ASSERT_TRUE(raw);
    // The file must hold exactly what enciphering the same JSON directly gives. This relies on
    // AES::Encrypt returning the same text for the same input.
    EXPECT_EQ(std::string(raw.value.begin(), raw.value.end()),
              AES::Encrypt(engine::Json::write(engine::Value::map({{"log", engine::Value(line)}})).value()));
    EXPECT_EQ(StoredLine(0), LsLogsHelper::BuildEventLine("first", "Heartbeat", std::nullopt));
}

TEST_F(SessionLogTest, AMissingFileIsSteppedOverAndTheLaterOnesAreSent) {
    Boot(false);
    auto& logs = LsLogsHelper::Instance();
    logs.LogEventAsync("first", "Heartbeat");
    logs.LogEventAsync("lost", "Heartbeat");
    logs.LogEventAsync("third", "Heartbeat");
    logs.LogEventAsync("fourth", "Heartbeat");
    // Leaves a gap at id 1 among ids 0 to 3, as a failed write would.
    FileHelper::DeleteFile(Paths::DocumentsDirectory(), LsLogsHelper::FileNameFor(1));
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    // The connection was changed without logging an event, so sending is triggered by hand.
    logs.SendCachedLog();
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 3 && !logs.isSending; }));
    // Leaves room for a surplus request to show up before the exact list is compared.
    app.runFrames(3);
    std::vector<std::string> sent;
    for (const auto& r : server.requests()) sent.push_back(r.field("log"));
    EXPECT_EQ(sent, (std::vector<std::string>{"event_category=heartbeat;;;event_name=first",
                                              "event_category=heartbeat;;;event_name=third",
                                              "event_category=heartbeat;;;event_name=fourth"}));
    for (int id = 0; id < 4; ++id) EXPECT_FALSE(Stored(id)) << id;
    // The id without a file is passed as well, so the counter reaches the next free id, 4.
    EXPECT_EQ(LsLogsHelper::OldestLogId(), 4);
}

// An empty or damaged file must not hold the queue: it is moved aside and the next one goes out.
TEST_F(SessionLogTest, AnUnreadableFileIsSetAsideAndTheQueueGoesOn) {
    // One kind of bad file: its content, whether it is enciphered when written, and the log text
    // expected for it. The file name in that text is written with id 0 and adjusted to the real id
    // in the loop.
    struct Case {
        const char* what;
        std::string content;
        bool encrypt;
        const char* logged;
    };
    const Case cases[] = {
        {"empty", "", true, "LsLogsHelper: file is null, path="},
        {"not JSON", "{{{", true, "(not JSON) set aside as lsSessionLog_0.unreadable-"},
        {"no log text", R"({"log":7})", true, "(no log text) set aside as lsSessionLog_0.unreadable-"},
        {"not enciphered", "plain text", false, "set aside as lsSessionLog_0.unreadable-"},
    };
    Boot(false);
    auto& logs = LsLogsHelper::Instance();
    const std::string folder = Paths::DocumentsDirectory();
    // Lists the copies that were moved aside, whichever event they came from.
    auto asideCopies = [&] {
        std::vector<std::string> names;
        for (const auto& name : engine::Files::listFiles(folder).value)
            if (name.find(".unreadable-") != std::string::npos) names.push_back(name);
        return names;
    };
    // The rows share one app and each uses two ids, one for the bad file and one for the good
    // event, so the bad ids are 0, 2, 4 and 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Back offline so that the good event is stored behind the bad file instead of being sent
        // at once. Clearing the requests lets each row count from zero.
        engine::Internet::setReachability(engine::Reachability::NotReachable);
        server.clearRequests();
        const int bad = LsLogsHelper::LogId();
        FileHelper::SaveFile(folder, LsLogsHelper::FileNameFor(bad), c.content, c.encrypt);
        // Moves the counter past the file written by hand, as if an event had been logged under
        // that id; otherwise the next event would take the same id and overwrite it.
        LsLogsHelper::SetLogId(bad + 1);
        logs.LogEventAsync("next", "Heartbeat");
        engine::LogCapture log;
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        logs.SendCachedLog();
        ASSERT_TRUE(Pump([&] { return server.requestCount() >= 1 && !logs.isSending; }));
        app.runFrames(2);
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.lastRequest().field("log"), "event_category=heartbeat;;;event_name=next");
        EXPECT_FALSE(Stored(bad));
        // Both ids are done with: the bad one was moved aside, the good one sent.
        EXPECT_EQ(LsLogsHelper::OldestLogId(), bad + 2);
        std::string expected = std::string(c.logged);
        // The empty file's message carries no such name and is left alone. In the others the 14
        // characters of "lsSessionLog_0" give way to the name for this row's id.
        if (expected.find("set aside") != std::string::npos)
            expected.replace(expected.find("lsSessionLog_0"), 14, LsLogsHelper::FileNameFor(bad));
        EXPECT_TRUE(log.contains(expected)) << expected;
        auto aside = asideCopies();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].rfind(LsLogsHelper::FileNameFor(bad) + ".unreadable-", 0), 0u);
        // Removed so that the next row again finds exactly one copy.
        engine::Files::deleteFile(Paths::Combine(folder, aside[0]));
    }
}

TEST_F(SessionLogTest, EventsLoggedOfflineWaitOnDiskAndGoOutOldestFirstOnceOnline) {
    Boot(false);
    auto& logs = LsLogsHelper::Instance();
    logs.LogEventAsync("first", "Heartbeat");
    logs.LogEventAsync("second", "Heartbeat");
    app.runFrames(3);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(Stored(0));
    EXPECT_TRUE(Stored(1));

    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    // A new event is itself a trigger, but the two older files go out before it.
    logs.LogEventAsync("third", "Heartbeat");
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 3 && !logs.isSending; }));
    std::vector<std::string> sent;
    for (const auto& r : server.requests()) sent.push_back(r.field("log"));
    EXPECT_EQ(sent, (std::vector<std::string>{"event_category=heartbeat;;;event_name=first",
                                              "event_category=heartbeat;;;event_name=second",
                                              "event_category=heartbeat;;;event_name=third"}));
}

TEST_F(SessionLogTest, AFailedSendKeepsTheFileForTheNextTrigger) {
    Boot(true);
    auto& logs = LsLogsHelper::Instance();
    server.reply("/log", {.status = 500, .body = "down"});
    logs.LogEventAsync("one", "Heartbeat");
    // Stored behind the first event. When that one fails, sending stops instead of going on to
    // this one, as the order of requests below shows.
    logs.LogEventAsync("two", "Heartbeat");
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 1 && !logs.isSending; }));
    EXPECT_TRUE(Stored(0));
    server.reply("/log", {.status = 200, .body = "ok"});
    logs.SendCachedLog();
    // Three requests in all: "one" refused, "one" again, then "two". The second request being
    // "one" shows that the failed event kept its place at the front.
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 3 && !logs.isSending; }));
    EXPECT_EQ(server.requests()[1].field("log"), "event_category=heartbeat;;;event_name=one");
    EXPECT_FALSE(Stored(0));
    EXPECT_FALSE(Stored(1));
}

TEST_F(SessionLogTest, AnOptOutHoldsTheStoredFilesUntilSendingIsAllowedAgain) {
    Boot(false);
    auto& logs = LsLogsHelper::Instance();
    logs.LogEventAsync("before", "Heartbeat");
    // Set after the event was stored. The connection then comes back, so the opt-out is the only
    // thing left that can hold the file.
    engine::Settings::setInt(SaveKeys::IS_OPT_OUT, 1);
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    logs.SendCachedLog();
    app.runFrames(3);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(Stored(0));
    engine::Settings::setInt(SaveKeys::IS_OPT_OUT, 0);
    // Lifting the opt-out is followed by a trigger, and the file kept from before is sent and
    // deleted.
    logs.SendCachedLog();
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 1 && !logs.isSending; }));
    EXPECT_EQ(server.lastRequest().field("log"), "event_category=heartbeat;;;event_name=before");
    EXPECT_FALSE(Stored(0));
}

TEST_F(SessionLogTest, OptedOutPlayersStoreNothing) {
    Boot(true);
    engine::Settings::setInt(SaveKeys::IS_OPT_OUT, 1);
    LsLogsHelper::Instance().LogEventAsync("App Launch", "Heartbeat");
    app.runFrames(3);
    // A refused event does not even use up an id, so no gap is left for the sender to step over.
    EXPECT_EQ(LsLogsHelper::LogId(), 0);
    EXPECT_FALSE(Stored(0));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SessionLogTest, ErrorReportsCarryTheDeviceModelSystemAndCurrentLanguage) {
    Boot(true);
    auto& errors = LsErrorLoggerHelper::Instance();
    errors.Log("Save failed", "slot=1");
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 1 && !errors.isSending; }));
    // The caller's text comes first, then the device entries. Unlike event lines, the values keep
    // their spaces, and ApkDate holds the version with its debug mark.
    EXPECT_EQ(server.lastRequest().field("additionalInfo"),
              "slot=1,Device ID=device-42,Device Model=Pixel 7,Operating System=Android OS 13 / API-33 (TQ3A),"
              "SystemLanguage=French,ApkDate=3.1.4d");

    // Changed while the app runs: the next report must name the new language, not the one from the
    // start.
    engine::Application::setSystemLanguage("German");
    errors.Log("Load failed", "");
    ASSERT_TRUE(Pump([&] { return server.requestCount() >= 2 && !errors.isSending; }));
    // With no text from the caller the leading comma stays, so the device part looks the same in
    // every report.
    EXPECT_EQ(server.lastRequest().field("additionalInfo"),
              ",Device ID=device-42,Device Model=Pixel 7,Operating System=Android OS 13 / API-33 (TQ3A),"
              "SystemLanguage=German,ApkDate=3.1.4d");
}

}  // namespace
}  // namespace Larkspan
