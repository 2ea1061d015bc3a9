/*
 * Plays a whole won level against a local leaderboard server and follows the score from the saved
 * game to the server's boards and back into the popup. The fixture points the endpoints at its own
 * server before the global context is created; a test then writes the save, starts the game and,
 * where worker threads take part, waits for a condition to come true. The first test checks what a
 * win uploads and how the popup ranks it, the second how negative saved scores are mended when the
 * game starts.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "game/screens/UIController.h"
#include "framework/core/GlobalContext.h"
#include "online/leaderboard/LeaderboardHelper.h"
#include "online/leaderboard/LeaderboardManager.h"
#include "online/leaderboard/LeaderboardPopup.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/online/support/StepUntil.h"
#include "tests/support/LeaderboardServer.h"

#include <algorithm>
#include <any>
#include <limits>
#include <string>

using namespace tower_testing;
using test_support::LeaderboardServer;

namespace {

// A won level against the maker's leaderboard service on this machine.
struct LeaderboardEndToEndTest : TowerFixture {
    LeaderboardServer server{"k1k2k3"};

    // The order matters: endpoints and profile name are in place before CreateGlobalContext, so
    // whatever it sets up can already find the local server and the name Ann, which the upload is
    // later checked for.
    LeaderboardEndToEndTest() {
        Larkspan::testing::useTestEnvironment();
        server.pointEndpointsHere();
        engine::Settings::setString("ProfileName", "Ann");
        Larkspan::GlobalContext::CreateGlobalContext();
    }
    bool Until(const std::function<bool()>& condition) { return Larkspan::testing::stepUntil(App(), condition); }
    // Holds the finger down until the win screen is up.
    void WinALevel() {
        WaitForZone();
        Press();
        // The ball being disabled ends the wait. A failed ASSERT returns from this method only,
        // not from the test that called it.
        ASSERT_TRUE(RunUntil([&] { return !Ball().isEnabled; }, 900));
        Release();
        App().step();
    }
};

TEST_F(LeaderboardEndToEndTest, AWonLevelsNewBestGoesUpOnceAndTheLeaderboardRanksThePlayerToday) {
    const int stage = Larkspan::LeaderboardManager::StageNumber();
    // Scores 100 and 3 lie on either side of the 36 the player will reach, so the player's row can
    // only come out second of three.
    server.seed(LeaderboardServer::Board::Daily, stage, "Zed", 100, R"({"udid":"someone","picid":"2"})");
    server.seed(LeaderboardServer::Board::Daily, stage, "Amy", 3, R"({"udid":"another","picid":"1"})");
    database->levels.push_back(MakeLevel(Repeat(6)));
    // The running score starts at 30 and the six-ring level brings it to 36. That beats the saved
    // best of 32, so the win has a new best to upload.
    Save().SetInt("playerScore", 30);
    Save().SetInt("playerBestScore", 32);
    Boot();

    WinALevel();
    ASSERT_TRUE(Until([&] { return !server.uploads().empty(); }));
    // The rest of the win: the end of the game keeps the best, the win screen's frames run.
    ASSERT_TRUE(RunUntil([&] { return Save().GetInt("playerBestScore", 0) == 36; }, 900));
    // The win screen sends the level's time to the level's own board; the main board gets one.
    // Both uploads run on worker threads: wait for the second and for nothing left on its way.
    ASSERT_TRUE(Until([&] { return server.uploads().size() >= 2 && Larkspan::testing::transfersSettled(); }));
    std::vector<LeaderboardServer::Row> uploads, levelTimes;
    // Both branches of the conditional are vectors, so the row is pushed straight into the chosen
    // one: the main board's stage into uploads, any other stage into levelTimes.
    for (const auto& row : server.uploads()) (row.stage == stage ? uploads : levelTimes).push_back(row);
    ASSERT_EQ(uploads.size(), 1u) << "one upload for one win";
    ASSERT_EQ(levelTimes.size(), 1u);
    EXPECT_EQ(levelTimes[0].stage, Larkspan::LeaderboardManager::GetLevelStageNumber(1));
    // Times rank ascending, as the shortest is best; scores rank descending.
    EXPECT_EQ(levelTimes[0].order, "asc");
    EXPECT_EQ(uploads[0].score, 36) << "this game's score is the new best";
    EXPECT_EQ(uploads[0].name, "Ann");
    EXPECT_EQ(uploads[0].stage, stage);
    EXPECT_EQ(uploads[0].order, "desc");
    EXPECT_EQ(Save().GetInt("playerBestScore", 0), 36);
    EXPECT_EQ(server.badSignatures(), 0);

    // The menu's leaderboard: today's board comes from the server with the player's row ranked.
    UIController& hub = *UIController::instance();
    ASSERT_TRUE(hub.ledearBoardPanel);
    hub.ledearBoardPanel->setActive(true);
    auto* popup = hub.ledearBoardPanel->getComponent<Larkspan::LeaderboardPopup>();
    ASSERT_NE(popup, nullptr);
    // Two seeded rows and the player's uploaded one make three.
    ASSERT_TRUE(Until([&] { return popup->todayScrollView->itemCount() == 3; }));
    EXPECT_EQ(server.downloads(LeaderboardServer::Board::Daily), 1u);
    // Opening the popup loads today's board but not the weekly one, which is why the weekly rank
    // below is still a dash.
    EXPECT_EQ(server.downloads(LeaderboardServer::Board::Weekly), 0u);
    // Index 1 is rank 2. any_cast throws if the item holds another type, so the item's type is
    // checked along the way.
    const auto& own = std::any_cast<const Larkspan::LeaderboardData&>(popup->todayScrollView->item(1));
    EXPECT_EQ(own.playerName, "Ann");
    EXPECT_EQ(own.score, 36);
    EXPECT_EQ(own.udid, Larkspan::LeaderboardHelper::OwnPublicPlayerId());
    Larkspan::LeaderboardCell& pinned = *popup->todayMyCell;
    EXPECT_EQ(pinned.playerRank->text(), "2") << "between 100 and 3";
    EXPECT_EQ(pinned.playerName->text(), "Ann");
    EXPECT_EQ(pinned.playerScore->text(), "36");
    EXPECT_EQ(popup->weekMyCell->playerRank->text(), "-");
    EXPECT_EQ(engine::SceneObject::findObjectsOfType<Larkspan::ForceChangeNamePopup>().size(), 1u)
        << "no name chosen yet: the forced name popup comes on top";
}

TEST_F(LeaderboardEndToEndTest, ADamagedSavedBestScoreShowsAsNoScoreAndIsMendedWithALogLine) {
    struct Case {
        int best;
        int running;
    };
    database->levels.push_back(MakeLevel(Repeat(6)));
    // The cases are the lowest int, the first value below zero, and a negative best beside a valid
    // running score of 7, which has to survive.
    for (const Case& c : {Case{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()}, Case{-1, 0}, Case{-95, 7}}) {
        Save().SetInt("playerBestScore", c.best);
        Save().SetInt("playerScore", c.running);
        // Created before Start, so it hears what is logged while the game comes up, and anew for
        // each case, so an earlier case's line cannot pass for this one.
        engine::LogCapture log;
        Start();
        EXPECT_TRUE(log.contains("saved playerBestScore " + std::to_string(c.best) + " is negative: 0 is used")) << c.best;
        EXPECT_EQ(Save().GetInt("playerBestScore", -1), 0) << c.best;
        // The running score is mended on its own: the lowest int becomes 0, while 0 and 7 stay.
        // The default of -1 would show up if the key were missing.
        EXPECT_EQ(Save().GetInt("playerScore", -1), std::max(c.running, 0)) << c.best;
        UIController& hub = *UIController::instance();
        hub.ledearBoardPanel->setActive(true);
        App().step();
        auto* popup = hub.ledearBoardPanel->getComponent<Larkspan::LeaderboardPopup>();
        ASSERT_NE(popup, nullptr);
        for (Larkspan::LeaderboardCell* pinned : {popup->todayMyCell.get(), popup->weekMyCell.get(), popup->allTimeMyCell.get()})
            EXPECT_EQ(pinned->playerScore->text(), "0") << c.best;
    }
}

}  // namespace
