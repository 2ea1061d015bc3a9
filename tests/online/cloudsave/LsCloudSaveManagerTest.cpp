/*
 * Drives the cloud save manager through whole launches against a loopback server, checking when it
 * uploads and which copy of the save wins at launch. CloudWorld bundles the app, the server and
 * the recorded callbacks. A test calls Launch first, scripts the server's reply, then triggers an
 * upload or Check and runs frames until the transfer has ended. Game time moves with frames while
 * transfers run on worker threads, so the tests wait for the two separately.
 */
#include "online/cloudsave/LsCloudSaveManager.h"

#include "engine/http/WebRequest.h"
#include "engine/io/Resources.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "online/account/LsAuthentication.h"
#include "tests/framework/http/SigningServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Larkspan {
namespace {

const char* const GET_PATH = "/API_GET_USER_SHARE_DATA";
const char* const UPDATE_PATH = "/API_UPDATE_USER_SHARE_DATA_LARGE";

// The built-in flight with the server cloud save switched on (1) or off.
std::string Flight(int enabled) {
    return R"({"status":"ok","timestamp":1,"result":{"flight":1,"summaryData":[)"
           R"({"dataType":"EnableFeatures","dataValue":"pk_id=enableLsCloudSave;value=)" +
           std::to_string(enabled) + R"(;"}]}})";
}

// The get reply carrying a server copy stamped at `stamp` that holds one level.
std::string ServerCopy(const std::string& stamp, int level) {
    // The save travels as serialized text inside a JSON row, and the row inside an array, which is
    // the shape the download is expected to have. The stamp has to parse, because its value is
    // taken without a check.
    SaveData save;
    save.SetInt("User_Level", level);
    save.SetLastUpdateTime(engine::DateTime::parse(stamp).value());
    engine::Value row = engine::Value::map({{"api", engine::Value("largedata")}, {"userDataS3", engine::Value(save.Serialize())}});
    return testing::okEnvelope("[" + engine::Json::write(row).value() + "]");
}

// One process against the signing loopback server.
struct CloudWorld {
    // One launch: the local save stamped at `local` by an earlier run (never stamped when empty),
    // the switch as given, logged in unless told otherwise, online, the global context up.
    void Launch(int enabled = 1, const std::string& local = "") {
        // An earlier run exists only when a stamp is asked for. It saves level 3, which the launch
        // cases later read as proof that the local copy was kept.
        if (!local.empty()) {
            Configure(enabled);
            // The clock is set before the save is written, because the save takes its stamp from
            // it. A launch given "2025-01-01 08:00:00" later reports 2025 as the local year.
            app.clock().setUtcNow(engine::DateTime::parse(local).value().toTimePoint());
            SaveDataHelper::Instance().SetInt("User_Level", 3);
            SaveDataHelper::Instance().SaveImmediate();
            app.restart();
        }
        // Runs on both paths and before boot, so that start-up already finds the endpoints, the
        // flight and the network state of this launch.
        Configure(enabled);
        app.boot();
        GlobalContext::CreateGlobalContext();
        // The upload test expects exactly these two values in the request, and the logged-out case
        // is made by clearing the token afterwards.
        LsAuthentication::Instance().lsUserId = "user-1";
        LsAuthentication::Instance().authToken = "token-1";
    }
    void Configure(int enabled) {
        testing::useTestEnvironment();
        testing::pointEndpointsAt(server);
        engine::Resources::add("flight", Flight(enabled));
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    }
    std::size_t Uploads() const { return server.requests(UPDATE_PATH).size(); }
    // Game time passing in frames of 0.1 s.
    void RunFor(double seconds) { app.runFrames(static_cast<int>(seconds * 10 + 0.5), 0.1); }
    // Waits, without a frame (game time must stand still), for the transfers already on the worker
    // threads to reach the server. The bound counts rounds that hand the processor to the workers,
    // so a loaded machine slows both alike.
    static void Settle() {
        // Running out of rounds is not reported here; the expectation after the call has to judge
        // the result.
        for (long round = 0; round < 100'000'000 && engine::WebRequest::inFlight() > 0; ++round)
            std::this_thread::yield();
    }
    // Frames until `done`, bounded by a frame count, for the transfers on the worker thread.
    bool Pump(const std::function<bool()>& done) { return testing::pumpUntil(app, done); }
    // Runs the launch comparison to its continuation.
    void Check(bool withConflictHandler = true) {
        // Without a handler this stays an empty function, which is how the manager learns that
        // there is nobody to ask.
        LsCloudSaveManager::ConflictCallback conflict;
        if (withConflictHandler)
            conflict = [this](const SaveData& serverSave, engine::DateTime local, std::function<void()> resolve) {
                // Records the server's level against the local year, for example "9 vs 2025", so
                // one string shows that both sides reached the handler.
                conflicts.push_back(std::to_string(serverSave.GetInt("User_Level", 0)) + " vs " +
                                    std::to_string(local.year()));
                // The continuation is kept and not called, so the test can look at the undecided
                // state before it resolves the conflict.
                resolveConflict = std::move(resolve);
            };
        LsCloudSaveManager::Instance().CheckCloudSave(conflict, [this] { ++finishes; });
        // A conflict leaves finishes at 0 until it is resolved, so waiting for finishes alone
        // would run to the frame limit in that case.
        Pump([&] { return finishes > 0 || !conflicts.empty(); });
        // The extra frames let a repeated callback show up in the counts.
        app.runFrames(2);
    }

