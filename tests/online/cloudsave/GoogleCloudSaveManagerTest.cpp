/*
 * Tests the check at launch that compares the cloud save with the local one, and the uploads that
 * may follow it, against a scripted games service. A test stores a cloud copy, calls Launch to set
 * the switches and sign in, and then Check to run the comparison. The order matters: uploads go
 * out after the check has ended, and until then the local save gets no new time stamps. Results
 * are read from the finish count, the recorded conflicts, the local save data and the calls the
 * service has noted.
 */
#include "online/cloudsave/GoogleCloudSaveManager.h"

#include "engine/http/WebRequest.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/sdk/GamesService.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "online/cloudsave/GooglePlayLogin.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using engine::GamesService;
using engine::SavedGameRequestStatus;

const char* kCloudOn = R"({"status":"ok","timestamp":1,"result":{"flight":1,"summaryData":[)"
                       R"({"dataType":"EnableFeatures","dataValue":"pk_id=enableLsCloudSave;value=True;"}]}})";

// A cloud copy stamped at the given time holding one key.
std::string CloudSave(const std::string& stamp, int level) {
    SaveData save;
    save.SetInt("User_Level", level);
    save.SetLastUpdateTime(engine::DateTime::parse(stamp).value());
    return save.Serialize();
}

// Stores the bytes as given, without checking them, so a test can also put in text that is no
// save.
void PutCloudCopy(const std::string& text) {
    GamesService::store(GoogleCloudSaveManager::GAME_SAVE, {std::vector<std::uint8_t>(text.begin(), text.end()), 0, "", {}});
}

// A missing copy reads as an empty string, which is how the failed commit test sees that nothing
// was stored.
std::string CloudCopy() {
    auto stored = GamesService::stored(GoogleCloudSaveManager::GAME_SAVE);
    return stored ? std::string(stored->data.begin(), stored->data.end()) : std::string();
}

int Commits() {
    int n = 0;
    // rfind with position 0 can match just at the start, so this tests for a prefix. Attempts are
    // counted whether or not they succeed.
    for (const auto& call : GamesService::calls()) n += call.rfind("commit(", 0) == 0 ? 1 : 0;
    return n;
}

class GoogleCloudSaveManagerTest : public ::testing::Test {
protected:
    // Tests and Launch also call this by hand after app.restart(), to put the environment and the
    // network state in place for the new run.
    void SetUp() override {
        testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    }
    // Cloud save switched on remotely, the player's sign-in as given, the local save stamped at
    // `local` by an earlier run (never stamped when empty).
    void Launch(bool cloudOn, bool signedIn, const std::string& local = "") {
        if (!local.empty()) {
            // Plays the earlier run: the clock is set to the wanted stamp, level 3 is written, and
            // the app restarts with that save on hand. The clock is not set back afterwards. Level
            // 3 then marks the local save, while the cloud copies carry 9.
            app.clock().setUtcNow(engine::DateTime::parse(local).value().toTimePoint());
            SaveDataHelper::Instance().SetInt("User_Level", 3);
            // Written out at once, because the restart follows without a frame in between.
            SaveDataHelper::Instance().SaveImmediate();
            app.restart();
            SetUp();
        }
        // The remote switch and the sign-in answer are set before boot and context creation, so
        // that the start already runs under them.
        if (cloudOn) engine::Resources::add("flight", kCloudOn);
        GamesService::script().signIn = signedIn ? engine::SignInStatus::Success : engine::SignInStatus::Canceled;
        app.boot();
        GlobalContext::CreateGlobalContext();
        bool signInDone = false;
        GooglePlayLogin::Instance().Init([&] { signInDone = true; });
        // Init calls back after a cancelled sign-in and with cloud save switched off as well, so
        // this wait ends in those cases too.
        ASSERT_TRUE(app.runUntil([&] { return signInDone; }, 5));
    }
    // Starts the launch check and gives the service's answers their frames.
    void Check(bool withConflictHandler = true) {
        GoogleCloudSaveManager::ConflictCallback conflict;
        if (withConflictHandler)
            conflict = [this](const SaveData& cloud, engine::DateTime local, std::function<void()> resolve) {
                // Puts the cloud level next to the year of the local stamp, so 9 vs 2023 shows
                // that both sides reached the handler.
                conflicts.push_back(std::to_string(cloud.GetInt("User_Level", 0)) + " vs " + std::to_string(local.year()));
                // Kept and not called, so that the test decides when the player has made a choice.
                resolveConflict = std::move(resolve);
            };
        GoogleCloudSaveManager::Instance().CheckCloudSave(conflict, [this] { ++finishes; });
        app.runFrames(4);
    }
    void WriteLocal(int level) {
        SaveDataHelper::Instance().SetInt("User_Level", level);
        app.runFrames(2);
    }

