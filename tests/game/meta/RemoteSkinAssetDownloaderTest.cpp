/*
 * Checks which remote skins are picked from the customization rows, how their records are fetched
 * from a loopback content server, and when a failed or offline run is tried again. A test first
 * lays out records, ownership flags, device class and reachability, and then calls Boot, which
 * creates the ProgressionManager and starts the first run. That order matters, because Boot hands
 * the gathered records to the catalogue and the run selects its rows at once. Answers are counted
 * in finished. Retry delays pass in game time through GameSeconds, while transfers need Until,
 * which steps frames until the server's threads are done.
 */
#include "game/meta/RemoteSkinAssetDownloader.h"

#include "ads/manager/AdsManager.h"
#include "engine/assets/Assets.h"
#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/GameEvents.h"
#include "game/meta/LiveEventTable.h"
#include "game/meta/ProgressionManager.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using game_testing::FlightRow;
using Cells = std::map<std::string, std::string>;

FlightRow Customization(const std::string& key, const Cells& cells) {
    // Key 101 with the single cell Name=Comet gives "pk_id=101;Name=Comet;". Values are not
    // escaped, so a ';' inside one would look like the end of its cell.
    std::string text = "pk_id=" + key + ";";
    for (const auto& [column, value] : cells) text += column + "=" + value + ";";
    return {ProgressionManager::CUSTOMIZATION_TABLE, text};
}

Cells RemoteRow(const std::string& name, const std::string& eventName = "") {
    Cells cells{{"RequirementType", "Event"}, {"IsRemote", "True"}, {"Name", name}, {"Enable", "1"}};
    // Without an event name the column is left out altogether, so only ownership can get the skin
    // fetched.
    if (!eventName.empty()) cells["EventName"] = eventName;
    return cells;
}

// Spring runs from 3/1 to 3/7; the clock says 3/3.
FlightRow SpringEvent() {
    // Reward=101 is the link to the skin: it matches the pk_id of the customization row the tests
    // pair with this event.
    return {LiveEventTable::TABLE,
            "pk_id=0;EventName=Spring;Enable=1;StartDate=2026-03-01 00:00;EndDate=2026-03-07 23:59:59;"
            "Requirement=5;Reward=101;RequirementType=COLLECTKEYS;"};
}

// The result is dereferenced unchecked, so the parts must form a real date.
engine::DateTime Utc(int y, int mo, int d) { return *engine::DateTime::fromParts(y, mo, d, 0, 0, 0, 0, engine::DateTimeKind::Utc); }

struct RemoteSkins : engine::testing::ContentFixture {
    // Null until Boot has run; Downloader and Idle go through it and must not be called earlier.
    ProgressionManager* skins = nullptr;
    std::string entries;
    // Counts the answers to the callback given to Init. Runs started by ReInit or by a flight
    // update answer through it too, so the second answer makes it 2.
    int finished = 0;

    RemoteSkins() {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        // Reachability is not part of the fixture, and some tests switch it off, so each test
        // starts by setting it again.
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    }
    // The decision outlives the fixture, so it is cleared here; otherwise a low-end choice would
    // carry over into the next test.
    ~RemoteSkins() override { AdsManager::SetLEDDecision(std::nullopt); }

