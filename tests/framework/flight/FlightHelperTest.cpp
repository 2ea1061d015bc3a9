/*
 * Runs FlightHelper against a local signing server and checks which flight is in force at each
 * stage: built-in copy, cache file or download. The usual path is to register a built-in reply,
 * set the server's answer, create the global context, which starts a download, and pump frames
 * until DownloadCount rises. A received flight then waits until ApplyNewDownloadedData puts it in
 * force, writes the cache and posts events, which EventLog turns into lines of text. The
 * environment, settings and resources are shared state reached through static calls, so tests set
 * them before the step that reads them.
 */
#include "framework/flight/FlightHelper.h"

#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightTables.h"
#include "framework/save/AES.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveKeys.h"
#include "tests/framework/http/SigningServer.h"

#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

using testing::pumpUntil;

// Builds a reply with two tables of one row each, so a parsed copy has Count() 2. For example
// flightReply(12, "5") yields flight 12, GameConfig row Speed with value 5, and EnableFeatures row
// NewUi with value 1. The arguments are spliced in unescaped, so a quote or semicolon in them
// would change the structure.
std::string flightReply(int number, const std::string& speed, const std::string& hash = "h") {
    return testing::okEnvelope(R"({"flight":)" + std::to_string(number) + R"(,"lastUpdateHash":")" + hash +
                               R"(","summaryData":[{"dataType":"GameConfig","dataValue":"pk_id=Speed;value=)" + speed +
                               R"(;"},{"dataType":"EnableFeatures","dataValue":"pk_id=NewUi;value=1;"}]})");
}

// Flight 3 with Speed 1 marks the built-in copy. The cached and downloaded replies in these tests
// use other numbers and speeds, so a single lookup tells which source is in force.
const std::string kBuiltIn = flightReply(3, "1", "builtin-hash");

engine::testing::TestAppOptions appAt(const std::string& version) {
    engine::testing::TestAppOptions options;
    options.identity.appVersion = version;
    return options;
}

// Records the flight events in the order they are posted, and what a listener of the update
// sees in the tables at that moment.
struct EventLog {
    std::vector<std::string> lines;
    EventLog() {
        EventCenter::RegisterEvent<OnFlightDownloadedEvent>(EventCallbackWithData<OnFlightDownloadedEvent>(
            this, &kDownloadedTag, [this](OnFlightDownloadedEvent& e) {
                // The quotes around the error keep an empty text visible, as in "downloaded true
                // -2 ''".
                lines.push_back("downloaded " + std::string(e.isSuccess ? "true" : "false") + " " +
                                std::to_string(e.flightNumber) + " '" + e.error + "'");
            }));
        EventCenter::RegisterEvent<OnFlightUpdateEvent>(EventCallback(this, &kUpdateTag, [this] {
            // Looks the value up while the event is being delivered, so the line proves the new
            // tables already answer when listeners hear of the update. Tables without a Speed
            // would show as -1.
            lines.push_back("update speed=" +
                            std::to_string(FlightHelper::GetValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1)));
        }));
    }
    static inline const char kDownloadedTag = 0;
    static inline const char kUpdateTag = 0;
};

class FlightHelperTest : public ::testing::Test {
protected:
    // The server's key is the three private keys from SetUp joined in order, k1, k2, k3. Changing
    // one side alone would make badSignatures() rise above 0.
    explicit FlightHelperTest(const std::string& version = "1.0.0") : app(appAt(version)), server("k1k2k3") {}

    void SetUp() override {
        testing::useTestEnvironment();
        engine::Resources::add("flight", kBuiltIn);
        EnvironmentVariables& env = GlobalContext::Environment();
        testing::pointEndpointsAt(server);
        env.android.appName = "tower";
        env.android.publicKey = "PUB";
        env.android.privateKey1 = "k1";
        env.android.privateKey2 = "k2";
        env.android.privateKey3 = "k3";
        env.editorPlatformSetting = Platform::Android;
        // Off by default here, so a download stays pending and tests can look at the state before
        // and after ApplyNewDownloadedData.
        env.autoApplyDownloadedFlight = false;
        // With this on, requests carry lastUpdateHash and a skip reply is understood as "nothing
        // new". With it off, the same reply is kept as a pending flight that fails to apply.
        env.enableFlightLastHash = true;
        env.enableCrossPromoHelper = false;
        // A debug build asks for flight "test" and reports -1 as its number for logging; a release
        // build asks for "live". Tests that check release behaviour switch this off before using
        // the helper.
        env.isDebugBuild = true;
    }
    void TearDown() override { engine::Resources::remove("flight"); }