    // Members are destroyed in reverse order, so the server goes before the app.
    engine::testing::TestApp app;
    testing::SigningServer server{"k1k2k3"};
    std::vector<std::string> conflicts;
    std::function<void()> resolveConflict;
    int finishes = 0;
};

// CloudWorld is kept apart from the fixture so that table-driven tests can build a fresh one for
// each case.
struct LsCloudSaveManagerTest : ::testing::Test, CloudWorld {};

TEST_F(LsCloudSaveManagerTest, ASecondDelayedUploadReplacesTheFirstAndSendsOnceAfterItsDelay) {
    Launch();
    server.reply(UPDATE_PATH, testing::replyOf(200, testing::okEnvelope("{}")));
    LsCloudSaveManager& cloud = LsCloudSaveManager::Instance();
    SaveDataHelper::Instance().SetInt("User_Level", 5);
    cloud.UploadCloudSave(3);
    RunFor(2.0);
    cloud.UploadCloudSave(3);
    RunFor(2.9);
    // Pump would not do here: it runs frames, and the game time they add could carry the clock
    // past 5.0 s.
    Settle();
    EXPECT_EQ(Uploads(), 0u) << "the first request was cancelled, the second has not waited long enough";
    RunFor(0.2);
    ASSERT_TRUE(Pump([&] { return Uploads() >= 1 && engine::WebRequest::inFlight() == 0; }));
    // Waits longer than the 3 s delay, so a request that had been left scheduled would raise the
    // count to 2.
    RunFor(4.0);
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_EQ(server.badSignatures(), 0);
    auto sent = server.requests(UPDATE_PATH)[0];
    EXPECT_EQ(sent.field("appName"), "tower");
    EXPECT_EQ(sent.field("lsUserId"), "user-1");
    EXPECT_EQ(sent.field("authToken"), "token-1");
    EXPECT_EQ(sent.field("type"), "p:saveData");
    EXPECT_EQ(SaveData(std::string_view(sent.field("userDataS3"))).GetInt("User_Level", 0), 5);
    EXPECT_FALSE(cloud.HasNewClientData());
}