    // A skin record on the content server under "<name>_Setting".
    void Record(const std::string& name, int id) {
        // Only gathers text: Record("Comet", 101) adds the key Comet_Setting, served as Comet.json
        // with Id 101 and NameKey Skin_Comet. Boot passes it all to the catalogue, so a record
        // added later would not be listed.
        if (!entries.empty()) entries += ", ";
        entries += remote(name + "_Setting", "data", name + ".json",
                          "{\"Id\": " + std::to_string(id) + ", \"NameKey\": \"Skin_" + name + "\"}",
                          R"(, "type": "Progression")");
    }
    void Boot(const std::vector<FlightRow>& rows) {
        game_testing::UseBuiltInFlight(rows);
        catalogue(entries);
        Larkspan::GlobalContext::CreateGlobalContext();
        initialize();
        // The clock is set before Init because the first run weighs the events' dates against it.
        game_testing::SyncServerClock(Utc(2026, 3, 3));
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        // The callback can come before Init returns: with nothing to fetch, finished is already 1
        // when Boot ends.
        skins->Init([this] { ++finished; });
    }
    RemoteSkinAssetDownloader& Downloader() { return *skins->remoteSkinAssetDownloader; }
    // Frames of game time while the loopback's threads do the transfers (see test_support::stepUntil).
    bool Until(const std::function<bool()>& condition) { return test_support::stepUntil(app, condition); }
    // Steps stay under the loop's longest frame (1/3 s), which would otherwise cut them short.
    void GameSeconds(double seconds) {
        // A quarter of a second is exact in binary, so the sum does not drift: 31 seconds are 124
        // steps.
        for (double t = 0; t < seconds; t += 0.25) app.step(0.25);
    }
    // Idle means that no run is under way; a retry may still be waiting.
    bool Idle() { return !Downloader().IsDownloading(); }
};

TEST_F(RemoteSkins, OwnedRemoteSkinsJoinTheCatalogue) {
    Record("Comet", 101);
    Record("Moon", 102);
    // Ownership is a saved flag named after the row's pk_id. Comet gets one and Moon does not,
    // although both have a row and a record.
    Larkspan::SaveDataHelper::Instance().SetBool("SkinUnlockState101", true);
    // Made before Boot so that it is already counting when the run posts its event.
    game_testing::PostCounter<OnLoadCloudProgressEvent> cloud;
    Boot({Customization("101", RemoteRow("Comet")), Customization("102", RemoteRow("Moon"))});
    ASSERT_TRUE(Until([&] { return finished == 1; }));
    ASSERT_TRUE(skins->IsSkinExist(101));
    EXPECT_EQ(skins->GetProgressionSetting(101)->NameKey, "Skin_Comet");
    EXPECT_FALSE(skins->IsSkinExist(102)) << "neither owned nor an event's reward";
    EXPECT_EQ(served("Moon.json"), 0u);
    EXPECT_TRUE(skins->IsLoadedRemoteProgression);
    EXPECT_EQ(cloud.count, 1);
    EXPECT_EQ(engine::Assets::referenceCount("Comet_Setting"), 0) << "the record is read out and the asset let go";
    EXPECT_FALSE(Downloader().IsRetryPending());
}

struct RewardCase {
    bool lowEnd;
    const char* eventName;
    bool fetched;
};

struct EventRewards : RemoteSkins, ::testing::WithParamInterface<RewardCase> {};

TEST_P(EventRewards, RewardsOfEventsThatHaveNotEndedAreFetchedExceptOnLowEndDevices) {
    const RewardCase& c = GetParam();
    Record("Comet", 101);
    // No ownership flag is set in this test, so the event and the device class alone decide
    // whether Comet is fetched.
    AdsManager::SetLEDDecision(c.lowEnd);
    // Winter ended in February.
    Boot({Customization("101", RemoteRow("Comet", c.eventName)), SpringEvent(),
          {LiveEventTable::TABLE, "pk_id=1;EventName=Winter;Enable=1;StartDate=2026-01-01 00:00;"
                                  "EndDate=2026-02-01 00:00;Requirement=5;Reward=101;RequirementType=GAMES;"}});
    ASSERT_TRUE(Until([&] { return finished == 1; }));
    EXPECT_EQ(skins->IsSkinExist(101), c.fetched);
}

// On 3/3 Spring is running, so its reward is fetched; the same event on a low-end device gives
// nothing; Winter ended on 2/1, so its reward is skipped on a capable device too.
INSTANTIATE_TEST_SUITE_P(Cases, EventRewards,
                         ::testing::Values(RewardCase{false, "Spring", true}, RewardCase{true, "Spring", false},
                                           RewardCase{false, "Winter", false}));