    // Must run before the download it is meant for. A later call sets the answer for the requests
    // that follow, which is how tests serve one body first and another for a second download.
    void serveFlight(const std::string& body, int status = 200) {
        server.reply("/API_FLIGHT2_GET_DATA", testing::replyOf(status, body));
    }
    // The global context starts the download when it is created.
    void startAndReceive(EventLog& events) {
        // Expects a helper that has not downloaded yet, since it waits for the count to be exactly
        // 1. A failed ASSERT here leaves just this function, and the calling test carries on.
        GlobalContext::CreateGlobalContext();
        ASSERT_TRUE(pumpUntil(app, [&] { return GlobalContext::Flight().DownloadCount() == 1; }));
        EXPECT_EQ(server.badSignatures(), 0);
        (void)events;
    }
    std::vector<test_support::LoopbackServer::Request> flightRequests() { return server.requests("/API_FLIGHT2_GET_DATA"); }

    // Declared before the server, so the app is constructed first and destroyed last.
    engine::testing::TestApp app;
    testing::SigningServer server;
};

TEST_F(FlightHelperTest, FirstInstallRunsOnTheBuiltInCopyAndSendsAnEmptyHash) {
    GlobalContext::Environment().isDebugBuild = false;
    FlightHelper& flight = GlobalContext::Flight();
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 1);
    EXPECT_EQ(flight.FlightNumber(), 3);
    // The built-in copy is flight 3 but is logged as 0, and the same 0 is written to the settings.
    // Logged numbers above 0 in these tests come from a downloaded or cached flight.
    EXPECT_EQ(flight.FlightNumberForLogging(), 0);
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, -1), 0);
    EXPECT_EQ(flight.LastUpdateHash(), "");  // the built-in copy's hash is not kept

    serveFlight(flightReply(12, "5"));
    EventLog events;
    startAndReceive(events);
    auto sent = flightRequests();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::string> names;
    for (const auto& f : sent[0].form) names.push_back(f.first);
    // Compares the field names as an ordered list, so a field that is added, lost or moved fails
    // the test. lastUpdateHash is sent even when its value is empty.
    EXPECT_EQ(names, (std::vector<std::string>{"appName", "version", "udid", "flight", "lastUpdateHash", "publicKey",
                                                "hash"}));
    EXPECT_EQ(sent[0].field("appName"), "tower");
    EXPECT_EQ(sent[0].field("version"), "1.0.0");
    EXPECT_EQ(sent[0].field("flight"), "live");
    EXPECT_EQ(sent[0].field("lastUpdateHash"), "");
}

TEST_F(FlightHelperTest, DownloadWaitsForTheNextSceneLoadThenAppliesCachesAndAnnounces) {
    // The reference is taken before CreateGlobalContext and used after it. That holds because the
    // context's download lands on this same helper.
    FlightHelper& flight = GlobalContext::Flight();
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 1);
    serveFlight(flightReply(12, "5", "new-hash"));
    EventLog events;
    startAndReceive(events);

    // While the download waits, the event carries -2, neither the 3 still in force nor the 12 just
    // received. Lookups keep answering 1 and no cache file exists yet.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"downloaded true -2 ''"}));
    EXPECT_TRUE(flight.HasNewDownloadedData());
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 1);
    EXPECT_FALSE(engine::Files::exists(FlightHelper::CacheFilePath()));
    app.runFrames(5);  // frames alone change nothing
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 1);

    // What the scene loader does at the start of a scene load.
    ASSERT_TRUE(flight.HasNewDownloadedData());
    flight.ApplyNewDownloadedData();

    // Applying posts a second downloaded event, now with the real number 12, and then the update
    // event, at which point Speed reads 5.
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"downloaded true -2 ''", "downloaded true 12 ''", "update speed=5"}));
    EXPECT_FALSE(flight.HasNewDownloadedData());
    EXPECT_EQ(flight.FlightNumber(), 12);
    EXPECT_EQ(flight.LastUpdateHash(), "new-hash");
    EXPECT_EQ(FlightHelper::CacheFilePath(), Paths::Combine(Paths::Combine(Paths::RootDirectory(), "flight"), "flight.txt"));
    // The cache holds the reply text exactly as received, not a rewritten form of the parsed
    // tables.
    EXPECT_EQ(FileHelper::LoadFile(Paths::FlightCacheDirectory(), "flight.txt", false).value_or(""),
              flightReply(12, "5", "new-hash"));
    EXPECT_EQ(engine::Settings::getString(SaveKeys::LAST_FLIGHT_APP_VERSION), "1.0.0");
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, -1), 12);

    flight.ApplyNewDownloadedData();  // nothing waits any more
    EXPECT_EQ(events.lines.size(), 3u);
}

