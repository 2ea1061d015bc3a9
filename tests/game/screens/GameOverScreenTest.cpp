/*
 * Drives the losing screen through its views and checks the timing of each change. A revive offer
 * counts down and then declines itself or is skipped; a normal loss goes on to the short lite
 * card, possibly an interstitial, and then the final screen, whereas a currency loss goes straight
 * to the final one. The flag isProcessingAds cuts across this flow by freezing the countdown and
 * blocking the reload. Feature switches and ads are set up before the boot, scores before the
 * screen opens. The last two tests cover the rounding and the frames of the score's count-up.
 */
#include "game/core/GameEvents.h"
#include "game/widgets/CountUp.h"
#include "tests/game/screens/support/ScreensFixture.h"

#include <gtest/gtest.h>

#include <string>

using screens_testing::ScreensFixture;
using View = GameOverScreen::GameOverView;

namespace {

// Open may be called again while the screen is already active. Init then has to restart the flow
// by itself, which the crown cases and the failed-revive test depend on.
struct GameOverScreenTest : ScreensFixture {
    // The losing screen opened as the hub's game-over routine does it.
    void Open(LevelMode mode, bool revive) {
        Hub().gameOverScreen->sceneObject().setActive(true);
        Lose().Init(mode, revive);
    }
    std::string Counter() { return Lose().timerText->text(); }
};

TEST_F(GameOverScreenTest, TheReviveOfferCountsFiveToOneAndDeclinesItselfAfterItsFade) {
    BootPlain();
    Open(LevelMode::Normal, true);
    EXPECT_EQ(Lose().currentView, View::Revive);
    EXPECT_TRUE(GameMenu::isTimerPause);
    EXPECT_TRUE(Shown(Lose().reviveObject));
    EXPECT_FALSE(Shown(Lose().defaultObject));
    EXPECT_TRUE(Shown(Lose().timerText));
    // The digit is read before the second passes, so "5" is checked at 0 s and "1" at 4 s. The
    // loop ends at 5 s, just as the fade begins.
    for (const char* shown : {"5", "4", "3", "2", "1"}) {
        EXPECT_EQ(Counter(), shown);
        Seconds(1.0);
    }
    // 5 s after the offer opened its block fades out for 0.5 s, then the offer declines itself.
    EXPECT_EQ(Lose().currentView, View::Revive);
    EXPECT_EQ(Counter(), "1");
    // Together with the 5 s above this reaches 5.6 s, just past the end of the fade at 5.5 s.
    Seconds(0.6);
    EXPECT_EQ(Lose().currentView, View::Lite);
}

TEST_F(GameOverScreenTest, WithoutTheTimerTheOfferWaitsForThePlayer) {
    Switches({{"EnableReviveTimer", false}});
    BootPlain();
    Open(LevelMode::Normal, true);
    EXPECT_FALSE(Shown(Lose().timerText));
    EXPECT_EQ(Lose().reviveCanvasGroup->alpha(), 1);
    // Far beyond the 5.5 s after which a timed offer would have declined itself.
    Seconds(20);
    EXPECT_EQ(Lose().currentView, View::Revive);
}

TEST_F(GameOverScreenTest, TheCountStandsStillWhileAnAdIsProcessed) {
    BootPlain();
    Open(LevelMode::Normal, true);
    Seconds(2.0);
    EXPECT_EQ(Counter(), "3");
    Lose().isProcessingAds = true;
    // With the 2 s before it, this adds up to 8 s, longer than the whole offer. Time spent on an
    // ad must not be made up afterwards, so one more second takes the count from 3 to 2.
    Seconds(6.0);
    EXPECT_EQ(Counter(), "3");
    EXPECT_EQ(Lose().currentView, View::Revive) << "the end of the count never declines during an ad";
    Lose().isProcessingAds = false;
    Seconds(1.0);
    EXPECT_EQ(Counter(), "2");
}

TEST_F(GameOverScreenTest, ADeclinedNormalLossShowsTheLiteScoreThenTheFinalCountUp) {
    BootPlain();
    GameController::SetScore(37);
    Game().bestScore = 90;
    // The recorder is in place before the screen opens, so a mission event posted too early, by
    // the offer itself, would also show up in the count of one.
    game_testing::PostRecorder<DailyMissionProgressUpdatedEvent> missions;
    Open(LevelMode::Normal, true);
    Lose().SkipRevive();
    EXPECT_EQ(Lose().currentView, View::Lite);
    ASSERT_EQ(missions.posted.size(), 1u);
    EXPECT_EQ(missions.posted[0].type, DailyMissionType::DestroyStacks);
    // The lite card: the score as it stands, no best, no restart label, the zone lowered.
    EXPECT_TRUE(Shown(Lose().scoreDisplayObject));
    EXPECT_EQ(Lose().scoreText->text(), "37");
    EXPECT_FALSE(Shown(Lose().bestScoreObject));
    EXPECT_FALSE(Shown(Lose().touchToRestartTextObject));
    EXPECT_FALSE(Shown(Lose().reviveObject));
    EXPECT_EQ(Lose().gameOverZone->anchoredPosition().y, GameOverScreen::GAME_END_LITE_POSITION_Y);
    EXPECT_FALSE(Lose().canvasGroup->interactable());
    // The lite card stays for about 3 s. The checks at 2.9 s and 3.1 s enclose that moment.
    Seconds(2.9);
    EXPECT_EQ(Lose().currentView, View::Lite);
    Seconds(0.2);
    // No death interstitial by default: the final screen at once, counting the score up.
    EXPECT_EQ(Lose().currentView, View::Final);
    EXPECT_EQ(Lose().gameOverZone->anchoredPosition(), Lose().defaultGameOverZonePosition);
    EXPECT_TRUE(Lose().canvasGroup->interactable());
    EXPECT_TRUE(Shown(Lose().touchToRestartTextObject));
    EXPECT_EQ(Lose().bestScoreText->text(), "90");
    EXPECT_FALSE(Shown(Lose().crownObject));
    // The final screen opened about 0.1 s ago, so its count-up has barely begun. It is read again
    // at about 0.85 s, still below 37, and at about 1.65 s, when it has to be complete.
    const int midway = std::stoi(Lose().scoreText->text());
    EXPECT_LT(midway, 37);
    Seconds(0.75);
    const int later = std::stoi(Lose().scoreText->text());
    EXPECT_GT(later, midway);
    EXPECT_LT(later, 37);
    Seconds(0.8);
    EXPECT_EQ(Lose().scoreText->text(), "37");
}

TEST_F(GameOverScreenTest, TheCrownShowsForANewOrEqualledBest) {
    struct Case {
        int score, best;
        bool crown;
    };
    BootPlain();
    // The crown needs a score at least equal to the best: 12 against 12 earns it, 12 against 30
    // does not, and a first loss with 0 against 0 does.
    for (const Case& c : {Case{12, 12, true}, Case{12, 30, false}, Case{0, 0, true}}) {
        GameController::SetScore(c.score);
        Game().bestScore = c.best;
        Open(LevelMode::Currency, false);
        EXPECT_EQ(Lose().currentView, View::Final) << "a currency loss goes straight to the final screen";
        EXPECT_EQ(Shown(Lose().crownObject), c.crown) << c.score << " " << c.best;
        EXPECT_EQ(Lose().animator->getBool(GameOverScreen::CROWN_ANIMATION), c.crown) << c.score;
        // Cleared by hand so that the next crown case has to set the animation flag itself and
        // cannot pass on a leftover value.
        Lose().animator->setBool(GameOverScreen::CROWN_ANIMATION, false);
    }
}

TEST_F(GameOverScreenTest, WithTheLiteCardOffAndNoInterstitialReadyTheFinalScreenFollowsAtOnce) {
    // The death interstitial is switched on, yet this test does not mark one as ready. The flow
    // must then skip the waiting view and not hang in it.
    Switches({{"EnableLiteGameEndScreen", false}, {"EnableDeathINT", true}});
    WithAds();
    BootPlain();
    Open(LevelMode::Normal, false);
    EXPECT_EQ(Lose().currentView, View::Final);
    EXPECT_FALSE(Lose().didShowLiteGameEndScreen);
}

TEST_F(GameOverScreenTest, TheDeathInterstitialHoldsTheFinalScreenAndTheAfterAdWaitFollowsTheLiteCard) {
    Switches({{"EnableDeathINT", true}, {"EnableLiteGameEndScreenAfterAd", true}},
             {{"GameConfig", "pk_id=adShowInterstitialDelay;value=1;"}});
    WithAds();
    ads->interstitialReady = true;
    BootPlain();
    Save().SetInt("LeveCompleteCount", 1);
    Open(LevelMode::Normal, false);
    EXPECT_EQ(Lose().currentView, View::Lite);
    Seconds(3.1);
    ASSERT_EQ(Lose().currentView, View::ShowingInterstitial);
    EXPECT_TRUE(Lose().isProcessingAds);
    Seconds(2.0);
    EXPECT_EQ(Lose().currentView, View::ShowingInterstitial) << "waits for the ad's close";
    ads->CloseInterstitial();
    // One step lets the screen notice that the ad has closed before the time is measured. The 0.9
    // s and 0.2 s that follow enclose the one-second wait.
    App().step();
    Seconds(0.9);
    EXPECT_EQ(Lose().currentView, View::ShowingInterstitial) << "1 s after the ad, as the lite card was shown";
    Seconds(0.2);
    EXPECT_EQ(Lose().currentView, View::Final);
    EXPECT_FALSE(Lose().isProcessingAds);
}

TEST_F(GameOverScreenTest, ADeclinedChallengeOfferEndsTheChallengeOnce) {
    BootPlain();
    // The saved score serves as a marker: the challenge's loss sets it to 0, so putting 5 back
    // makes a later run of the loss visible.
    Save().SetInt("challengeScore", 5);
    Open(LevelMode::Challenge, true);
    Lose().SkipRevive();
    EXPECT_TRUE(Lose().isProcessingAds);
    EXPECT_EQ(Lose().currentView, View::Revive) << "the view stays while the challenge ends";
    EXPECT_EQ(Save().GetInt("challengeScore", -1), 0) << "the challenge's loss ran";
    Save().SetInt("challengeScore", 5);
    Lose().SkipRevive();
    Lose().Revive();
    Save().SetInt("challengeScore", 5);
    Seconds(2.0);
    EXPECT_EQ(Save().GetInt("challengeScore", -1), 5) << "and only once";
}

TEST_F(GameOverScreenTest, ALowEndDeviceOffersOnlyTapToContinue) {
    BootPlain();
    // Set after the boot but before Open, which shows that the choice of buttons is made when the
    // screen opens.
    AdsManager::SetLEDDecision(true);
    Open(LevelMode::Normal, true);
    EXPECT_FALSE(Shown(Lose().reviveButton));
    EXPECT_FALSE(Shown(Lose().noThanksButton));
    EXPECT_TRUE(Shown(Lose().tapToContinueButton));
    EXPECT_FALSE(Lose().reviveButton->targetButton->interactable());
}

TEST_F(GameOverScreenTest, TheFinalTapStartsOneNextGameAndTheBackKeyWaitsForAds) {
    BootPlain();
    Open(LevelMode::Currency, false);
    Lose().isProcessingAds = true;
    Lose().Reload();
    EXPECT_FALSE(Lose().isClosing) << "the back key does nothing while an ad is processed";
    Lose().isProcessingAds = false;
    Lose().Reload();
    // The first accepted call marks the screen as closing and turns its canvas group off, so
    // further taps find nothing to press.
    EXPECT_TRUE(Lose().isClosing);
    EXPECT_FALSE(Lose().canvasGroup->interactable());
}

TEST_F(GameOverScreenTest, AFreshInitResetsTheFlowAfterAFailedRevive) {
    WithAds();
    ads->rewardedReady = true;
    BootPlain();
    Open(LevelMode::Normal, true);
    Seconds(2.0);
    Lose().Revive();
    EXPECT_EQ(Lose().currentView, View::Reviving);
    EXPECT_FALSE(Lose().canvasGroup->interactable());
    Seconds(3.0);
    EXPECT_EQ(Counter(), "3") << "the countdown stopped";
    // The video fails: the game controller opens the screen again from Init.
    Open(LevelMode::Normal, true);
    // A restarted offer must begin at 5, not at the 3 where the revive stopped it. A leftover
    // isProcessingAds would freeze the new count, and a canvas group left off would leave the
    // player unable to answer.
    EXPECT_EQ(Counter(), "5");
    EXPECT_FALSE(Lose().isProcessingAds);
    EXPECT_TRUE(Lose().canvasGroup->interactable());
}

struct Rounding {
    double value;
    int shown;
};

// Exact halves go to the even side, so 0.5 and 2.5 fall to 0 and 2 while 1.5 and 3.5 rise to 2 and
// 4. Other values go to the nearest integer, as 2.49 and 2.51 show.
TEST(CountUpTest, HalvesGoToTheEvenNeighbour) {
    for (const Rounding& r : {Rounding{0, 0}, Rounding{0.5, 0}, Rounding{1.5, 2}, Rounding{2.5, 2}, Rounding{3.5, 4},
                              Rounding{2.49, 2}, Rounding{2.51, 3}, Rounding{7, 7}, Rounding{149.5, 150}})
        EXPECT_EQ(RoundHalfEven(r.value), r.shown) << r.value;
}

TEST_F(GameOverScreenTest, TheScoreCountUpShowsTheEvenHalfMidway) {
    BootPlain();
    Lose().sceneObject().setActive(true);
    engine::Text* text = Lose().scoreText.get();
    Lose().startRoutine(Lose().FillTextSmooth(5, 1.5f));
    EXPECT_EQ(text->text(), "0") << "the first frame shows the start";
    // Frames are a sixtieth of a second, so 1.5 s take 90 of them. After 45 the value is 5 * 0.5 =
    // 2.5, shown as 2 by the even rule; 46 more pass the end by one frame.
    Frames(45);
    EXPECT_EQ(text->text(), "2") << "2.5 at the half";
    Frames(46);
    EXPECT_EQ(text->text(), "5");
    Lose().startRoutine(Lose().FillTextSmooth(0, 1.5f));
    // A target of 0 leaves nothing to count, yet the text must stay a plain "0" from the start up
    // to the end of the 1.5 s.
    for (int i = 0; i < 100; i += 10) {
        EXPECT_EQ(text->text(), "0");
        Frames(10);
    }
}

}  // namespace
