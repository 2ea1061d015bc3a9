/*
 * Checks the level selection screen: paging, locked buttons, the information card of a chosen
 * level and its leaderboard of best times. Instead of booting the game scene, a test builds a
 * small app with a hand-made controller and level database, saves the player's progress and then
 * opens the panel, which takes its page and locks from those saved values. A button's index plus
 * the start of its page gives the level, which must be within the highest level reached and have
 * data before its card opens. Board results arrive by a direct call, from a loopback server or as
 * a late reply.
 */
#include "game/screens/LevelSelectPanel.h"

#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/scenes/PeripheralScreens.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelDatabase.h"
#include "online/leaderboard/LeaderboardHelper.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/game/screens/support/ScreensTestApp.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using game_testing::PostCounter;

// A level of `rings` plain rings.
std::shared_ptr<Level> LevelOf(int rings) {
    auto level = std::make_shared<Level>();
    for (int i = 0; i < rings; ++i) level->levelPlatformsData.emplace_back(std::vector<std::uint8_t>(12, 0));
    return level;
}

struct LevelSelectApp : game_testing::ScreensTestApp {
    // The game controller the panel asks for level data, with `levels` levels of 10 + i rings.
    explicit LevelSelectApp(int levels = 60) {
        engine::SceneObject* game = engine::SceneObject::create("GameController");
        // The game object stays inactive, so the controller serves as a source of level data
        // without running a game. InitializeInstance is called by hand to make it the one the
        // panel finds.
        game->setActive(false);
        controller = game->addComponent<GameController>();
        controller->InitializeInstance();
        controller->levelDatabase = std::make_shared<LevelDatabase>();
        for (int i = 0; i < levels; ++i) controller->levelDatabase->levels.push_back(LevelOf(10 + i));
        Translate({"Level", "LEVEL_NO_RECORD"});
    }
    // The instance pointer is static and outlives this app. Left set, it would hand a destroyed
    // controller to the next test.
    ~LevelSelectApp() { GameController::instance = nullptr; }

    // The progress is saved before the panel is built, because the panel picks its page from it on
    // opening. A second call replaces `panel`, so Numbers() then reads the newer one.
    LevelSelectPanel* Open(int current, int highest) {
        PlayerPrefsProperties::SetUserCurrLevel(current);
        Store().SetInt("userHighestLevel", highest);
        panel = PeripheralScreens::BuildLevelSelectPanel(canvasObject);
        panel->sceneObject().setActive(true);
        return panel;
    }
    std::vector<std::string> Numbers() const {
        std::vector<std::string> numbers;
        // Inactive buttons are read as well, so the result has one entry per button even on a page
        // that is only partly filled.
        for (const auto& button : panel->levelBtns) numbers.push_back(button->numText->text());
        return numbers;
    }
    bool Shown(const engine::Handle<engine::SceneObject>& object) const { return object->activeSelf(); }

    GameController* controller = nullptr;
    LevelSelectPanel* panel = nullptr;
};

TEST(LevelSelectPanelTest, OpensOnThePageOfTheCurrentLevelWithPageButtonsByTheHighestLevel) {
    struct Case {
        int current;
        int highest;
        int page;
        bool previous;
        bool next;
        const char* first;
    };
    // The page is (current - 1) / 18, so level 18 is still on page 0, 19 begins page 1 and 40 lies
    // on page 2, which starts at 37. The next button depends on the highest level passing the end
    // of the page: page 1 ends at 36, so a highest level of 36 hides it and 37 shows it.
    const Case cases[] = {
        {1, 1, 0, false, false, "1"},  {18, 18, 0, false, false, "1"}, {19, 36, 1, true, false, "19"},
        {19, 37, 1, true, true, "19"}, {40, 60, 2, true, true, "37"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current * 100 + c.highest);
        LevelSelectApp t;
        LevelSelectPanel* panel = t.Open(c.current, c.highest);
        EXPECT_EQ(panel->currPage, c.page);
        EXPECT_EQ(t.Shown(panel->previousPageBtn), c.previous);
        EXPECT_EQ(t.Shown(panel->nextPageBtn), c.next);
        ASSERT_EQ(panel->levelBtns.size(), 18u);
        EXPECT_EQ(t.Numbers().front(), c.first);
        EXPECT_EQ(t.Numbers().back(), std::to_string(std::stoi(c.first) + 17));
        EXPECT_FALSE(t.Shown(panel->levelInfoPanel));
    }
}