TEST_F(FlightHelperTest, DebugDownloadOfACertainFlightReportsOnceApplied) {
    // The context's own download is answered with a skip so that it leaves nothing pending. It
    // still counts, so the debug download below is number 2.
    serveFlight(R"({"status":"skip"})");
    GlobalContext::CreateGlobalContext();
    ASSERT_TRUE(pumpUntil(app, [&] { return GlobalContext::Flight().DownloadCount() == 1; }));
    FlightHelper& flight = GlobalContext::Flight();
    EXPECT_EQ(flight.FlightNumberForLogging(), -1);  // a debug build reports no number

    serveFlight(flightReply(7, "2"));
    std::vector<std::string> results;
    flight.DebugDownloadCertainFlight(
        [&](bool ok, const std::optional<std::string>& error) {
            results.push_back(std::string(ok ? "ok" : "failed") + (error ? " " + *error : ""));
        },
        7);
    ASSERT_TRUE(pumpUntil(app, [&] { return flight.DownloadCount() == 2; }));
    EXPECT_EQ(flightRequests().back().field("flight"), "7");
    // The requested number is remembered under a key that ends in the app version, so another
    // version would read a different key.
    EXPECT_EQ(engine::Settings::getInt("Larkspan_DEBUG_FLIGHT_NUMBER1.0.0", -1), 7);
    EXPECT_TRUE(results.empty());  // waiting for the scene load
    flight.ApplyNewDownloadedData();
    // The second apply finds nothing pending. The results hold a single "ok", so the callback runs
    // once and is then dropped.
    flight.ApplyNewDownloadedData();
    EXPECT_EQ(results, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(flight.FlightNumber(), 7);
}

TEST_F(FlightHelperTest, AutoApplyPutsTheDownloadInForceAtOnce) {
    GlobalContext::Environment().autoApplyDownloadedFlight = true;
    serveFlight(flightReply(20, "9"));
    EventLog events;
    startAndReceive(events);
    // Applied on arrival, the flight is announced once with its real number 20; the interim event
    // with -2 does not occur.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"downloaded true 20 ''", "update speed=9"}));
    EXPECT_FALSE(GlobalContext::Flight().HasNewDownloadedData());
}

TEST_F(FlightHelperTest, SkipReplyKeepsEverythingAsItIs) {
    FlightHelper& flight = GlobalContext::Flight();
    EXPECT_EQ(flight.FlightNumber(), -1);
    // Nothing is loaded until something asks for the tables, which is why the number above is -1.
    // This call loads the built-in copy, so the skip event below can report 3.
    flight.FlightData();
    serveFlight(R"({"status":"skip"})");
    EventLog events;
    startAndReceive(events);
    // A skip counts as a success although the error text is filled in, so listeners must go by the
    // flag and not by whether the text is empty. No update event follows, as the tables did not
    // change.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"downloaded true 3 'Flight skip download'"}));
    EXPECT_FALSE(flight.HasNewDownloadedData());
    EXPECT_FALSE(engine::Files::exists(FlightHelper::CacheFilePath()));
}

TEST_F(FlightHelperTest, UnparsableDownloadIsDroppedAfterOneFailedApply) {
    // Without the hash switch a skip body is no answer the store knows: it waits and fails.
    GlobalContext::Environment().enableFlightLastHash = false;
    FlightHelper& flight = GlobalContext::Flight();
    serveFlight(R"({"status":"skip"})");
    EventLog events;
    startAndReceive(events);
    // The body is not checked when it arrives: it becomes pending like a good flight, and parsing
    // fails only on apply.
    EXPECT_TRUE(flight.HasNewDownloadedData());

    engine::LogCapture log;
    flight.ApplyNewDownloadedData();
    flight.ApplyNewDownloadedData();
    flight.ApplyNewDownloadedData();
    // Three applies log one failure, because the first drops the pending data and the other two
    // find nothing to do. Without that drop, every later scene load would fail in the same way.
    EXPECT_EQ(log.count("Flight> Apply downloaded flight failed"), 1);
    EXPECT_FALSE(flight.HasNewDownloadedData());
    EXPECT_EQ(flight.FlightNumber(), 3);
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 1);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"downloaded true -2 ''"}));
    EXPECT_FALSE(engine::Files::exists(FlightHelper::CacheFilePath()));
}