    engine::testing::TestApp app;
    std::vector<std::string> conflicts;
    std::function<void()> resolveConflict;
    int finishes = 0;
};

TEST_F(GoogleCloudSaveManagerTest, DisabledOrSignedOutFinishesAtOnceAndNeverUploads) {
    struct Case {
        bool cloudOn, signedIn;
        int authentications;
    };
    // With the feature off no sign-in is attempted at all; with it on, one attempt is made and
    // cancelled.
    for (const Case c : {Case{false, true, 0}, Case{true, false, 1}}) {
        app.restart();
        SetUp();
        Launch(c.cloudOn, c.signedIn);
        EXPECT_EQ(std::count(GamesService::calls().begin(), GamesService::calls().end(), "authenticate"), c.authentications);
        GoogleCloudSaveManager::Instance().CheckCloudSave({}, [this] { ++finishes; });
        EXPECT_EQ(finishes, 1) << "at once";
        EXPECT_TRUE(SaveDataHelper::Instance().EnableLastUpdateTime());
        // The finish callback has run, yet the launch check still counts as open, unlike after a
        // check that went through. The new data and the upload request below therefore lead to no
        // commit.
        EXPECT_TRUE(GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
        WriteLocal(1);
        GoogleCloudSaveManager::Instance().UploadCloudSave(0);
        app.runFrames(3);
        EXPECT_EQ(Commits(), 0);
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
    // Launch has already recorded the sign-in, so the open call is the second entry.
    EXPECT_EQ(GamesService::calls()[1], "open(GameSave,ReadCacheOrNetwork,UseLongestPlaytime)");
}

// A local save without a stamp has no time to compare, so the cloud copy is taken without asking
// and its level 9 replaces the local data.
TEST_F(GoogleCloudSaveManagerTest, ANeverStampedLocalSaveTakesTheCloudCopySilently) {
    PutCloudCopy(CloudSave("2024-05-01 10:00:00", 9));
    Launch(true, true);
    Check();
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 9);
}

TEST_F(GoogleCloudSaveManagerTest, AnOlderLocalSaveAsksThePlayerAndWaitsForOneContinuation) {
    PutCloudCopy(CloudSave("2024-05-01 10:00:00", 9));
    // The cloud copy from 2024 is newer than this stamp from 2023, so taking it would discard
    // stamped local progress. That is why the player is asked here.
    Launch(true, true, "2023-01-01 08:00:00");
    Check();
    app.runFrames(60);
    ASSERT_EQ(conflicts, std::vector<std::string>{"9 vs 2023"});
    EXPECT_EQ(finishes, 0) << "the launch waits for the choice";
    EXPECT_TRUE(GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
    EXPECT_FALSE(SaveDataHelper::Instance().EnableLastUpdateTime());
    resolveConflict();
    // The second call checks that the continuation can be used just once, for instance when a
    // button is pressed twice.
    resolveConflict();
    EXPECT_EQ(finishes, 1) << "the chain runs once";
    EXPECT_FALSE(GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
    EXPECT_TRUE(SaveDataHelper::Instance().EnableLastUpdateTime());
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 3) << "the popup applies the choice, not the check";
}

TEST_F(GoogleCloudSaveManagerTest, AConflictWithoutAHandlerKeepsTheLocalSaveAndGoesOn) {
    PutCloudCopy(CloudSave("2024-05-01 10:00:00", 9));
    Launch(true, true, "2023-01-01 08:00:00");
    engine::LogCapture log;
    Check(false);
    EXPECT_EQ(finishes, 1) << "the launch must not hang";
    EXPECT_FALSE(GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 3);
    EXPECT_TRUE(log.contains("Google Cloud Save conflict without a handler; the local save stays"));
}

TEST_F(GoogleCloudSaveManagerTest, ANewerLocalSaveOrAnUnreadableCopyKeepsTheLocalSave) {
    // The first copy is stamped 2022, older than the local 2023; the second cannot be read as a
    // save. Neither is a reason to ask the player.
    for (const std::string& cloud : {CloudSave("2022-05-01 10:00:00", 9), std::string("not a save")}) {
        app.restart();
        SetUp();
        finishes = 0;
        conflicts.clear();
        // Stored before Launch, which restarts the app once more; the service's store has to
        // survive that, as a real cloud copy would.
        PutCloudCopy(cloud);
        Launch(true, true, "2023-01-01 08:00:00");
        Check();
        EXPECT_TRUE(conflicts.empty()) << (conflicts.empty() ? "" : conflicts[0]);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 3);
    }
}

TEST_F(GoogleCloudSaveManagerTest, OpenOrReadFailuresAreLoggedAndTheLaunchGoesOn) {
    struct Case {
        SavedGameRequestStatus open, read;
        const char* line;
    };
    const Case cases[] = {
        {SavedGameRequestStatus::TimeoutError, SavedGameRequestStatus::Success, "Google Cloud Save Open Failed: TimeoutError"},
        {SavedGameRequestStatus::Success, SavedGameRequestStatus::AuthenticationError,
         "Google Cloud Save Read Failed: AuthenticationError"},
    };
    for (const Case& c : cases) {
        app.restart();
        SetUp();
        finishes = 0;
        PutCloudCopy(CloudSave("2024-05-01 10:00:00", 9));
        Launch(true, true);
        // The failures are scripted after Launch, so signing in still works and the error hits the
        // check alone.
        GamesService::script().open = c.open;
        GamesService::script().read = c.read;
        engine::LogCapture log;
        Check();
        EXPECT_EQ(finishes, 1);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // The local save was never stamped, so a successful read would have brought in level 9.
        // The default of 0 shows that nothing was taken over.
        EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 0) << "as if there were no cloud copy";
    }
}