TEST_F(RemoteSkins, OnALowEndDeviceOwnedSkinsAreStillFetched) {
    Record("Comet", 101);
    AdsManager::SetLEDDecision(true);
    // The one difference from the low-end case above is this flag, which shows that the device
    // class holds back event rewards but not skins already owned.
    Larkspan::SaveDataHelper::Instance().SetBool("SkinUnlockState101", true);
    Boot({Customization("101", RemoteRow("Comet", "Spring")), SpringEvent()});
    ASSERT_TRUE(Until([&] { return finished == 1; }));
    EXPECT_TRUE(skins->IsSkinExist(101));
}

TEST_F(RemoteSkins, NothingToFetchFinishesAtOnceWithAnEmptyList) {
    Boot({Customization("0", {{"RequirementType", "Default"}})});
    // Checked without a single step, since the answer comes from within Init.
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(skins->IsLoadedRemoteProgression);
    EXPECT_TRUE(Idle());
}

TEST_F(RemoteSkins, OfflineAtStartUpTheRetryFillsTheCacheAndTheNextRequestMerges) {
    Record("Comet", 101);
    Larkspan::SaveDataHelper::Instance().SetBool("SkinUnlockState101", true);
    // Replaces the fixture's reachability, and has to come before Boot, whose first run reads it.
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    Boot({Customization("101", RemoteRow("Comet"))});
    EXPECT_EQ(finished, 1) << "an empty delivery at once";
    EXPECT_TRUE(Downloader().IsRetryPending());
    // Time line: the first retry fires at 30 s, finds no network and sets the next for 60 s. The
    // steps below then stop at 59 s, just before it, and at 61 s, just after.
    GameSeconds(31);
    EXPECT_EQ(served("Comet.json"), 0u) << "still offline: the retry waits again";
    EXPECT_TRUE(Downloader().IsRetryPending());
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    GameSeconds(28);  // the retry made at 30 s is due at 60 s
    EXPECT_EQ(served("Comet.json"), 0u) << "not before its 30 s";
    GameSeconds(2);
    ASSERT_TRUE(Until([&] { return served("Comet.json") == 1 && Idle(); }));
    EXPECT_EQ(finished, 1) << "no request waited for this run";
    EXPECT_FALSE(skins->IsSkinExist(101));
    // The retry left the record in the cache but had nobody to deliver it to, so the skin joins
    // only with this new request, without a second download.
    skins->ReInit();
    ASSERT_TRUE(Until([&] { return finished == 2; }));
    EXPECT_TRUE(skins->IsSkinExist(101));
    EXPECT_EQ(served("Comet.json"), 1u) << "from the cache";
}

TEST_F(RemoteSkins, AFailedRecordIsTriedAgainThirtySecondsAfterTheRun) {
    Record("Comet", 101);
    Record("Moon", 102);
    // Moon stays in the catalogue but its file answers 404, so exactly one of the two rows fails.
    server.reply("/cdn/Moon.json", {.status = 404, .body = ""});
    for (const char* id : {"101", "102"}) Larkspan::SaveDataHelper::Instance().SetBool(std::string("SkinUnlockState") + id, true);
    Boot({Customization("101", RemoteRow("Comet")), Customization("102", RemoteRow("Moon"))});
    ASSERT_TRUE(Until([&] { return finished == 1; })) << "a failed row still answers";
    EXPECT_TRUE(skins->IsSkinExist(101));
    EXPECT_FALSE(skins->IsSkinExist(102));
    EXPECT_EQ(Downloader().failedDownloadDatas.size(), 1u);
    EXPECT_TRUE(Downloader().IsRetryPending());
    server.reply("/cdn/Moon.json", {.status = 200, .body = R"({"Id": 102, "NameKey": "Skin_Moon"})"});
    skins->ReInit();  // a request during the pending retry starts at once
    ASSERT_TRUE(Until([&] { return finished == 2; }));
    EXPECT_TRUE(skins->IsSkinExist(102));
    // The successful run empties the failure list and also calls off the retry that was pending
    // from the first one.
    EXPECT_TRUE(Downloader().failedDownloadDatas.empty());
    EXPECT_FALSE(Downloader().IsRetryPending());
}