TEST_F(FlightHelperTest, AFailedCacheWriteIsReportedAndTheFlightInForceStays) {
    FlightHelper& flight = GlobalContext::Flight();
    serveFlight(flightReply(12, "5", "hash-12"));
    EventLog events;
    startAndReceive(events);
    flight.ApplyNewDownloadedData();
    ASSERT_EQ(flight.FlightNumber(), 12);
    // Kept to compare with the file at the end, which must still hold flight 12 after the write of
    // flight 13 fails.
    const std::string cached = FileHelper::LoadFile(Paths::FlightCacheDirectory(), "flight.txt", false).value_or("");
    // With the key gone, its absence further down shows that the failed apply did not record the
    // app version.
    engine::Settings::deleteKey(SaveKeys::LAST_FLIGHT_APP_VERSION);  // as an app update leaves it

    serveFlight(flightReply(13, "7", "hash-13"));
    std::vector<std::string> debugResults;
    flight.DebugDownloadDefaultFlight([&](bool ok, const std::optional<std::string>& error) {
        debugResults.push_back(std::string(ok ? "ok" : "failed") + (error ? " " + *error : ""));
    });
    ASSERT_TRUE(pumpUntil(app, [&] { return flight.DownloadCount() == 2; }));
    events.lines.clear();
    auto disk = engine::testing::FaultyFileSystem::install();
    // Installed after the download has finished, so the failure hits the cache write made by the
    // apply. The event log was cleared just before, leaving only what that apply posts.
    disk->fail(engine::testing::FileOp::Write, engine::FileError::DiskFull, FlightHelper::FILE_NAME);
    engine::LogCapture log;
    flight.ApplyNewDownloadedData();

    // The failure event carries 12, the flight still in force, rather than the rejected 13. There
    // is no update event, and Speed stays 5 instead of becoming 7.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"downloaded false 12 'Flight cache could not be written'"}));
    EXPECT_EQ(log.count("Flight> Apply downloaded flight failed, the flight cache could not be written"), 1);
    EXPECT_EQ(debugResults, (std::vector<std::string>{"failed Flight cache could not be written"}));
    EXPECT_FALSE(flight.HasNewDownloadedData());
    EXPECT_EQ(flight.FlightNumber(), 12);
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 5);
    // The next download asks for the flight again rather than hearing that it is current.
    EXPECT_EQ(flight.LastUpdateHash(), "hash-12");
    EXPECT_FALSE(engine::Settings::hasKey(SaveKeys::LAST_FLIGHT_APP_VERSION));
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, -1), 12);
    disk->clear();
    EXPECT_EQ(FileHelper::LoadFile(Paths::FlightCacheDirectory(), "flight.txt", false).value_or(""), cached);
}

TEST_F(FlightHelperTest, TransportFailurePostsTheErrorAndKeepsTheTables) {
    FlightHelper& flight = GlobalContext::Flight();
    // Loads the built-in copy first, so the failure event reports flight 3 instead of the -1 of an
    // unloaded helper.
    flight.FlightData();
    serveFlight("maintenance", 503);
    engine::LogCapture log;
    EventLog events;
    startAndReceive(events);
    ASSERT_EQ(events.lines.size(), 1u);
    // rfind with position 0 tests for a prefix, so the wording after "503:" is left open.
    EXPECT_EQ(events.lines[0].rfind("downloaded false 3 '503:", 0), 0u) << events.lines[0];
    EXPECT_TRUE(log.contains("Flight> Download flight failed: 503:"));
    EXPECT_FALSE(flight.HasNewDownloadedData());
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 1);
}

