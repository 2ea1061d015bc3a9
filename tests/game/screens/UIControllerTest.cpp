/*
 * Exercises the hub that switches the game's panels: warnings, toasts, hints, popups, sharing, and
 * the win and game-over screens. A test boots a tower scene through the fixture, drives the hub
 * directly, and reads back what is visible, what the labels say and what was saved. Time moves by
 * stepped frames, so routines advance when a test asks for frames or seconds. Saved values and
 * feature switches go in before the boot when the hub has to meet them as it starts. Some tests
 * rebuild the scene to check what outlives a hub.
 */
#include "engine/loop/Application.h"
#include "game/core/GameEvents.h"
#include "game/screens/HintPanel.h"
#include "game/screens/RateMePopup.h"
#include "game/screens/RefundPopup.h"
#include "game/screens/SharePanel.h"
#include "game/screens/ToastMessagePanel.h"
#include "game/screens/WarningPanel.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "plugins/rateme/RateMeHelper.h"
#include "tests/game/screens/support/ScreensFixture.h"

#include <gtest/gtest.h>

#include <string>

using screens_testing::ScreensFixture;

namespace {

// Adds a count of the live scene objects of a type, which shows whether a popup was made, made
// twice or not at all, and a shortcut that runs the warning routine on the hub itself. The host
// matters: the hub can stop a routine of its own, but not one started on another object.
struct UIControllerTest : ScreensFixture {
    template <class T>
    int Count() {
        return static_cast<int>(engine::SceneObject::findObjectsOfType<T>().size());
    }
    // The hub's warning line as it flashes.
    void Warn(const std::string& text) { Hub().startRoutine(Hub().ShowWarningText(text, {1, 0, 0, 1}, 0.085f, 4)); }
};

TEST_F(UIControllerTest, SetsUpTheHudForTheLevelAndFollowsTheBrokenRings) {
    BootPlain(6);
    EXPECT_EQ(Hub().scoreText->text(), std::to_string(GameController::Score()));
    EXPECT_EQ(Menu().totalPlatformsCount, 6);
    // A second set-up in the scene keeps one listener: one ring break moves the fill once.
    Hub().Init(6, 0);
    // A known starting value makes the event's effect visible. The fill is then expected at one
    // minus the ring's index over the ring count, so index 3 of 6 would give 0.5.
    Menu().levelProgressImage->setFillAmount(0.25f);
    Platform* ring = Tower().CurrentPlatform();
    ASSERT_NE(ring, nullptr);
    OnPlayerDestructPlatform broken(ring);
    // The score must be set before the event is posted, as the label is read straight afterwards
    // with no frame in between.
    GameController::SetScore(41);
    Larkspan::EventCenter::PostEvent(broken);
    EXPECT_FLOAT_EQ(Menu().levelProgressImage->fillAmount(), 1.0f - static_cast<float>(ring->platformIndex) / 6.0f);
    EXPECT_EQ(Hub().scoreText->text(), "41");
}

TEST_F(UIControllerTest, AWarningWithoutActionsIsAToastAndLeavesThePanelClosed) {
    BootPlain();
    Translate();
    // Both callbacks are empty, and that is what turns the warning into a toast. The text is
    // looked up by key, so the translation has to be loaded first.
    Hub().ShowWarningPanel("NoAdAvailable", "", "", {}, "", {}, false);
    EXPECT_FALSE(Shown(Hub().warningPanel));
    EXPECT_TRUE(Shown(Hub().toastMessagePanel));
    EXPECT_EQ(Hub().toastMessagePanel->contentText->text(), "<NoAdAvailable>");
    // With an action the panel opens with every argument.
    bool quit = false;
    // The callback holds a reference to the local flag, which is fine because the click comes
    // before the test ends. The click runs the action and closes the panel in the same call.
    Hub().ShowWarningPanel("QuitAlertMessage", "", "", [&] { quit = true; }, "", {}, true);
    EXPECT_TRUE(Shown(Hub().warningPanel));
    Hub().warningPanel->OnOkBtnClicked();
    EXPECT_TRUE(quit);
    EXPECT_FALSE(Shown(Hub().warningPanel));
}

TEST_F(UIControllerTest, TheWinPanelOfALiveEventLevelNeverTouchesTheWinScreens) {
    BootPlain();
    Hub().ShowWinPanel(LevelMode::LiveEvent, "", "");
    EXPECT_TRUE(Shown(Hub().popupTransparentLayer));
    EXPECT_FALSE(Shown(&Win().sceneObject()));
    // The view still being None shows that the screen was never initialised, which a check of
    // visibility alone would not prove.
    EXPECT_EQ(Win().currentView, WinScreen_bestTime::WinScreenView::None);
}

TEST_F(UIControllerTest, TheLiteWinPanelIsRefusedWithoutChangingAnything) {
    // The switch is stored before the boot, so the hub works with it from the start.
    Switches({{"EnableLiteWinGameEndScreen", false}});
    BootPlain();
    // Puts on screen the three things a successful call would hide, so that a refusal which came
    // too late would show.
    Hub().ShowHintPanel("DiamondHint");
    Menu().ShowHUD(true);
    Hub().scoreText->sceneObject().setActive(true);
    EXPECT_FALSE(Hub().TryShowLiteWinPanel(LevelMode::LiveEvent, 3));
    EXPECT_FALSE(Hub().TryShowLiteWinPanel(LevelMode::Normal, 3));
    // The hint, the HUD and the score stay as they were.
    EXPECT_TRUE(Shown(Hub().hintPanel));
    EXPECT_TRUE(Shown(Menu().levelProgress));
    EXPECT_TRUE(Shown(Hub().scoreText));
    EXPECT_FALSE(Shown(Hub().popupTransparentLayer));
    EXPECT_FALSE(Shown(&Win().sceneObject()));
    // The challenge has its own switch.
    EXPECT_TRUE(Hub().TryShowLiteWinPanel(LevelMode::Challenge, 3));
    EXPECT_TRUE(Shown(&Win().sceneObject()));
    EXPECT_FALSE(Shown(Menu().levelProgress));
    EXPECT_FALSE(Shown(Hub().scoreText));
    EXPECT_TRUE(Shown(Hub().popupTransparentLayer));
}

TEST_F(UIControllerTest, WithoutTheBestTimeScreenNoLiteWinPanelShows) {
    BootPlain();
    // The lite switch is on by default for a normal level, so the absent screen is the reason for
    // the refusal. The HUD must survive it, or the player would be left with neither.
    Hub().winScreen_bestTime = nullptr;
    Menu().ShowHUD(true);
    EXPECT_FALSE(Hub().TryShowLiteWinPanel(LevelMode::Normal, 3));
    EXPECT_TRUE(Shown(Menu().levelProgress));
}

TEST_F(UIControllerTest, TheLiteAndAfterAdSwitchesByMode) {
    struct Case {
        LevelMode mode;
        bool lite, afterAd;
    };
    BootPlain();
    // No switches are set, so these are the defaults: lite is on except for live events, and the
    // variant after an ad is off for all four modes.
    for (const Case& c : {Case{LevelMode::Normal, true, false}, Case{LevelMode::Currency, true, false},
                          Case{LevelMode::Challenge, true, false}, Case{LevelMode::LiveEvent, false, false}}) {
        EXPECT_EQ(Hub().IsLiteWinGameEndScreenEnabled(c.mode), c.lite) << static_cast<int>(c.mode);
        EXPECT_EQ(Hub().IsLiteWinGameEndScreenAfterAdEnabled(c.mode), c.afterAd) << static_cast<int>(c.mode);
    }
}

TEST_F(UIControllerTest, TheChallengeReadsItsOwnLiteSwitches) {
    // The two switches are set against each other. If either mode read the other's row, at least
    // one of the four expectations would fail.
    Switches({{"EnableLiteDailyChallengeGameEndScreenAfterAd", true}, {"EnableLiteWinGameEndScreen", false}});
    BootPlain();
    EXPECT_TRUE(Hub().IsLiteWinGameEndScreenAfterAdEnabled(LevelMode::Challenge));
    EXPECT_FALSE(Hub().IsLiteWinGameEndScreenAfterAdEnabled(LevelMode::Normal));
    EXPECT_FALSE(Hub().IsLiteWinGameEndScreenEnabled(LevelMode::Currency));
    EXPECT_TRUE(Hub().IsLiteWinGameEndScreenEnabled(LevelMode::Challenge));
}

TEST_F(UIControllerTest, AWarningWhileOneFlashesIsDroppedAndAHiddenOneLocksUntilItsEnd) {
    BootPlain();
    engine::Text& backing = *Hub().warningTextParent;
    engine::Text& flashing = *Hub().warningText;
    Warn("first");
    EXPECT_TRUE(Shown(&backing.sceneObject()));
    EXPECT_EQ(flashing.text(), "first");
    EXPECT_EQ(backing.color(), (engine::Color{1, 0, 0, 1}));
    // The lock taken by the first warning makes this one return without touching the text. It is
    // dropped, not queued.
    Warn("second");
    EXPECT_EQ(flashing.text(), "first");
    Seconds(0.25);
    EXPECT_EQ(flashing.color(), UIController::ColorHueChanger({1, 0, 0, 1}, 0.085f)) << "the bright half of a flash";
    // Four flashes of 0.5 s.
    Seconds(1.8);
    EXPECT_FALSE(Shown(&backing.sceneObject()));
    EXPECT_FALSE(Hub().warningLock);

    // Hidden by the hub: no warning for the rest of the scene...
    Hub().HideWarningText();
    Warn("third");
    EXPECT_FALSE(Shown(&backing.sceneObject()));
    // ...unless one started on another object runs to its end, which clears the lock.
    Hub().warningLock = false;
    engine::SceneObject* other = engine::SceneObject::create("DailyChallenge");
    // The toast component serves here merely as an object that can run a routine, out of reach of
    // the hub's hiding.
    auto* host = other->addComponent<ToastMessagePanel>();
    host->startRoutine(Hub().ShowWarningText("fourth", {1, 0, 0, 1}, 0.085f, 1));
    Hub().HideWarningText();
    EXPECT_TRUE(Hub().warningLock);
    // One flash lasts 0.5 s, so 0.6 s takes the routine past its end, where it releases the lock.
    Seconds(0.6);
    EXPECT_FALSE(Hub().warningLock);
    EXPECT_FALSE(Shown(&backing.sceneObject()));
}

TEST_F(UIControllerTest, HueShiftKeepsSaturationAndValueWithAnOpaqueResult) {
    // Red has hue 0, and a third of a turn leads to pure green. The input alpha of 0.2 is not
    // carried over; the result has alpha 1.
    const engine::Color shifted = UIController::ColorHueChanger({1, 0, 0, 0.2f}, 1.0f / 3.0f);
    EXPECT_NEAR(shifted.r, 0, 1e-4);
    EXPECT_NEAR(shifted.g, 1, 1e-4);
    EXPECT_NEAR(shifted.b, 0, 1e-4);
    EXPECT_EQ(shifted.a, 1);
}

TEST_F(UIControllerTest, AWonLevelRaisesTheCountersAndAsksForARatingWhenTheRuleSays) {
    BootPlain();
    Larkspan::RateMeHelper& rateMe = Larkspan::RateMeHelper::Instance();
    // One below the threshold, so this single win reaches it and triggers the popup.
    rateMe.SetRateMeCounter(rateMe.RateMeInitial() - 1);
    Hub().OnGameWin();
    // The key has to match the saved one letter for letter, so its spelling must stay as it is.
    EXPECT_EQ(Save().GetInt("LeveCompleteCount", 0), 1);
    EXPECT_EQ(Save().GetInt("LevelCompleteCountDaily", 0), 1);
    EXPECT_EQ(rateMe.RateMeCounter(), rateMe.RateMeInitial());
    EXPECT_EQ(Save().GetInt("Rate_Me_Attempt", 0), 1);
    EXPECT_EQ(Count<RateMePopup>(), 1);
}

TEST_F(UIControllerTest, ACurrencyWinCountsButNeverAsksAndAChallengeResultCountsNothing) {
    database->currencyLevels.push_back(tower_testing::MakeLevel(tower_testing::Repeat(4, "222222000000")));
    for (int i = 0; i < 8; ++i) AddLevels(1, tower_testing::Repeat(4));
    // The level number decides whether a currency level is played, so it is saved before the boot.
    PlayerPrefsProperties::SetUserCurrLevel(6);
    Boot();
    // An assertion that stops the test, since the checks below would mean nothing on a normal
    // level.
    ASSERT_TRUE(GameController::IsCurrencyLevel());
    Larkspan::RateMeHelper& rateMe = Larkspan::RateMeHelper::Instance();
    rateMe.SetRateMeCounter(rateMe.RateMeInitial() - 1);
    Hub().OnGameWin();
    EXPECT_EQ(Save().GetInt("LeveCompleteCount", 0), 1);
    // The counter reaches the same value that brings up the popup after a normal win, so the
    // missing popup comes from the mode and not from the count.
    EXPECT_EQ(rateMe.RateMeCounter(), rateMe.RateMeInitial());
    EXPECT_EQ(Count<RateMePopup>(), 0);

    Game().IsDailyChallenge = true;
    Hub().OnGameWin();
    EXPECT_EQ(Save().GetInt("LeveCompleteCount", 0), 1);
    EXPECT_EQ(rateMe.RateMeCounter(), rateMe.RateMeInitial());
}

TEST_F(UIControllerTest, APendingRefundOpensItsPopupOnceOnTheHubsFirstFrame) {
    Save().SetInt("PendingRefundAmount", 250);
    BootPlain();
    Frames(1);
    ASSERT_EQ(Count<RefundPopup>(), 1);
    EXPECT_EQ(engine::SceneObject::findObjectsOfType<RefundPopup>()[0]->amountText->text(), "x  250");
    // The default of -1 tells an amount reset to 0 from a key that was removed. The reset is what
    // keeps the rebuilt scene from paying out again.
    EXPECT_EQ(Save().GetInt("PendingRefundAmount", -1), 0);
    Reload();
    Frames(1);
    EXPECT_EQ(Count<RefundPopup>(), 0) << "the new scene's hub finds nothing pending";
}

TEST_F(UIControllerTest, AShareWaitsForTheNameAndIsDroppedWithThePopupOrTheHub) {
    BootPlain();
    // The share is held back until the name popup is saved. Saving then opens the panel within the
    // same call, with the value and the new name filled in.
    Hub().Share(true, 120);
    EXPECT_FALSE(Shown(Hub().sharePanel));
    auto popups = engine::SceneObject::findObjectsOfType<Larkspan::ForceChangeNamePopup>();
    ASSERT_EQ(popups.size(), 1u);
    popups[0]->playerInputField->setText("Annabelle");
    popups[0]->OnSaveButtonClick();
    EXPECT_TRUE(Shown(Hub().sharePanel));
    EXPECT_EQ(Hub().sharePanel->valueText->text(), "120");
    EXPECT_EQ(Hub().sharePanel->playerNameText->text(), "Annabelle");
    Frames(70);
    Hub().sharePanel->OnCloseClick();

    // A share whose popup was closed without a name, then a share on a hub that has gone with
    // its scene: neither runs when a later popup gets a name.
    Save().SetBool(Larkspan::ForceChangeNamePopup::HAS_FORCED_CHANGE_NAME, false);
    Hub().Share(false, 9.5f);
    engine::SceneObject::findObjectsOfType<Larkspan::ForceChangeNamePopup>()[0]->OnClickClose();
    Frames(1);
    Hub().Share(false, 8.25f);
    // Rebuilds the scene while the second share is still waiting, so its hub goes away before any
    // name is given.
    Reload();
    Frames(1);
    Hub().Share(true, 77);
    auto later = engine::SceneObject::findObjectsOfType<Larkspan::ForceChangeNamePopup>();
    // Exactly one popup may exist here: neither the closed one nor the one of the old scene may
    // remain, or the name could go to the wrong share.
    ASSERT_EQ(later.size(), 1u);
    later[0]->playerInputField->setText("Clementine");
    later[0]->OnSaveButtonClick();
    EXPECT_TRUE(Shown(Hub().sharePanel));
    EXPECT_EQ(Hub().sharePanel->valueText->text(), "77") << "only the share of the live hub ran";
}

TEST_F(UIControllerTest, PopupsFromTemplatesAreNewInstancesEachTime) {
    BootPlain();
    Hub().ShowRateMePopup();
    Hub().ShowRateMePopup();
    Hub().ShowThankYouPopup();
    EXPECT_EQ(Count<RateMePopup>(), 2);
    EXPECT_EQ(Count<ThankYouPopup>(), 1);
    Hub().ShowHintPanel("DiamondHint");
    HintPanel* first = Hub().hintPanel.get();
    Hub().ShowHintPanel("DiamondHint");
    EXPECT_EQ(Hub().hintPanel.get(), first) << "the hint panel is made once and reused";
}

TEST_F(UIControllerTest, TheGameOverRoutineHidesTheHudAfterItsDelayAndOpensTheLosingScreen) {
    BootPlain();
    Hub().ShowHintPanel("DiamondHint");
    Menu().ShowHUD(true);
    Hub().scoreText->sceneObject().setActive(true);
    // The routine runs up to its first wait as soon as it is started, which is why the hint is
    // gone before any frame. The HUD goes after the 0.45 s delay, and the 0.5 s below passes it.
    Hub().startRoutine(Hub().ShowGameOverPanel(LevelMode::Normal, false, 0.45f));
    EXPECT_FALSE(Shown(Hub().hintPanel)) << "the hint goes at once";
    EXPECT_TRUE(Shown(Menu().levelProgress));
    Seconds(0.5);
    EXPECT_FALSE(Shown(Menu().levelProgress));
    EXPECT_FALSE(Shown(Hub().scoreText));
    EXPECT_TRUE(Shown(Hub().popupTransparentLayer));
    EXPECT_TRUE(Shown(&Lose().sceneObject()));
    EXPECT_EQ(Lose().currentView, GameOverScreen::GameOverView::Lite);
    // Closing the losing screen undoes the change: the layer goes and the HUD returns.
    Hub().DisableGameOverPanel();
    EXPECT_FALSE(Shown(&Lose().sceneObject()));
    EXPECT_FALSE(Shown(Hub().popupTransparentLayer));
    EXPECT_TRUE(Shown(Menu().levelProgress));
}

}  // namespace