TEST_F(GoogleCloudSaveManagerTest, UploadsAfterTheCheckWithNewDataAndTheLaterRequestReplacesADelayedOne) {
    // A fixed time, because the description and the played time checked below are both derived
    // from the clock.
    app.clock().setUtcNow(engine::DateTime::parse("2025-02-01 12:00:00").value().toTimePoint());
    Launch(true, true);
    Check();
    GoogleCloudSaveManager& cloud = GoogleCloudSaveManager::Instance();
    cloud.UploadCloudSave(0);
    app.runFrames(3);
    EXPECT_EQ(Commits(), 0) << "nothing new written yet";
    // One hour before the clock's start, which gives the 3600 seconds of played time expected
    // below.
    SaveDataHelper::Instance().SetDateTime(SaveKeys::FIRST_LAUNCH_DATE_TIME, engine::DateTime::parse("2025-02-01 11:00:00").value());
    WriteLocal(12);
    ASSERT_TRUE(cloud.HasNewClientData());
    // A win asks for an upload in 3 s; a pause within them uploads at once instead.
    cloud.UploadCloudSave(3);
    app.runFrames(60);
    EXPECT_EQ(Commits(), 0);
    cloud.UploadCloudSave(0);
    app.runFrames(3);
    ASSERT_EQ(Commits(), 1);
    // The view points into a temporary string, which lives until the end of this full expression.
    // Splitting the line would leave the view dangling.
    EXPECT_EQ(SaveData(std::string_view(CloudCopy())).GetInt("User_Level", 0), 12);
    auto stored = GamesService::stored(GoogleCloudSaveManager::GAME_SAVE);
    // The compared prefix stops before the last digit of the seconds, since the frames run so far
    // have moved the clock.
    EXPECT_EQ(stored->description.rfind("Saved gameat 02/01/2025 12:00:0", 0), 0u) << stored->description;
    EXPECT_NEAR(stored->totalTimePlayedSeconds, 3600 + 1, 1) << "played time counts from the first launch";
    EXPECT_FALSE(cloud.HasNewClientData());
    // Enough frames to pass the moment at which the delayed request was due.
    app.runFrames(200);
    EXPECT_EQ(Commits(), 1) << "the delayed upload was replaced";
}

TEST_F(GoogleCloudSaveManagerTest, AFailedCommitIsLoggedAndTheNextTriggerUploadsAgain) {
    Launch(true, true);
    Check();
    GoogleCloudSaveManager& cloud = GoogleCloudSaveManager::Instance();
    // Set after the check has ended, so that the commit is the one step that fails.
    GamesService::script().commit = SavedGameRequestStatus::InternalError;
    WriteLocal(13);
    engine::LogCapture log;
    cloud.UploadCloudSave(0);
    app.runFrames(3);
    EXPECT_TRUE(log.contains("GoogleCloudManager Save Failed: InternalError"));
    EXPECT_TRUE(cloud.HasNewClientData()) << "a failed commit keeps the data waiting";
    EXPECT_EQ(CloudCopy(), "");

    GamesService::script().commit = SavedGameRequestStatus::Success;
    // Nothing was written in between, so this upload goes out just because the failed commit left
    // the data marked as new.
    cloud.UploadCloudSave(0);
    app.runFrames(3);
    // The failed attempt counts as well, so two commits mean one failure and one success.
    EXPECT_EQ(Commits(), 2);
    EXPECT_EQ(SaveData(std::string_view(CloudCopy())).GetInt("User_Level", 0), 13);
}

}  // namespace
}  // namespace Larkspan