TEST_F(FlightHelperTest, RequestedFlightFollowsTheBuildTheDeveloperNumberAndTheCaller) {
    struct Case {
        bool debugBuild;
        int storedDeveloperNumber;  // -1: none
        int custom;
        bool force;
        std::string flight;
        bool sendsHash;
    };
    // The caller's number wins over the stored developer number, which wins over the build's
    // default: stored 7 with custom 12 sends "12", stored 7 alone sends "7", and neither sends
    // "test" or "live". Forcing leaves the flight name alone but drops lastUpdateHash from the
    // form.
    const std::vector<Case> cases{
        {true, -1, -1, false, "test", true},
        {false, -1, -1, false, "live", true},
        {true, 7, -1, false, "7", true},
        {true, 7, 12, false, "12", true},
        {false, -1, -1, true, "live", false},
    };
    serveFlight(R"({"status":"skip"})");
    GlobalContext::CreateGlobalContext();
    ASSERT_TRUE(pumpUntil(app, [&] { return GlobalContext::Flight().DownloadCount() == 1; }));
    // Starts at 1 for the download made by the global context. The server's request list keeps
    // growing across the cases, while each case's fresh helper counts its own downloads from 0.
    int expectedRequests = 1;
    for (const Case& c : cases) {
        GlobalContext::Environment().isDebugBuild = c.debugBuild;
        FlightHelper helper;
        // Written in every case, -1 included, so that the 7 stored for one case cannot carry over
        // into another.
        engine::Settings::setInt(std::string(SaveKeys::DEBUG_FLIGHT_NUMBER) + "1.0.0", c.storedDeveloperNumber);
        helper.DownloadFlight(c.custom, c.force);
        ++expectedRequests;
        ASSERT_TRUE(pumpUntil(app, [&] { return helper.DownloadCount() == 1; }));
        auto sent = flightRequests();
        ASSERT_EQ(static_cast<int>(sent.size()), expectedRequests);
        EXPECT_EQ(sent.back().field("flight"), c.flight) << c.flight;
        bool hasHash = false;
        for (const auto& f : sent.back().form) hasHash |= f.first == "lastUpdateHash";
        EXPECT_EQ(hasHash, c.sendsHash) << c.flight;
    }
    EXPECT_EQ(server.badSignatures(), 0);
}

TEST_F(FlightHelperTest, LookupsOfMissingTablesGiveTheDefault) {
    engine::LogCapture log;
    FlightHelper& flight = GlobalContext::Flight();
    EXPECT_EQ(flight.GetFlightValue<int>("Nope", "Speed", "value", 77), 77);
    EXPECT_TRUE(log.contains("Flight> Table Nope doesn't exist"));
    log.clear();
    // The last argument silences the missing-table message. The log is cleared first, because the
    // line from the previous lookup would otherwise still match.
    EXPECT_EQ(flight.GetFlightValue<int>("Nope", "Speed", "value", 77, false), 77);
    EXPECT_FALSE(log.contains("doesn't exist"));
    EXPECT_EQ(flight.GetFlightTableData("Nope"), nullptr);
    EXPECT_TRUE(log.contains("Flight> Table Nope doesn't exist"));
    ASSERT_NE(FlightHelper::GetTableData(FlightTables::ENABLE_FEATURES), nullptr);
    EXPECT_TRUE(FlightHelper::GetValue<bool>(FlightTables::ENABLE_FEATURES, "NewUi", "value", false));
}