// The first case uploads with every condition met, and each later one breaks a single condition,
// so a failure points at the gate concerned.
TEST(LsCloudSaveManagerGates, UploadsAreSkippedSilentlyUnlessEveryGateHolds) {
    struct Case {
        const char* what;
        int enabled;
        bool loggedIn, settingOn, online;
        std::size_t uploads;
    };
    const Case cases[] = {
        {"every gate open", 1, true, true, true, 1},
        {"switched off remotely", 0, true, true, true, 0},
        {"logged out", 1, false, true, true, 0},
        {"the player's switch off", 1, true, false, true, 0},
        {"offline", 1, true, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CloudWorld world;
        world.Launch(c.enabled);
        world.server.reply(UPDATE_PATH, testing::replyOf(200, testing::okEnvelope("{}")));
        if (!c.loggedIn) LsAuthentication::Instance().authToken.clear();
        LsCloudSaveManager::Instance().SetSettingOn(c.settingOn);
        // The default passed is the opposite of the expected value, so a setting that was never
        // stored fails the check.
        EXPECT_EQ(SaveDataHelper::Instance().GetBool("LsCloudSave_On", !c.settingOn), c.settingOn);
        // Launch puts the app online, so the connection can be taken away only after it.
        if (!c.online) engine::Internet::setReachability(engine::Reachability::NotReachable);
        // Capturing starts after the launch, so start-up messages cannot fail the silence check
        // below.
        engine::LogCapture log;
        LsCloudSaveManager::Instance().UploadCloudSave(0);
        // Where no upload is expected the count condition holds from the start, and the wait
        // depends on inFlight alone. The three frames that follow leave room for a late upload to
        // appear.
        world.Pump([&] { return world.Uploads() >= c.uploads && engine::WebRequest::inFlight() == 0; });
        world.app.runFrames(3);
        EXPECT_EQ(world.Uploads(), c.uploads);
        if (c.uploads == 0) {
            EXPECT_FALSE(log.contains("CloudSaveManager")) << "nothing said by this class";
        }
    }
}

TEST(LsCloudSaveManagerLaunch, TheLaunchComparisonTakesANewerServerCopyOnlyForANeverStampedSave) {
    struct Case {
        const char* what;
        std::string local;
        std::string reply;
        bool handler;
        std::vector<std::string> conflicts;
        int finishes;
        int level;
    };
    // Level 9 means the server copy was taken and level 3 that the local save stayed. The conflict
    // case expects 0 finishes because its continuation is still held.
    const Case cases[] = {
        {"never stamped: silently replaced", "", ServerCopy("2025-06-01 08:00:00", 9), true, {}, 1, 9},
        {"stamped earlier: the handler decides", "2025-01-01 08:00:00", ServerCopy("2025-06-01 08:00:00", 9), true,
         {"9 vs 2025"}, 0, 3},
        {"stamped earlier, nobody to ask: local kept", "2025-01-01 08:00:00", ServerCopy("2025-06-01 08:00:00", 9),
         false, {}, 1, 3},
        {"local newer", "2025-07-01 08:00:00", ServerCopy("2025-06-01 08:00:00", 9), true, {}, 1, 3},
        {"no server copy", "2025-01-01 08:00:00", testing::okEnvelope("[]"), true, {}, 1, 3},
        {"download refused", "2025-01-01 08:00:00", testing::errorEnvelope("DOWN"), true, {}, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CloudWorld world;
        world.Launch(1, c.local);
        // The word DOWN in the reply text selects status 500, so a case meant to succeed must not
        // contain it.
        world.server.reply(GET_PATH, testing::replyOf(c.reply.find("DOWN") == std::string::npos ? 200 : 500, c.reply));
        // Stamps have to be off until the comparison ends, since a save made meanwhile would
        // otherwise carry a new time and look newer than the server copy.
        ASSERT_FALSE(SaveDataHelper::Instance().EnableLastUpdateTime()) << "off from before the first scene";
        world.Check(c.handler);
        EXPECT_EQ(world.conflicts, c.conflicts);
        EXPECT_EQ(world.finishes, c.finishes);
        EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), c.level);
        if (c.finishes) {
            EXPECT_TRUE(SaveDataHelper::Instance().EnableLastUpdateTime()) << "stamps are on again";
        }
        if (!c.conflicts.empty()) {
            ASSERT_TRUE(world.resolveConflict);
            world.resolveConflict();
            // No frame runs in between, so resolving must call the finish continuation directly
            // and switch the stamps back on.
            EXPECT_EQ(world.finishes, 1);
            EXPECT_TRUE(SaveDataHelper::Instance().EnableLastUpdateTime());
        }
    }
}

}  // namespace
}  // namespace Larkspan