TEST(LevelSelectPanelTest, AHugeSavedLevelShowsNoButtonPastTheLastLevel) {
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int current;
        int highest;
    };
    // The largest int is the first level of its page, so numbering the other 17 buttons would
    // overflow. Five levels lower lies on the page before, from which paging has to reach that
    // last page. The smallest int checks that a negative level does not produce a negative page.
    for (Case c : {Case{kMax, kMax}, Case{kMax - 5, kMax}, Case{std::numeric_limits<int>::min(), kMax}}) {
        SCOPED_TRACE(c.current);
        LevelSelectApp t;
        LevelSelectPanel* panel = t.Open(c.current, c.highest);
        ASSERT_EQ(panel->levelBtns.size(), 18u);
        // Paging to the end: the last page stops at the last level.
        for (int page = 0; page < 3; ++page) panel->OnNextPageClick();
        if (c.current < 0) {
            // Three pages on from the first, the numbering starts at 3 * 18 + 1 = 55.
            EXPECT_EQ(t.Numbers().front(), "55") << "a level below 1 opens on the first page";
            continue;
        }
        int shown = 0;
        for (const auto& button : panel->levelBtns) {
            if (!button->sceneObject().activeSelf()) continue;
            ++shown;
            const std::string number = button->numText->text();
            ASSERT_FALSE(number.empty());
            EXPECT_NE(number[0], '-') << number;
            // Parsed as a 64-bit number, so a value beyond the int range fails the comparison and
            // does not throw.
            EXPECT_LE(std::stoll(number), kMax);
        }
        EXPECT_GE(shown, 1);
        EXPECT_FALSE(t.Shown(panel->nextPageBtn));
        // The last button lies past the end of this page. Adding its index to the page's start
        // must not wrap the selected level to a negative number.
        panel->OnLevelBtnClick(17);
        EXPECT_GT(panel->selectedLevel, 0);
    }
}

TEST(LevelSelectPanelTest, AnOlderSaveWithHighestLevelOneTakesTheCurrentLevel) {
    LevelSelectApp t;
    // Opening the panel is enough to correct the save: a highest level below the current one is
    // raised to it and stored.
    t.Open(5, 1);
    EXPECT_EQ(PlayerPrefsProperties::UserHighestLevel(), 5);
}

TEST(LevelSelectPanelTest, PagingMovesByEighteenLevels) {
    LevelSelectApp t;
    // A highest level of 40 lies on the third page, 37 to 54, so exactly two steps forward are
    // possible before the next button goes.
    LevelSelectPanel* panel = t.Open(1, 40);
    panel->OnNextPageClick();
    EXPECT_EQ(t.Numbers().front(), "19");
    EXPECT_TRUE(t.Shown(panel->previousPageBtn));
    EXPECT_TRUE(t.Shown(panel->nextPageBtn));
    panel->OnNextPageClick();
    EXPECT_EQ(t.Numbers().front(), "37");
    EXPECT_FALSE(t.Shown(panel->nextPageBtn));
    panel->OnPreViousPageClick();
    panel->OnPreViousPageClick();
    EXPECT_EQ(t.Numbers().front(), "1");
    EXPECT_FALSE(t.Shown(panel->previousPageBtn));
}

TEST(LevelSelectPanelTest, ButtonsPastTheHighestLevelAreLockedAndTheCurrentOneIsMarked) {
    LevelSelectApp t;
    LevelSelectPanel* panel = t.Open(3, 5);
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i + 1);
        LevelSelectButton* button = panel->levelBtns[static_cast<std::size_t>(i)].get();
        const bool open = i + 1 <= 5;
        EXPECT_EQ(button->button->interactable(), open);
        EXPECT_EQ(button->LockIcon->activeSelf(), !open);
        // Being locked takes precedence, then being the current level. With current 3 and highest
        // 5, button 3 gets the ongoing colour, 1, 2, 4 and 5 the normal one, and 6 to 18 the
        // locked one.
        const engine::Color expected = !open ? button->lockedColor : i + 1 == 3 ? button->onGoingColor : button->normalColor;
        EXPECT_EQ(button->bgImg->color(), expected);
    }
}

TEST(LevelSelectPanelTest, TimesShowWholeSecondsAQuoteAndTwoDigitsOfHundredths) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Hundredths are cut, not rounded: 12.345 gives 34, and 59.999 stays at 59"99 and does not
    // become 60"00. The float nearest to 7.1 is slightly below it and must still show 10. NaN,
    // infinity and a number of seconds too large for an int fall back to zero, since converting
    // them to an int is undefined.
    const Case cases[] = {
        {12.345f, "12\"34"}, {100 * LevelSelectPanel::SECONDS_PER_RING, "13\"00"}, {0.0f, "0\"00"},
        {0.05f, "0\"05"},    {59.999f, "59\"99"},                                 {7.1f, "7\"10"},
        {std::numeric_limits<float>::quiet_NaN(), "0\"00"}, {std::numeric_limits<float>::infinity(), "0\"00"},
        {3.0e9f, "0\"00"},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelSelectPanel::ConvertTimeString(c.seconds), c.text) << c.seconds;
}