TEST_F(FlightHelperTest, WithoutAnyFlightEveryLookupTriesAgainAndDefaults) {
    engine::Resources::remove("flight");
    std::string empty = engine::testing::makeTempFolder("ls-noflight");
    std::string previous = engine::Resources::folder();
    // Removing the registered entry is not enough, since the resource folder could still supply a
    // flight. Pointing it at an empty folder closes that source too; the previous folder is put
    // back at the end.
    engine::Resources::setFolder(empty);
    engine::LogCapture log;
    FlightHelper& flight = GlobalContext::Flight();
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", 4), 4);
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", 4), 4);
    EXPECT_EQ(flight.GetFlightTableData(FlightTables::GAME_CONFIG), nullptr);
    EXPECT_EQ(flight.FlightData(), nullptr);
    // Two value lookups, one table lookup and one FlightData() call make 4 attempts. A failed load
    // is not remembered, so each call tries again and logs again.
    EXPECT_EQ(log.count("Flight> Flight data is not available"), 4);
    EXPECT_EQ(log.count("Flight> Get flight value failed: tableName = GameConfig, key = Speed, column = value"), 2);
    EXPECT_EQ(log.count("Flight> Get flight table GameConfig failed"), 1);
    engine::Resources::setFolder(previous);
}

TEST_F(FlightHelperTest, DamagedCacheFallsBackToTheBuiltInCopy) {
    FileHelper::SaveFile(Paths::FlightCacheDirectory(), "flight.txt", "{\"status\":\"ok\",\"resu", false);
    // The stored version matches the app, so the cache is eligible and its cut-off JSON is the
    // sole reason for the fallback to flight 3.
    engine::Settings::setString(SaveKeys::LAST_FLIGHT_APP_VERSION, "1.0.0");
    engine::LogCapture log;
    FlightHelper& flight = GlobalContext::Flight();
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 1);
    EXPECT_EQ(flight.FlightNumber(), 3);
    EXPECT_EQ(log.count("Flight> Cached flight unreadable, using the built-in copy"), 1);
}

TEST_F(FlightHelperTest, ReleaseBuildReportsThePreviousRunsFlightUntilTablesLoad) {
    GlobalContext::Environment().isDebugBuild = false;
    engine::Settings::setInt(SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, 15);
    // Created after the setting is written, and separate from the global helper. Before any table
    // loads it reports the stored 15; FlightData() loads the built-in copy and the reported number
    // becomes 0.
    FlightHelper flight;
    EXPECT_EQ(flight.FlightNumberForLogging(), 15);
    ASSERT_NE(flight.FlightData(), nullptr);
    EXPECT_EQ(flight.FlightData()->Count(), 2);
    EXPECT_EQ(flight.FlightNumberForLogging(), 0);  // the built-in copy
}

// Stands outside the fixture because the app must be created with the Editor platform and its own
// resource folder. It therefore repeats the set-up and removes its resource entry and project
// folder by hand.
TEST(FlightHelperInEditor, OverwritesCellsAndKeepsTheAppliedFlightAsTheBuiltInCopy) {
    std::string project = engine::testing::makeTempFolder("ls-editor");
    engine::Files::createDirectories(project + "/resources");
    engine::testing::TestAppOptions options = appAt("1.0.0");
    options.identity.platform = engine::Platform::Editor;
    options.resourcesFolder = project + "/resources";
    engine::testing::TestApp app(options);
    testing::useTestEnvironment();
    engine::Resources::add("flight", kBuiltIn);
    testing::SigningServer server("k1k2k3");
    testing::pointEndpointsAt(server);
    server.reply("/API_FLIGHT2_GET_DATA", testing::replyOf(200, flightReply(40, "6")));

    engine::LogCapture log;
    FlightHelper& flight = GlobalContext::Flight();
    flight.SetFlightValue(FlightTables::GAME_CONFIG, "Speed", "value", "42");
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 42);
    // Three misses, one at each level: an unknown column, an unknown row and an unknown table.
    // Each is logged with its own message and nothing is created; the row is checked below for a
    // stray "nope" column.
    flight.SetFlightValue(FlightTables::GAME_CONFIG, "Speed", "nope", "1");
    flight.SetFlightValue(FlightTables::GAME_CONFIG, "Gone", "value", "1");
    flight.SetFlightValue("Missing", "Speed", "value", "1");
    EXPECT_TRUE(log.contains("Flight> Column Speed.nope doesn't exist"));
    EXPECT_TRUE(log.contains("Flight> Value GameConfig.Gone doesn't exist"));
    EXPECT_TRUE(log.contains("Flight> Table Missing doesn't exist"));
    EXPECT_FALSE(flight.GetFlightTableData(FlightTables::GAME_CONFIG)->GetRowData("Speed").Data().count("nope"));

    GlobalContext::CreateGlobalContext();
    ASSERT_TRUE(pumpUntil(app, [&] { return flight.DownloadCount() == 1; }));
    flight.ApplyNewDownloadedData();
    EXPECT_EQ(FileHelper::LoadFile(Paths::FlightBinaryDirectory(), "flight.txt", false).value_or(""), flightReply(40, "6"));
    EXPECT_EQ(Paths::FlightBinaryDirectory(), project + "/Resources");
    EXPECT_TRUE(log.contains("Flight> Default flight updated @ " + project + "/Resources/flight.txt"));
    engine::Resources::remove("flight");
    engine::Files::deleteDirectory(project);
}

