#include "online/cloudsave/GoogleCloudSaveManager.h"

#include "engine/http/WebRequest.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "online/cloudsave/GooglePlayLogin.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/support/InstalledForTest.h"
#include "tests/support/ScriptedGamesService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

const char* kCloudOn = R"({"status":"ok","timestamp":1,"result":{"flight":1,"summaryData":[)"
                       R"({"dataType":"EnableFeatures","dataValue":"pk_id=enableLsCloudSave;value=True;"}]}})";

// A cloud copy stamped at the given time holding one key.
std::string CloudSave(const std::string& stamp, int level) {
    SaveData save;
    save.SetInt("User_Level", level);
    save.SetLastUpdateTime(engine::DateTime::parse(stamp).value());
    return save.Serialize();
}

class GoogleCloudSaveManagerTest : public ::testing::Test {
protected:
    GoogleCloudSaveManagerTest() : installed(&games) {}

    void SetUp() override {
        testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    }
    // Cloud save switched on remotely, the player signed in, the local save stamped at `local`.
    void Launch(bool cloudOn, bool signedIn, const std::string& local = "") {
        if (cloudOn) engine::Resources::add("flight", kCloudOn);
        games.signedIn = signedIn;
        if (!local.empty()) {
            // A run at that time wrote the local save, which stamped it.
            app.clock().setUtcNow(engine::DateTime::parse(local).value().toTimePoint());
            SaveDataHelper::Instance().SetInt("User_Level", 3);
            SaveDataHelper::Instance().SaveImmediate();
            app.restart();
            SetUp();
            if (cloudOn) engine::Resources::add("flight", kCloudOn);
        }
        app.boot();
        GlobalContext::CreateGlobalContext();
        bool signInDone = false;
        GooglePlayLogin::Instance().Init([&] { signInDone = true; });
        ASSERT_TRUE(signInDone);
    }
    void Check() {
        GoogleCloudSaveManager::Instance().CheckCloudSave(
            [this](const SaveData& cloud, engine::DateTime local, std::function<void()> resolve) {
                conflicts.push_back(std::to_string(cloud.GetInt("User_Level", 0)) + " vs " + std::to_string(local.year()));
                resolveConflict = std::move(resolve);
            },
            [this] { ++finishes; });
    }

    engine::testing::TestApp app;
    test_support::ScriptedGamesService games;
    testing::InstalledForTest<IGamesService> installed;
    std::vector<std::string> conflicts;
    std::function<void()> resolveConflict;
    int finishes = 0;
};

TEST_F(GoogleCloudSaveManagerTest, DisabledOrSignedOutFinishesAtOnceAndNeverUploads) {
    struct Case {
        bool cloudOn, signedIn;
        int authentications;
    };
    for (const Case c : {Case{false, true, 0}, Case{true, false, 1}}) {
        app.restart();
        SetUp();
        games.authentications = 0;
        Launch(c.cloudOn, c.signedIn);
        EXPECT_EQ(games.authentications, c.authentications);
        Check();
        EXPECT_EQ(finishes, 1);
        EXPECT_TRUE(SaveDataHelper::Instance().EnableLastUpdateTime());
        EXPECT_TRUE(GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
        SaveDataHelper::Instance().SetInt("x", 1);
        app.runFrames(2);
        GoogleCloudSaveManager::Instance().UploadCloudSave(0);
        EXPECT_EQ(games.commits, 0);
        finishes = 0;
    }
}

TEST_F(GoogleCloudSaveManagerTest, StampsAreOffFromBeforeTheFirstSceneUntilTheCheckEnds) {
    Launch(true, true);
    EXPECT_FALSE(SaveDataHelper::Instance().EnableLastUpdateTime());
    Check();
    EXPECT_EQ(finishes, 1) << "no cloud copy";
    EXPECT_TRUE(SaveDataHelper::Instance().EnableLastUpdateTime());
    EXPECT_FALSE(GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
}

TEST_F(GoogleCloudSaveManagerTest, ANeverStampedLocalSaveTakesTheCloudCopySilently) {
    games.savedGame = CloudSave("2024-05-01 10:00:00", 9);
    Launch(true, true);
    Check();
    app.runFrames(3);
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 9);
}

TEST_F(GoogleCloudSaveManagerTest, AnOlderLocalSaveAsksThePlayerAndWaits) {
    games.savedGame = CloudSave("2024-05-01 10:00:00", 9);
    Launch(true, true, "2023-01-01 08:00:00");
    Check();
    app.runFrames(3);
    ASSERT_EQ(conflicts, std::vector<std::string>{"9 vs 2023"});
    EXPECT_EQ(finishes, 0) << "the launch waits for the choice";
    EXPECT_TRUE(GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
    resolveConflict();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 3) << "the popup applies the choice, not the check";
}

TEST_F(GoogleCloudSaveManagerTest, ANewerLocalSaveOrAnUnreadableCopyKeepsTheLocalSave) {
    for (const std::string& cloud : {CloudSave("2022-05-01 10:00:00", 9), std::string("not a save")}) {
        app.restart();
        SetUp();
        finishes = 0;
        conflicts.clear();
        games.savedGame = cloud;
        Launch(true, true, "2023-01-01 08:00:00");
        Check();
        EXPECT_TRUE(conflicts.empty()) << (conflicts.empty() ? "" : conflicts[0]);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 3);
    }
}

TEST_F(GoogleCloudSaveManagerTest, OpenOrReadFailuresAreLoggedAndTheLaunchGoesOn) {
    games.openStatus = IGamesService::SavedGameRequestStatus::TimeoutError;
    Launch(true, true);
    engine::LogCapture log;
    Check();
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(log.contains("Google Cloud Save Open Failed: TimeoutError"));
}

TEST_F(GoogleCloudSaveManagerTest, UploadsAfterTheCheckWithNewDataAndTheLaterRequestReplacesADelayedOne) {
    Launch(true, true);
    Check();
    GoogleCloudSaveManager& cloud = GoogleCloudSaveManager::Instance();
    cloud.UploadCloudSave(0);
    EXPECT_EQ(games.commits, 0) << "nothing new written yet";
    SaveDataHelper::Instance().SetInt("User_Level", 12);
    app.runFrames(2);
    ASSERT_TRUE(cloud.HasNewClientData());
    cloud.UploadCloudSave(3);
    app.runFrames(60);
    EXPECT_EQ(games.commits, 0);
    cloud.UploadCloudSave(0);
    EXPECT_EQ(games.commits, 1);
    EXPECT_EQ(SaveData(std::string_view(games.savedGame)).GetInt("User_Level", 0), 12);
    EXPECT_EQ(games.lastDescription.rfind("Saved gameat ", 0), 0u);
    EXPECT_FALSE(cloud.HasNewClientData());
    app.runFrames(200);
    EXPECT_EQ(games.commits, 1) << "the delayed upload was replaced";

    games.commitStatus = IGamesService::SavedGameRequestStatus::InternalError;
    SaveDataHelper::Instance().SetInt("User_Level", 13);
    app.runFrames(2);
    cloud.UploadCloudSave(0);
    EXPECT_TRUE(cloud.HasNewClientData()) << "a failed commit keeps the data waiting";
}

}  // namespace
}  // namespace Larkspan