TEST(LevelSelectPanelTest, AChosenLevelShowsItsRingsEstimateAndBestTime) {
    struct Case {
        float best;
        const char* bestText;
    };
    // A stored best time of 0 means that the level has no record, so the card shows the translated
    // note for it and not 0"00.
    for (const Case& c : {Case{0.0f, "<LEVEL_NO_RECORD>"}, Case{21.5f, "21\"50"}}) {
        SCOPED_TRACE(c.bestText);
        LevelSelectApp t(100);
        // Level 90 sits at index 89 and would otherwise have 99 rings. With 100, the estimate
        // comes to a round 13 seconds, or about 0.13 per ring.
        t.controller->levelDatabase->levels[89] = LevelOf(100);
        PlayerPrefsProperties::SetLevelBestTime(90, c.best);
        LevelSelectPanel* panel = t.Open(90, 95);
        // Turns the index in the database into one on the page. Level 90 is on page 4, which
        // starts at level 73, so this is 89 - 72 = 17, the last button.
        panel->OnLevelBtnClick(89 - 18 * panel->currPage);
        EXPECT_EQ(panel->selectedLevel, 90);
        EXPECT_TRUE(t.Shown(panel->levelInfoPanel));
        EXPECT_EQ(panel->levelText->text(), "<Level> 90");
        EXPECT_EQ(panel->stackNum->text(), "100");
        EXPECT_EQ(panel->averageTime->text(), "13\"00");
        EXPECT_EQ(panel->bestTime->text(), c.bestText);
    }
}

TEST(LevelSelectPanelTest, LevelsPastTheHighestOrWithoutDataDoNotOpen) {
    // Six levels of data against a highest level of 8 separate the two refusals: button 9 is level
    // 10, beyond the highest, while button 7 is level 8, which is unlocked but has no data.
    LevelSelectApp t(6);
    engine::LogCapture log;
    LevelSelectPanel* panel = t.Open(1, 8);
    panel->OnLevelBtnClick(9);
    EXPECT_TRUE(log.contains("selected level > user highest level!"));
    EXPECT_FALSE(t.Shown(panel->levelInfoPanel));
    panel->OnLevelBtnClick(7);
    EXPECT_TRUE(log.contains("null level data! Selected level: 8"));
    EXPECT_FALSE(t.Shown(panel->levelInfoPanel));
}

TEST(LevelSelectPanelTest, OfflineTheBoardIsNeverAskedForAndTheNoteShows) {
    LevelSelectApp t;
    // Set before the level is chosen, because choosing it is what decides between asking for the
    // board and showing the offline note.
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    LevelSelectPanel* panel = t.Open(2, 4);
    panel->OnLevelBtnClick(1);
    EXPECT_TRUE(t.Shown(panel->noInternatHint));
    EXPECT_TRUE(t.Shown(panel->loadingObj));
    EXPECT_FALSE(t.Shown(panel->leaderboardCanvas));
}

TEST(LevelSelectPanelTest, TheBoardShowsTheThreeFastestTimesOrNoRecord) {
    struct Case {
        std::vector<std::int64_t> scores;
        std::vector<std::string> texts;
    };
    // Scores are in hundredths of a second, and lower is better. From the four unsorted ones the
    // panel takes 1234, 1500 and 3050 in that order and drops 9999; places without a score say so.
    const Case cases[] = {
        {{3050, 1234, 9999, 1500}, {"12\"34", "15\"00", "30\"50"}},
        {{2000}, {"20\"00", "No record", "No record"}},
        {{}, {"No record", "No record", "No record"}},
    };
    for (const Case& c : cases) {
        LevelSelectApp t;
        LevelSelectPanel* panel = t.Open(2, 4);
        Larkspan::LeaderboardDataList list;
        for (std::int64_t score : c.scores) {
            Larkspan::LeaderboardDataEntry entry;
            entry.score = score;
            list.dataList.push_back(entry);
        }
        // Handing the list straight to the callback tests sorting and display without a network.
        panel->OnDownloadFinished(list);
        std::vector<std::string> shown;
        for (const auto& text : panel->timeDisplayText) shown.push_back(text->text());
        EXPECT_EQ(shown, c.texts);
        EXPECT_TRUE(t.Shown(panel->leaderboardCanvas));
        EXPECT_FALSE(t.Shown(panel->loadingObj));
    }
}