TEST_F(RemoteSkins, ARequestDuringARunIsAnsweredByItAndQueuesAnotherRun) {
    Record("Comet", 101);
    // The delay keeps the first run open long enough for both requests below to arrive during it.
    server.reply("/cdn/Comet.json",
                 {.status = 200, .body = R"({"Id": 101, "NameKey": "Skin_Comet"})", .delaySeconds = 0.3});
    Larkspan::SaveDataHelper::Instance().SetBool("SkinUnlockState101", true);
    Boot({Customization("101", RemoteRow("Comet"))});
    ASSERT_TRUE(Downloader().IsDownloading());
    std::vector<std::size_t> first, second;
    // A later request takes the place of the waiting callback: this one replaces the callback from
    // Init, and the next line replaces this one in turn.
    Downloader().CheckIfDownloadAsset(skins->customizationTable, [&](auto records) { first.push_back(records.size()); });
    Downloader().CheckIfDownloadAsset(skins->customizationTable, [&](auto records) { second.push_back(records.size()); });
    EXPECT_TRUE(Downloader().IsRedownloading());
    ASSERT_TRUE(Until([&] { return Idle(); }));
    EXPECT_EQ(finished, 0) << "the start-up's callback was replaced";
    EXPECT_TRUE(first.empty());
    // Checks two things at once: the callback was called one time, and it was given one record.
    EXPECT_EQ(second, std::vector<std::size_t>{1}) << "the newest callback";
    EXPECT_TRUE(Downloader().IsRetryPending()) << "the queued run";
    // The queued run waits like a retry, so game time has to pass its 30 s before it starts.
    GameSeconds(31);
    ASSERT_TRUE(Until([&] { return Idle() && !Downloader().IsRetryPending(); }));
    EXPECT_EQ(second.size(), 1u) << "each callback hears one run";
}

TEST_F(RemoteSkins, RowsSharingARecordAndAReplacedTableStillFinishTheirRuns) {
    Record("Comet", 101);
    // Both rows must be owned, or just one would be selected and no record would be shared.
    for (const char* id : {"101", "201"}) Larkspan::SaveDataHelper::Instance().SetBool(std::string("SkinUnlockState") + id, true);
    // Two rows name the same record: the run counts its rows, not its records.
    Boot({Customization("101", RemoteRow("Comet")), Customization("201", RemoteRow("Comet"))});
    ASSERT_TRUE(Until([&] { return finished == 1; }));
    EXPECT_TRUE(skins->IsSkinExist(101));
    // Two rows but one record: a run that compared finished records with rows would wait for a
    // second one and never answer.
    EXPECT_EQ(Downloader().needSkinDatas.size(), 2u);
    // A flight update replaces the table: the new run selects from the new rows only.
    game_testing::ApplyDownloadedFlight(2, {Customization("101", RemoteRow("Comet"))});
    // No ReInit is called; the update itself starts the run. The list below going from 2 to 1
    // shows that the old rows were dropped and not added to.
    ASSERT_TRUE(Until([&] { return finished == 2; }));
    EXPECT_EQ(Downloader().needSkinDatas.size(), 1u);
    EXPECT_TRUE(Idle());
}

