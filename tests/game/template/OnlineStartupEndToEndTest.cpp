/*
 * Follows one first launch from boot to a later cloud upload, with the login server and the
 * saved-games service both scripted. The fixture lines up the server's answers and switches cloud
 * saving on; the test plants a device save and a newer cloud copy, boots, and takes the cloud copy
 * in the popup. The same session then goes on through login, server time and a delayed upload, so
 * each stage builds on the state the one before it left. Last, the captured log is searched for
 * the login token and the device id.
 */
#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/sdk/GamesService.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/screens/CloudSaveSelectFilePopup.h"
#include "online/account/LoginToLarkspan.h"
#include "online/account/LsAuthentication.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"
#include "online/server/ServerTimeHelper.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/game/support/StartupFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Larkspan::SaveDataHelper;
using Larkspan::testing::okEnvelope;
using Larkspan::testing::replyOf;

// rfind with position 0 can match at the start of the text alone, so this counts the calls that
// begin with "commit(". The record covers the whole run, so callers compare against an earlier
// count.
int Commits() {
    int n = 0;
    for (const auto& call : engine::GamesService::calls()) n += call.rfind("commit(", 0) == 0 ? 1 : 0;
    return n;
}

// A first launch of this install at the maker's server, on a device whose save is older than the
// copy another device left in the saved games.
struct OnlineStartupEndToEndTest : game_testing::StartupFixture {
    Larkspan::testing::SigningServer server{"k1k2k3"};

    void Configure() override {
        Larkspan::testing::useTestEnvironment();
        Larkspan::EnvironmentVariables& env = Larkspan::GlobalContext::Environment();
        Larkspan::testing::pointEndpointsAt(server);
        server.requireSignature(false);  // the server-time request is the one unsigned post
        env.editorPlatformSetting = Larkspan::Platform::Android;
        env.autoApplyDownloadedFlight = false;
        env.encryptSaveData = false;
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        // Without this switch the cloud-save check has nothing to ask and the popup the test waits
        // for would not come.
        game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=enableLsCloudSave;value=True;"}});
        // The replies are used in order: the first login is refused with NO_ACCOUNT, which leads
        // to the account being created, and the second login then gets the user id and the token.
        server.replies("/API_LOGIN_WITH_UDID",
                       {replyOf(401, Larkspan::testing::errorEnvelope("NO_ACCOUNT")),
                        replyOf(200, okEnvelope(R"({"lsUserId":"u1","token":"tok-e2e-secret","expire":9,"name":"Guest"})"))});
        server.reply("/API_CREATE_WITH_UDID", replyOf(200, okEnvelope(R"({"lsUserId":"u1"})")));
        server.reply("/API_GET_COUNTRY_WITH_IP", replyOf(200, okEnvelope(R"({"countryCode":"DE"})")));
        server.reply("/API_GET_SERVER_SIDE_TIMESTAMP", replyOf(200, "timestamp=1750000000;;;"));
    }
    bool Pump(const std::function<bool()>& condition) { return Larkspan::testing::pumpUntil(app, condition); }
    // Returns the first popup that is active in the hierarchy, or null. A popup that was closed
    // but whose object still exists therefore counts as gone.
    static CloudSaveSelectFilePopup* Popup() {
        auto popups = engine::SceneObject::findObjectsOfType<CloudSaveSelectFilePopup>();
        for (auto* popup : popups)
            if (popup->sceneObject().activeInHierarchy()) return popup;
        return nullptr;
    }
};

