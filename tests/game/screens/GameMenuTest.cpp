/*
 * Boots the game scene through the shared fixture and checks what the main menu and the in-game
 * HUD show as saved progress, touches and direct calls change them. Saved values such as the
 * current level are written before the boot or reload that has to pick them up; frames or seconds
 * are then run so that texts, timers and slides can move on. Most checks read text, fill and
 * visibility from Menu(), while panels opened from the menu are followed through Hub(). The first
 * touch, made by StartGame, is the dividing line: before it the menu is up, after it the HUD.
 */
#include "game/core/GameEvents.h"
#include "game/screens/HintPanel.h"
#include "game/screens/WarningPanel.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "plugins/backkey/AndroidBackButton.h"
#include "tests/game/screens/support/ScreensFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using screens_testing::ScreensFixture;

namespace {

struct GameMenuTest : ScreensFixture {};

TEST_F(GameMenuTest, TheMenuShowsTheLevelAndHidesTheHudUntilTheFirstTouch) {
    Translate();
    PlayerPrefsProperties::SetUserCurrLevel(4);
    BootPlain();
    Frames(1);
    EXPECT_EQ(Menu().currLevelText->text(), "LEVEL 4");
    EXPECT_EQ(Menu().levelTextShadow->text(), "LEVEL 4");
    EXPECT_EQ(Menu().currentLevelText->text(), "4");
    EXPECT_EQ(Menu().nextLevelText->text(), "5");
    EXPECT_EQ(Menu().levelProgressImage->fillAmount(), 0);
    EXPECT_TRUE(Shown(Menu().menuObject));
    EXPECT_TRUE(Shown(Menu().tapToPlayObject));
    EXPECT_FALSE(Shown(Menu().levelProgress));
    EXPECT_FALSE(Shown(Menu().scoreObject));
    EXPECT_FALSE(Shown(Menu().TimerCanvas));
}

// The next level is normally the current one plus one, which would overflow an int here. Both
// labels must therefore show 2147483647, not a negative number.
TEST_F(GameMenuTest, ASavedLevelAtTheIntMaximumShowsNoWrappedNextLevel) {
    PlayerPrefsProperties::SetUserCurrLevel(std::numeric_limits<int>::max());
    BootPlain();
    Frames(1);
    EXPECT_EQ(Menu().currentLevelText->text(), "2147483647");
    EXPECT_EQ(Menu().nextLevelText->text(), "2147483647");
}

TEST_F(GameMenuTest, TheFirstTouchTurnsTheMenuIntoTheHudAndStartsTheTimer) {
    BootPlain();
    StartGame();
    ASSERT_TRUE(Game().IsGameStarted());
    EXPECT_FALSE(Shown(Menu().menuObject));
    EXPECT_FALSE(Shown(Menu().gameTitleObject));
    EXPECT_FALSE(Shown(Menu().tapToPlayObject));
    EXPECT_TRUE(Shown(Menu().levelProgress));
    EXPECT_TRUE(Shown(Menu().scoreObject));
    EXPECT_TRUE(Shown(Menu().diamond));
    EXPECT_TRUE(Shown(Menu().TimerCanvas));
    // Half a second of running time is enough to move the text off its starting "00.00"; the exact
    // value is left open.
    Seconds(0.5);
    EXPECT_NE(Menu().timer->text(), "00.00") << "the level timer runs";
}

TEST_F(GameMenuTest, ACurrencyLevelShowsPercentagesAndTheGemHintAndNoTimer) {
    for (int i = 0; i < 8; ++i) AddLevels(1, tower_testing::Repeat(4));
    database->currencyLevels.push_back(tower_testing::MakeLevel(tower_testing::Repeat(4, "222222000000")));
    PlayerPrefsProperties::SetUserCurrLevel(6);
    Boot();
    // The remaining checks mean something only on a currency level, so the test stops here if the
    // saved level 6 does not lead to one.
    ASSERT_TRUE(GameController::IsCurrencyLevel());
    EXPECT_EQ(Menu().currentLevelText->text(), "0%");
    EXPECT_EQ(Menu().nextLevelText->text(), "100%");
    EXPECT_TRUE(Shown(Menu().levelProgress));
    StartGame();
    ASSERT_TRUE(Hub().hintPanel);
    EXPECT_TRUE(Shown(Hub().hintPanel));
    EXPECT_FALSE(Shown(Menu().TimerCanvas));
}

// The box of a disc's line, centred in the disc, inside the circle the disc is drawn as.
TEST_F(GameMenuTest, ACurrencyLevelsPercentagesStayInsideTheirDiscs) {
    for (int i = 0; i < 8; ++i) AddLevels(1, tower_testing::Repeat(4));
    database->currencyLevels.push_back(tower_testing::MakeLevel(tower_testing::Repeat(4, "222222000000")));
    PlayerPrefsProperties::SetUserCurrLevel(6);
    Boot();
    ASSERT_TRUE(GameController::IsCurrencyLevel());
    for (engine::Text* text : {Menu().currentLevelText.get(), Menu().nextLevelText.get()}) {
        ASSERT_NE(text, nullptr);
        const auto* disc = text->sceneObject().parent()->getComponent<engine::RectTransform>();
        ASSERT_NE(disc, nullptr);
        const engine::Rect box = engine::rectGeometry(*disc).local;
        ASSERT_FLOAT_EQ(box.width, 120);
        const float w = text->preferredWidth(), h = text->preferredHeight();
        // A text box fits in a circle when half its diagonal is no longer than the radius, here
        // 60. A box of 96 x 40 has a half diagonal of 52 and fits, although checking width and
        // height alone would not prove that for larger boxes.
        EXPECT_LE(std::hypot(w * 0.5f, h * 0.5f), box.width * 0.5f) << text->text() << ": " << w << " x " << h;
        EXPECT_EQ(text->lines().size(), 1u) << text->text() << " on one line";
        // Without a lower limit on the font size, the circle check above could be met by shrinking
        // the text until nobody can read it.
        EXPECT_GE(text->fontSize(), 24) << text->text() << " still readable";
    }
    EXPECT_EQ(Menu().nextLevelText->text(), "100%");
}

TEST_F(GameMenuTest, ProgressFillsAsRingsBreakAndTheTimerShowsTwoDigitsEachSide) {
    struct Progress {
        int index;
        float fill;
    };
    BootPlain(8);
    // The argument counts the rings still standing out of 8, so the fill is one minus their share:
    // 8 left gives 0, 2 left gives 0.75 and 0 left gives 1. The case with 6 left comes last
    // because the check below expects its 0.25 to remain.
    for (const Progress& p : {Progress{8, 0}, Progress{0, 1}, Progress{2, 0.75f}, Progress{6, 0.25f}}) {
        Menu().UpdateProgress(p.index);
        EXPECT_FLOAT_EQ(Menu().levelProgressImage->fillAmount(), p.fill) << p.index;
    }
    // A level without rings has nothing to divide by: the fill stays.
    Menu().totalPlatformsCount = 0;
    Menu().UpdateProgress(3);
    EXPECT_FLOAT_EQ(Menu().levelProgressImage->fillAmount(), 0.25f);

    struct Time {
        float seconds;
        const char* shown;
    };
    // Two digits before the point is a minimum, so 5.5 is padded to "05.50" while 123.4 keeps its
    // three digits. Hundredths are rounded here: 12.345 shows as "12.35".
    for (const Time& t : {Time{5.5f, "05.50"}, Time{0, "00.00"}, Time{12.345f, "12.35"}, Time{123.4f, "123.40"}}) {
        Menu().UpdateTimer(t.seconds);
        EXPECT_EQ(Menu().timer->text(), t.shown) << t.seconds;
    }
}

TEST_F(GameMenuTest, TheHudHidesAndComesBackWithTheHubsScreens) {
    BootPlain();
    StartGame();
    Menu().ShowHUD(false);
    EXPECT_FALSE(Shown(Menu().levelProgress));
    EXPECT_FALSE(Shown(Menu().scoreObject));
    EXPECT_FALSE(Shown(Menu().diamond));
    Menu().ShowHUD(true);
    EXPECT_TRUE(Shown(Menu().levelProgress));
    EXPECT_TRUE(Shown(Menu().scoreObject));
    // The score is visible at this moment, so the next ShowHUD(true) has to hide it actively;
    // leaving it untouched would fail the check.
    Game().IsDailyChallenge = true;
    Menu().ShowHUD(true);
    EXPECT_FALSE(Shown(Menu().scoreObject)) << "a challenge keeps its score hidden";
}

TEST_F(GameMenuTest, AFreshPlayerSeesNeitherFirstLaunchList) {
    BootPlain();
    Frames(1);
    // The loops below would pass without checking anything on an empty list, so an empty one stops
    // the test.
    ASSERT_FALSE(Menu().firstLaunchHideMenuUIs.empty());
    for (const auto& object : Menu().firstLaunchHideMenuUIs) EXPECT_FALSE(Shown(object));
    Reload();
    // The level is saved before the last reload, since the list's visibility is checked on the
    // freshly loaded menu. With level 2 saved, the objects hidden from a new player are shown.
    PlayerPrefsProperties::SetUserCurrLevel(2);
    Reload();
    Frames(1);
    for (const auto& object : Menu().firstLaunchHideMenuUIs) EXPECT_TRUE(Shown(object));
}

TEST_F(GameMenuTest, TheListSlidesAndASecondTapStartsFromWhereItIs) {
    BootPlain();
    engine::Transform& list = Menu().upperBtnSet->transform();
    engine::Transform& button = Menu().mainBtnTrans->transform();
    const float width = Menu().upperBtnSet->rect().width;
    const float open = list.localPosition().x;
    // The click flips isMenuOpen at once, while the list takes several frames to slide from 0 to
    // minus its own width and the button turns along with it.
    Menu().OnMenuListClick();
    EXPECT_FALSE(Menu().isMenuOpen);
    Seconds(0.25);
    const float midway = list.localPosition().x;
    // A quarter of a second in, the list must lie strictly between its two ends, which shows that
    // it neither jumped nor finished. The reversal below needs such a halfway position.
    EXPECT_LT(midway, open);
    EXPECT_GT(midway, -width);
    EXPECT_GT(button.localEulerAngles().z, 1.0f);
    // Open again at once: from the list's and the button's current place back to 0.
    Menu().OnMenuListClick();
    EXPECT_TRUE(Menu().isMenuOpen);
    Frames(1);
    // One frame may already have moved the list a little, so the tolerance is a tenth of the
    // distance plus 5. With midway at -200 that allows 25 units; a slide restarted from the far
    // end would normally land well outside it.
    EXPECT_NEAR(list.localPosition().x, midway, std::abs(midway) * 0.1f + 5);
    Seconds(0.6);
    // Exact equality is intended: once its time is up, the slide must rest on the target itself
    // and leave no remainder.
    EXPECT_FLOAT_EQ(list.localPosition().x, 0);
    EXPECT_FLOAT_EQ(button.localEulerAngles().z, 0);
    Menu().OnMenuListClick();
    Seconds(0.6);
    EXPECT_FLOAT_EQ(list.localPosition().x, -width);
}

TEST_F(GameMenuTest, MenuButtonsDoNothingOnceTheGameRuns) {
    BootPlain();
    engine::SceneObject* settings = engine::SceneObject::create("Settings", &Hub().sceneObject());
    settings->setActive(false);
    Hub().settingPanel = settings;
    StartGame();
    // The counter is created after StartGame, so popup events posted while the game starts do not
    // count against the button.
    game_testing::PostCounter<OnPopupShowEvent> shows;
    Menu().OnSettingButtonClick();
    EXPECT_EQ(shows.count, 0);
    EXPECT_FALSE(settings->activeSelf());
}

TEST_F(GameMenuTest, APanelFromTheMenuLocksItsButtonsUntilItCloses) {
    BootPlain();
    engine::SceneObject* settings = engine::SceneObject::create("Settings", &Hub().sceneObject());
    settings->setActive(false);
    Hub().settingPanel = settings;
    Frames(1);
    // The menu's click opens a panel that belongs to the hub, and closing goes through the hub
    // too. The hub's close must therefore undo what the click did to the menu: make the canvas
    // group interactable again and bring back the tap-to-play object.
    Menu().OnSettingButtonClick();
    EXPECT_TRUE(settings->activeSelf());
    EXPECT_FALSE(Menu().menuCanvasGroup->interactable());
    EXPECT_FALSE(Shown(Menu().tapToPlayObject));
    Hub().OnCloseSettingMenu();
    EXPECT_FALSE(settings->activeSelf());
    EXPECT_TRUE(Menu().menuCanvasGroup->interactable());
    EXPECT_TRUE(Shown(Menu().tapToPlayObject));
}

TEST_F(GameMenuTest, TheBackKeyOnTheMenuAsksBeforeQuitting) {
    BootPlain();
    Frames(1);
    // The key press is stamped with the coming frame, so frames have to run before the warning
    // panel can answer it.
    App().input().back(App().input().nextFrame());
    Frames(2);
    ASSERT_TRUE(Shown(Hub().warningPanel));
    EXPECT_TRUE(Shown(Hub().warningPanel->noButton));
    // Showing the question must not quit by itself; the request to quit comes with the OK click
    // below.
    EXPECT_FALSE(App().app().quitRequested());
    Hub().warningPanel->OnOkBtnClicked();
    EXPECT_TRUE(App().app().quitRequested());
}

TEST_F(GameMenuTest, AnEntranceToAnEventThatIsNotOpenGoesAwayAndLeavesTheHud) {
    BootPlain();
    engine::SceneObject* entrance = engine::SceneObject::create("LeSimpleButton", &Menu().sceneObject());
    Menu().LeSimpleButton = entrance;
    Frames(1);
    // The HUD sits on the same scene object as the menu, so hiding that object for an event that
    // is not open would take the HUD away too. Just the entrance may disappear.
    Menu().OnLiveEventEntranceButtonClicked();
    EXPECT_FALSE(entrance->activeSelf());
    EXPECT_TRUE(Menu().sceneObject().activeSelf()) << "the menu, and the HUD on it, stay";
    Menu().OnLiveEventButtonClick();
    EXPECT_TRUE(Menu().sceneObject().activeSelf());
}

}  // namespace