TEST(LevelSelectPanelTest, OnlineTheLevelsBoardIsDownloadedFromItsStage) {
    LevelSelectApp t;
    // The keys the loopback server checks the signature with.
    Larkspan::PlatformData android = Larkspan::GlobalContext::Environment().Android();
    android.publicKey = "PUB";
    android.privateKey1 = "k1";
    android.privateKey2 = "k2";
    android.privateKey3 = "k3";
    Larkspan::GlobalContext::Environment().SetAndroid(android);
    Larkspan::testing::SigningServer server("k1k2k3");
    // The endpoints must point at the loopback server before the global context is created and the
    // request goes out.
    Larkspan::testing::pointEndpointsAt(server);
    // The slower score comes first in the reply, so the order checked below has to come from the
    // panel: 3900, then 4100, then an empty place.
    server.reply("/API_GET_ALL_TIME_SCORES_BY_STAGE_NUM",
                 Larkspan::testing::replyOf(200, "status=ok\nstageNum=20003;;;score=4100\nstageNum=20003;;;score=3900"));
    Larkspan::GlobalContext::CreateGlobalContext();
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    LevelSelectPanel* panel = t.Open(3, 4);
    panel->OnLevelBtnClick(2);
    EXPECT_FALSE(t.Shown(panel->noInternatHint));
    // The reply arrives over a real local connection, so frames are pumped until the board
    // appears. Checking straight after the click would be too early.
    ASSERT_TRUE(Larkspan::testing::pumpUntil(t.app, [&] { return t.Shown(panel->leaderboardCanvas); }));
    EXPECT_EQ(panel->timeDisplayText[0]->text(), "39\"00");
    EXPECT_EQ(panel->timeDisplayText[1]->text(), "41\"00");
    EXPECT_EQ(panel->timeDisplayText[2]->text(), "No record");
    auto sent = server.requests("/API_GET_ALL_TIME_SCORES_BY_STAGE_NUM");
    ASSERT_EQ(sent.size(), 1u);
    // Button 2 on the first page is level 3, and its board is requested as stage 20003.
    EXPECT_EQ(sent[0].field("stageNum"), "20003");
}

TEST(LevelSelectPanelTest, AReplyAfterThePanelIsGoneIsIgnored) {
    LevelSelectApp t;
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    LevelSelectPanel* panel = t.Open(3, 4);
    panel->OnLevelBtnClick(2);
    // The request is still open when its panel is destroyed, so the reply meant for it must not
    // reach the dead object.
    engine::Object::destroyImmediate(&panel->sceneObject());
    // A panel opened since, which asked for nothing: the old reply is no answer for it.
    LevelSelectPanel* next = t.Open(3, 4);
    ASSERT_NE(next, panel);
    // The fresh panel's own state is taken as the reference, so the test does not depend on what
    // an unused board shows.
    const std::string before = next->timeDisplayText[0]->text();
    const bool boardBefore = t.Shown(next->leaderboardCanvas);
    Larkspan::LeaderboardHelper::Instance().OnAllTimeScoreDownloaded(true, "score=100", "");
    // Gives a delivery that waits for a later frame the chance to happen before the panel is
    // compared.
    t.app.runFrames(2);
    EXPECT_EQ(t.Shown(next->leaderboardCanvas), boardBefore);
    EXPECT_EQ(next->timeDisplayText[0]->text(), before);
}

TEST(LevelSelectPanelTest, EnteringALevelMakesItTheCurrentLevelAndEndsTheGame) {
    LevelSelectApp t;
    LevelSelectPanel* panel = t.Open(2, 9);
    panel->OnLevelBtnClick(6);
    // Created after the level is chosen, so the count covers just the act of entering it.
    PostCounter<OnGameEndEvent> ended;
    panel->OnEnterLevelClick();
    EXPECT_EQ(ended.count, 1);
    // Button 6 on the first page stands for level 7, which is saved as the current level so that
    // the next game starts there.
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), 7);
    EXPECT_FALSE(panel->sceneObject().activeSelf());
}

TEST(LevelSelectPanelTest, CloseReturnsFromTheInformationFirstThenClosesTheScreen) {
    LevelSelectApp t;
    LevelSelectPanel* panel = t.Open(2, 9);
    panel->OnLevelBtnClick(1);
    PostCounter<OnPopupCloseEvent> closed;
    // The same button closes one layer at a time. With the information card open it returns to the
    // list and posts no close event; the second click closes the screen and posts one.
    panel->OnClickCloseBtn();
    EXPECT_FALSE(t.Shown(panel->levelInfoPanel));
    EXPECT_TRUE(panel->sceneObject().activeSelf());
    EXPECT_EQ(closed.count, 0);
    panel->OnClickCloseBtn();
    EXPECT_FALSE(panel->sceneObject().activeSelf());
    EXPECT_EQ(closed.count, 1);
}

TEST(LevelSelectPanelTest, ALevelButtonTapOpensItsLevel) {
    LevelSelectApp t;
    LevelSelectPanel* panel = t.Open(2, 9);
    // The other tests call OnLevelBtnClick directly. Clicking the real button shows that it is
    // connected and passes its own index, so index 4 opens level 5.
    panel->levelBtns[4]->button->click();
    EXPECT_EQ(panel->selectedLevel, 5);
    EXPECT_TRUE(t.Shown(panel->levelInfoPanel));
}

}  // namespace