TEST_F(OnlineStartupEndToEndTest, FirstLaunchLogsInSyncsTimeTakesTheCloudCopyAndUploadsOnceLater) {
    // An earlier run on this device changed the save in January.
    app.clock().setUtcNow(engine::DateTime::parse("2025-01-01 08:00:00").value().toTimePoint());
    // Written after the clock was set, because the save takes its update time from it. That time
    // comes back as the device time in the popup.
    SaveDataHelper::Instance().SetInt("User_Level", 2);
    SaveDataHelper::Instance().SaveImmediate();
    app.restart();
    // The restart has to be followed by a fresh configuration before Boot, or the new run would
    // start without the endpoints and the cloud-save switch.
    Configure();
    Larkspan::SaveData cloud;
    cloud.SetInt("User_Level", 9);
    // This copy is built by hand beside the live save, so its time is given directly and not taken
    // from the clock.
    cloud.SetLastUpdateTime(engine::DateTime::parse("2025-06-01 08:00:00").value());
    std::string cloudText = cloud.Serialize();
    engine::GamesService::store("GameSave", {std::vector<std::uint8_t>(cloudText.begin(), cloudText.end()), 100, "", {}});
    app.clock().setUtcNow(engine::DateTime::parse("2025-07-01 08:00:00").value().toTimePoint());

    // Opened before Boot so that the whole login, with its token, falls into the captured lines.
    engine::LogCapture log;
    Boot();
    ASSERT_TRUE(Pump([] { return Popup() != nullptr; }));
    CloudSaveSelectFilePopup* popup = Popup();
    EXPECT_EQ(popup->deviceTimeText->text(), "01/01/2025 08:00:00");
    // Month first: 06/01/2025 is the first of June, which makes the cloud copy the newer one.
    EXPECT_EQ(popup->cloudTimeText->text(), "06/01/2025 08:00:00");
    EXPECT_TRUE(Larkspan::GoogleCloudSaveManager::Instance().IsAppLaunchChecking()) << "the start-up waits";
    ASSERT_TRUE(popup->cloudButton);
    popup->cloudButton->click();

    ASSERT_TRUE(Pump([] { return engine::SceneManager::activeScene().name() == "Game"; }));
    EXPECT_EQ(Popup(), nullptr) << "the popup is gone";
    EXPECT_FALSE(Larkspan::GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 9) << "the cloud copy is the save";
    // The cloud copy was made with nothing but a level, yet taking it over must leave the full
    // list of single-save keys registered.
    EXPECT_EQ(SaveDataHelper::Instance().SingleSaveKeys().size(), PlayerPrefsProperties::SINGLE_SAVE_DATA_KEYS().size());
    auto names = SceneNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Game"), 1) << "the start-up went on once";

    // The login: refused, a guest account made once, then logged in.
    ASSERT_TRUE(Pump([] { return Larkspan::LsAuthentication::Instance().IsLogin(); }));
    std::vector<std::string> account;
    // Keeps the two account paths and their order; the other requests of the start-up may fall
    // between them.
    for (const auto& path : server.paths())
        if (path == "/API_LOGIN_WITH_UDID" || path == "/API_CREATE_WITH_UDID") account.push_back(path);
    EXPECT_EQ(account, (std::vector<std::string>{"/API_LOGIN_WITH_UDID", "/API_CREATE_WITH_UDID", "/API_LOGIN_WITH_UDID"}));
    EXPECT_EQ(Larkspan::LsAuthentication::Instance().UserId(), "u1");
    EXPECT_TRUE(Larkspan::LoginToLarkspan::Instance().IsDone());

    // The server clock, anchored at its answer and running on game time.
    ASSERT_TRUE(Pump([] { return Larkspan::ServerTimeHelper::Instance().IsServerTimeSynced(); }));
    std::int64_t synced = Larkspan::ServerTimeHelper::Instance().ServerTimestamp();
    // The reply gave 1750000000. One second is allowed on top, since the clock runs on between the
    // answer and this reading.
    EXPECT_GE(synced, 1750000000);
    EXPECT_LE(synced, 1750000001);

    // A win asks for an upload after the delay: the changed save goes up once.
    SaveDataHelper::Instance().SetInt("User_Level", 10);
    app.runFrames(2);
    // Taken just before the request, so commits made earlier in the start-up do not count.
    int before = Commits();
    Larkspan::GoogleCloudSaveManager::Instance().UploadCloudSave(Larkspan::GoogleCloudSaveManager::DEFAULT_UPLOAD_DELAY_TIME);
    // At 0.1 s a frame, 28 frames are 2.8 s and still inside the delay; four more make 3.2 s and
    // are past it. The 50 frames after that would show a second commit if the request repeated
    // itself.
    app.runFrames(28, 0.1);
    EXPECT_EQ(Commits(), before) << "still waiting";
    app.runFrames(4, 0.1);
    EXPECT_EQ(Commits(), before + 1);
    app.runFrames(50, 0.1);
    EXPECT_EQ(Commits(), before + 1);
    auto stored = engine::GamesService::stored("GameSave");
    ASSERT_TRUE(stored);
    const std::string storedText(stored->data.begin(), stored->data.end());
    // Level 10 and not 9 shows that the upload carried the save as changed in this session, not
    // the copy taken at launch.
    EXPECT_EQ(Larkspan::SaveData(std::string_view(storedText)).GetInt("User_Level", 0), 10);
    EXPECT_EQ(server.badSignatures(), 0);
    const std::string deviceId = engine::Application::identity().deviceId;
    for (const auto& line : log.messages()) {
        EXPECT_EQ(line.find("tok-e2e-secret"), std::string::npos) << line;
        EXPECT_EQ(line.find(deviceId), std::string::npos) << line;
    }
}

}  // namespace
