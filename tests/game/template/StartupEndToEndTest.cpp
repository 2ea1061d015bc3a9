#include "engine/http/WebRequest.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "game/core/FeatureSwitches.h"
#include "game/template/SceneLoader.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/game/support/StartupFixture.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Orchard::SceneLoader;
using Orchard::Scenes;

// The whole start-up against a loopback stand-in of the maker's server that checks every
// signature and serves a flight switching the new game scene on.
struct StartupEndToEndTest : game_testing::StartupFixture {
    Larkspan::testing::SigningServer server{"k1k2k3"};

    void Configure() override {
        Larkspan::testing::useTestEnvironment();
        Larkspan::EnvironmentVariables& env = Larkspan::GlobalContext::Environment();
        Larkspan::testing::pointEndpointsAt(server);
        // The server-time request is the one unsigned post; every signed one is still checked.
        server.requireSignature(false);
        env.editorPlatformSetting = Larkspan::Platform::Android;
        env.autoApplyDownloadedFlight = false;
        env.encryptSaveData = false;
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=EnableNewUi;value=False;"}});
        server.reply("/API_FLIGHT2_GET_DATA",
                     Larkspan::testing::replyOf(200, game_testing::FlightReply(
                                                         42, {{"EnableFeatures", "pk_id=EnableNewUi;value=True;"}})));
        server.reply("/API_GET_COUNTRY_WITH_IP",
                     Larkspan::testing::replyOf(200, Larkspan::testing::okEnvelope(R"({"countryCode":"DE"})")));
        server.reply("/API_LOGIN_WITH_UDID", Larkspan::testing::replyOf(
                                                 200, Larkspan::testing::okEnvelope(R"({"lsUserId":"u1","token":"t"})")));
        server.reply("/API_GET_SERVER_SIDE_TIMESTAMP", Larkspan::testing::replyOf(200, "timestamp=1700000000;;;"));
    }

    // Frames of a given length, for as long as the transfers on the client's worker threads take
    // (see test_support::stepUntil).
    bool Pump(const std::function<bool()>& condition, double frameSeconds) {
        return test_support::stepUntil(app, condition, 2'000'000, frameSeconds);
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& request : const_cast<Larkspan::testing::SigningServer&>(server).loopback().requests())
            paths.push_back(request.path);
        return paths;
    }
    std::size_t IndexOf(const std::string& path) const {
        auto paths = Paths();
        return static_cast<std::size_t>(std::find(paths.begin(), paths.end(), path) - paths.begin());
    }
};

TEST_F(StartupEndToEndTest, BootsIntoTheGameSceneAndTheDownloadedFlightWaitsForTheFirstLoad) {
    Boot();
    Larkspan::FlightHelper& flight = Larkspan::GlobalContext::Flight();
    // The global context starts the flight download before the first scene; barely any game time
    // passes while its reply comes, so the start-up stays in its first steps.
    ASSERT_TRUE(Pump([&] { return flight.DownloadCount() == 1; }, 0.0005));
    EXPECT_TRUE(flight.HasNewDownloadedData()) << "it waits for the next scene load";
    EXPECT_FALSE(FeatureSwitches::EnableNewUi()) << "the flight in force is the built-in one";
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Init);

    ASSERT_TRUE(Pump([] { return engine::SceneManager::activeScene().name() == "Game_newUI"; },
                     engine::testing::TestApp::kFrame));
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Bootstrap", "Init", "Game_newUI"}));
    EXPECT_FALSE(flight.HasNewDownloadedData());
    EXPECT_EQ(flight.FlightNumber(), 42);
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Game_newUI);
    EXPECT_EQ(SceneLoader::PrevScene(), Scenes::Init);

    // The order of the start-up as the server saw it: the flight at the global context's
    // creation, the country and the login at the scene loader's first frame, the server time when
    // the managers start after the first waits.
    ASSERT_TRUE(Pump([&] { return IndexOf("/API_GET_SERVER_SIDE_TIMESTAMP") < Paths().size(); },
                     engine::testing::TestApp::kFrame));
    EXPECT_EQ(IndexOf("/API_FLIGHT2_GET_DATA"), 0u);
    EXPECT_LT(IndexOf("/API_GET_COUNTRY_WITH_IP"), IndexOf("/API_GET_SERVER_SIDE_TIMESTAMP"));
    EXPECT_LT(IndexOf("/API_LOGIN_WITH_UDID"), IndexOf("/API_GET_SERVER_SIDE_TIMESTAMP"));
    EXPECT_EQ(server.badSignatures(), 0);
}

}  // namespace