TEST_F(FlightHelperTest, CellsAreOverwrittenOnlyInsideTheEditor) {
    FlightHelper& flight = GlobalContext::Flight();
    // The fixture's app does not run as the editor, so the write has no effect and Speed keeps the
    // built-in value 1.
    flight.SetFlightValue(FlightTables::GAME_CONFIG, "Speed", "value", "42");
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), 1);
}

// The cache written by an earlier run is used only by the app version that applied it.
struct CacheCase {
    // Used as the test's name suffix, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    bool cacheFile;
    const char* storedVersion;  // nullptr: key absent
    const char* appVersion;
    // Also tells which source was chosen: 8 comes from the cached reply, 1 from the built-in copy.
    int expectedSpeed;
};

// Does not build on the fixture above, because the app version differs by case and has to be known
// when the app is created.
class FlightCacheChoiceTest : public ::testing::TestWithParam<CacheCase> {};

TEST_P(FlightCacheChoiceTest, ChoosesCacheOrBuiltInCopy) {
    const CacheCase& c = GetParam();
    engine::testing::TestApp app(appAt(c.appVersion));
    testing::useTestEnvironment();
    engine::Resources::add("flight", kBuiltIn);
    if (c.cacheFile) FileHelper::SaveFile(Paths::FlightCacheDirectory(), "flight.txt", flightReply(30, "8", "cached"), false);
    if (c.storedVersion) engine::Settings::setString(SaveKeys::LAST_FLIGHT_APP_VERSION, c.storedVersion);
    engine::Settings::setString(SaveKeys::LAST_UPDATE_HASH, "cached");

    FlightHelper& flight = GlobalContext::Flight();
    // This lookup triggers the load and so comes before the checks on the flight numbers;
    // unloaded, the helper would report -1.
    EXPECT_EQ(flight.GetFlightValue<int>(FlightTables::GAME_CONFIG, "Speed", "value", -1), c.expectedSpeed);
    bool fromCache = c.expectedSpeed == 8;
    // Depends on the version text alone, not on the cache file. VersionWithoutCache gives false
    // here and still runs on the built-in copy, because there is no file to read.
    EXPECT_EQ(flight.IsFirstLaunchOrVersionChanged(), !(c.storedVersion && std::string(c.storedVersion) == c.appVersion));
    EXPECT_EQ(flight.FlightNumber(), fromCache ? 30 : 3);
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::CURRENT_FLIGHT_NUMBER_FOR_LOGGING, -1), fromCache ? 30 : 0);
    // The hash of the cached flight stays what the next request sends.
    EXPECT_EQ(flight.LastUpdateHash(), "cached");
    engine::Resources::remove("flight");
}

// The cache is used when the file exists and the stored version equals the app's character for
// character. "1.0.0 " with a trailing space differs from "1.0.0", so that case falls back to Speed
// 1.
INSTANTIATE_TEST_SUITE_P(FlightHelper, FlightCacheChoiceTest,
                         ::testing::Values(CacheCase{"FirstInstall", false, nullptr, "1.0.0", 1},
                                           CacheCase{"SameVersionUsesCache", true, "1.0.0", "1.0.0", 8},
                                           CacheCase{"AppUpdateUsesBuiltIn", true, "1.0", "1.1", 1},
                                           CacheCase{"CacheWithoutVersion", true, nullptr, "1.0.0", 1},
                                           CacheCase{"VersionWithoutCache", false, "1.0.0", "1.0.0", 1},
                                           CacheCase{"VersionTextMustMatchExactly", true, "1.0.0 ", "1.0.0", 1}),
                         [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Larkspan