TEST_F(RemoteSkins, ANameThatLooksLikeAPathIsRefusedAndNotLoaded) {
    Record("Comet", 101);
    for (const char* id : {"101", "102", "103"})
        Larkspan::SaveDataHelper::Instance().SetBool(std::string("SkinUnlockState") + id, true);
    // Opened before Boot, because the rows are refused while the first run selects them.
    engine::LogCapture log;
    Boot({Customization("101", RemoteRow("Comet")), Customization("102", RemoteRow("../Comet")),
          Customization("103", RemoteRow("skins/Comet"))});
    ASSERT_TRUE(Until([&] { return finished == 1; }));
    EXPECT_TRUE(log.contains("the asset key '../Comet_Setting' looks like a path and is refused"));
    EXPECT_TRUE(log.contains("the asset key 'skins/Comet_Setting' looks like a path and is refused"));
    // The refused rows, though owned, never enter the list, so the run has nothing to wait for on
    // their account.
    EXPECT_EQ(Downloader().needSkinDatas.size(), 1u);
    EXPECT_FALSE(Downloader().IsRetryPending()) << "a refused row is no failure to retry";
}

TEST_F(RemoteSkins, ARecordThatIsNotASkinCountsAsFailed) {
    // Written by hand because Record would make valid skins. Comet has the right type but a body
    // that is no skin; Moon has an Id but is listed under another type.
    entries = remote("Comet_Setting", "data", "Comet.json", R"({"rings": []})", R"(, "type": "Progression")") + ", " +
              remote("Moon_Setting", "data", "Moon.json", R"({"Id": 102})", R"(, "type": "LevelDatabase")");
    for (const char* id : {"101", "102"}) Larkspan::SaveDataHelper::Instance().SetBool(std::string("SkinUnlockState") + id, true);
    engine::LogCapture log;
    Boot({Customization("101", RemoteRow("Comet")), Customization("102", RemoteRow("Moon"))});
    ASSERT_TRUE(Until([&] { return finished == 1; }));
    EXPECT_TRUE(log.contains("The skin record Comet_Setting is not a skin"));
    EXPECT_TRUE(log.contains("The skin record Moon_Setting holds a LevelDatabase"));
    // Both files can be downloaded, yet an unusable record counts as a failure and sets a retry,
    // unlike a name refused before loading.
    EXPECT_EQ(Downloader().failedDownloadDatas.size(), 2u);
    EXPECT_TRUE(Downloader().IsRetryPending());
}

// Offline at the start, with an owned remote skin the retry fetches once the network is back.
struct RemoteSkinRetry : RemoteSkins {
    // Runs after the constructor, which had set the network to reachable, so switching it off here
    // holds for Boot.
    void SetUp() override {
        Record("Comet", 101);
        Larkspan::SaveDataHelper::Instance().SetBool("SkinUnlockState101", true);
        engine::Internet::setReachability(engine::Reachability::NotReachable);
        Boot({Customization("101", RemoteRow("Comet"))});
    }
};

TEST_F(RemoteSkinRetry, TheRetryEndsWithTheManager) {
    ASSERT_TRUE(Downloader().IsRetryPending());
    // The downloader is reached through skins, which must not be used from here on; the checks
    // below ask the load manager, the asset count and the server instead.
    engine::Object::destroy(&skins->sceneObject());
    app.step();
    // Brings the network back, so that being offline cannot be the reason why nothing is loaded.
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    // Past the retry's delay: a retry still running would have started the record's load.
    GameSeconds(40);
    EXPECT_FALSE(AddressableLoadManager::Instance().IsBusy()) << "no load started for a gone manager";
    EXPECT_EQ(engine::Assets::referenceCount("Comet_Setting"), 0);
    EXPECT_EQ(served("Comet.json"), 0u);
}

TEST_F(RemoteSkinRetry, TheRetryOfALiveManagerFetchesOnceTheNetworkIsBack) {
    ASSERT_TRUE(Downloader().IsRetryPending());
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    // The same wait as in the test above, but with the manager alive: the fetch shows that 40 s is
    // enough for the retry to fire, and so that the silence there comes from the manager's end.
    GameSeconds(40);
    EXPECT_TRUE(Until([&] { return served("Comet.json") == 1u && Idle(); }));
}

}  // namespace
