/*
 * Checks the two screens that can follow a won level: what they show, which reward they compute,
 * how a rewarded video multiplies it and when they may be closed. The best-time screen is mostly
 * opened directly with a given level time, while the skin-unlocker screen is built by hand,
 * attached to the hub and opened through it. Rewards and balances are compared as exact numbers,
 * and animated labels are read after enough virtual time has passed. Ads, remote rows and saved
 * values are prepared before the screen opens, because the screen picks its layout from them at
 * that moment.
 */
#include "engine/log/Log.h"
#include "engine/ui/Image.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LevelProgressSkinUnlocker.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/RewardMultiplier.h"
#include "game/screens/ToastMessagePanel.h"
#include "game/screens/WinScreenSkinUnlocker.h"
#include "online/leaderboard/LeaderboardHelper.h"
#include "tests/game/screens/support/ScreensFixture.h"
#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using screens_testing::ScreensFixture;

namespace {

struct WinScreenBestTimeTest : ScreensFixture {
    // The final view, opened as the hub does it, after a level won in `seconds`.
    void Finish(LevelMode mode, float seconds, const std::string& progress = "") {
        // The screen takes the completion time from the game's timer, so the timer is set before
        // the screen is initialised.
        Game().levelTimer = seconds;
        Win().sceneObject().setActive(true);
        Win().Init(mode, "", progress);
    }
    // Best times are stored per level, so the tests read and write them under the level the player
    // is on.
    int Level() { return GameController::UserLevel(); }
};

TEST_F(WinScreenBestTimeTest, TheFirstCompletionCountsTheRewardOffersTheMultiplierAndKeepsTheRecord) {
    WithAds();
    // A video must be ready when the view opens. That makes the screen offer the multiplier in
    // place of the touch label.
    ads->rewardedReady = true;
    BootPlain();
    Finish(LevelMode::Normal, 12.5f);
    EXPECT_TRUE(Shown(Win().levelProgressBanner));
    EXPECT_EQ(Win().completionTimeText->text(), "12.50s");
    EXPECT_FALSE(Shown(Win().crownObj));
    EXPECT_FALSE(Shown(Win().bestTimeGroup));
    EXPECT_TRUE(Shown(Win().currencyObject));
    EXPECT_TRUE(Shown(Win().rewardMultiplier));
    EXPECT_FALSE(Shown(Win().normalTouchText));
    EXPECT_EQ(Win().rewardCurrency, 50);
    // The count-up to 50 takes about 1.5 s. Halfway it should read near 25, and the bounds leave
    // room for frame steps; 0.8 s more makes 1.55 s, past the end.
    Seconds(0.75);
    const int midway = std::stoi(Win().currencyText->text());
    EXPECT_GT(midway, 20);
    EXPECT_LT(midway, 30);
    Seconds(0.8);
    EXPECT_EQ(Win().currencyText->text(), "50");
    EXPECT_FLOAT_EQ(PlayerPrefsProperties::GetLevelBestTimeRecord(Level()), 12.5f);
    // The upload records the time in the level board's local bests before it sends it.
    EXPECT_EQ(Larkspan::LeaderboardHelper::Instance().LocalAllTimeHighScore(Level() + 20000,
                                                                            Larkspan::LeaderboardSortOrder::Ascending),
              1250);
}

TEST_F(WinScreenBestTimeTest, WithoutAVideoTheFirstCompletionShowsTheTouchLabel) {
    BootPlain();
    Finish(LevelMode::Normal, 12.5f);
    EXPECT_FALSE(Shown(Win().rewardMultiplier));
    EXPECT_TRUE(Shown(Win().normalTouchText));
}

TEST_F(WinScreenBestTimeTest, ADamagedBestTimeIsReplacedByTheNextWinAndOffersNoSecondFirstCompletion) {
    BootPlain();
    // One value that compares as neither less nor greater, one that any time beats, and one that
    // no real time could beat.
    for (float damaged : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -4.0f}) {
        SCOPED_TRACE(damaged);
        auto times = PlayerPrefsProperties::GetLevelBestTimeDictionary();
        // Written straight into the dictionary, since the normal setter keeps only better times
        // and could refuse the value. From the second pass on it overwrites the 12.5 left by the
        // pass before.
        times[std::to_string(Level())] = damaged;
        Save().SetSerializableDictionary("levelBestTimeSerDictionary", times);
        // Created anew in each pass, so the message must come from this pass's win.
        engine::LogCapture log;
        Finish(LevelMode::Normal, 12.5f);
        EXPECT_TRUE(log.contains("no record is taken"));
        EXPECT_FLOAT_EQ(PlayerPrefsProperties::GetLevelBestTimeRecord(Level()), 12.5f) << "the win replaced it";
        Win().sceneObject().setActive(false);
        // Slower than the 12.5 just stored, so the record must stay. It also shows that the level
        // now counts as won before: the times are compared and no gems or multiplier are offered.
        Finish(LevelMode::Normal, 14.0f);
        EXPECT_TRUE(Shown(Win().bestTimeGroup)) << "the second win compares with the first";
        EXPECT_FALSE(Shown(Win().rewardMultiplier));
        EXPECT_FALSE(Shown(Win().currencyObject));
        EXPECT_FLOAT_EQ(PlayerPrefsProperties::GetLevelBestTimeRecord(Level()), 12.5f);
        Win().sceneObject().setActive(false);
    }
}

TEST_F(WinScreenBestTimeTest, AKnownLevelComparesWithItsBestTime) {
    struct Case {
        float best;
        bool crown;
        float stored;
    };
    BootPlain();
    // The store keeps only a better time, so the faster record goes first.
    for (const Case& c : {Case{20.0f, true, 12.5f}, Case{10.0f, false, 10.0f}}) {
        PlayerPrefsProperties::SetLevelBestTime(Level(), c.best);
        Finish(LevelMode::Normal, 12.5f);
        EXPECT_TRUE(Shown(Win().bestTimeGroup));
        EXPECT_TRUE(Shown(Win().normalTouchText));
        EXPECT_FALSE(Shown(Win().currencyObject)) << "no gems for a level won before";
        EXPECT_FALSE(Shown(Win().rewardMultiplier));
        EXPECT_EQ(Win().bestTimeText->text(), engine::formatNumber(c.best, "0.00") + "s");
        EXPECT_EQ(Shown(Win().crownObj), c.crown) << c.best;
        EXPECT_FLOAT_EQ(PlayerPrefsProperties::GetLevelBestTimeRecord(Level()), c.stored) << c.best;
    }
}

TEST_F(WinScreenBestTimeTest, AChallengePaysItsFullRewardOnlyAtOneHundredPercent) {
    struct Case {
        const char* progress;
        int reward;
    };
    BootPlain();
    // The recorder must exist before the first view opens, as it collects the events posted from
    // then on. One event is expected for each of the four openings.
    game_testing::PostRecorder<DailyMissionProgressUpdatedEvent> missions;
    // The text is compared exactly and not read as a number, so "100" without the percent sign
    // gets the same quarter of the reward as "37%" or an empty text.
    for (const Case& c : {Case{"100%", 100}, Case{"37%", 25}, Case{"", 25}, Case{"100", 25}}) {
        Finish(LevelMode::Challenge, 0, c.progress);
        EXPECT_EQ(Win().rewardCurrency, c.reward) << c.progress;
        EXPECT_EQ(Win().dailyChallengeProgressText->text(), c.progress);
        EXPECT_EQ(Win().dailyChallengeProgressShadowText->text(), c.progress);
        EXPECT_TRUE(Shown(Win().dailyChallengeRewardGroup));
        EXPECT_TRUE(Shown(Win().doubleBtn));
        EXPECT_FALSE(Shown(Win().currencyObject));
        Seconds(1.6);
        EXPECT_EQ(Win().dailyChallengeRewardAmountText->text(), std::to_string(c.reward));
    }
    ASSERT_EQ(missions.posted.size(), 4u);
    EXPECT_EQ(missions.posted[0].type, DailyMissionType::DestroyStacks);
}

TEST_F(WinScreenBestTimeTest, TheRemoteChallengeRewardReplacesTheDefault) {
    // The row is in place before the boot and replaces the default full reward of 100.
    game_testing::UseBuiltInFlight({{"GameConfig", "pk_id=challengeRewardAmount;value=150;"}});
    BootPlain();
    Finish(LevelMode::Challenge, 0, "100%");
    EXPECT_EQ(Win().rewardCurrency, 150);
}

TEST_F(WinScreenBestTimeTest, ANegativeRemoteChallengeRewardPaysTheDefault) {
    game_testing::UseBuiltInFlight({{"GameConfig", "pk_id=challengeRewardAmount;value=-400;"}});
    BootPlain();
    // Started after the boot, so the single message counted below comes from opening the view: the
    // bad value is reported once, and the default of 100 is paid.
    engine::LogCapture log;
    Finish(LevelMode::Challenge, 0, "100%");
    EXPECT_EQ(Win().rewardCurrency, 100);
    EXPECT_EQ(log.count("challengeRewardAmount"), 1);
}

TEST_F(WinScreenBestTimeTest, AWatchedVideoPaysTheMultiplierLessTheBaseReward) {
    WithAds();
    ads->rewardedReady = true;
    BootPlain();
    GameCurrencyManager::SetCurrencyAmount(7);
    Finish(LevelMode::Normal, 9.0f);
    // Set by hand because the test calls the handler directly, without going through the bar. The
    // handler has to clear it once the video is over.
    Win().isProcessingAds = true;
    Win().OnClickRewardMultiplier(3);
    // Input stays blocked while the video runs, so no second request or close can slip in.
    EXPECT_FALSE(Win().canvasGroup->interactable());
    ads->FinishRewardedVideo(true);
    App().step();
    // Three times 50 less the base 50 is 100, added to the 7 already held. The label shows the
    // whole reward instead, and so ends at 150.
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 107);
    EXPECT_FALSE(Win().isProcessingAds);
    EXPECT_TRUE(Win().canvasGroup->interactable());
    EXPECT_TRUE(Shown(Win().normalTouchText));
    Seconds(1.6);
    EXPECT_EQ(Win().currencyText->text(), "150");
}

TEST_F(WinScreenBestTimeTest, AMultiplierOfOneOrAFailedVideoPaysNothing) {
    WithAds();
    ads->rewardedReady = true;
    BootPlain();
    Translate();
    Finish(LevelMode::Normal, 9.0f);
    // A multiplier of 1 gives 50 times 0, so nothing is added, but the player must still get the
    // touch label to move on.
    Win().GetMultiplierReward(1);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
    EXPECT_TRUE(Shown(Win().normalTouchText));

    Win().OnClickRewardMultiplier(4);
    // A failed video leaves the balance alone, explains itself in a toast and unblocks the screen,
    // which would otherwise stay stuck.
    ads->FinishRewardedVideo(false);
    App().step();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
    EXPECT_TRUE(Shown(Hub().toastMessagePanel));
    EXPECT_EQ(Hub().toastMessagePanel->contentText->text(), "<ChallengeNotReady>");
    EXPECT_TRUE(Win().canvasGroup->interactable());
}

TEST_F(WinScreenBestTimeTest, WithoutMediationTheRequestEndsAtOnceWithTheScreenUsable) {
    BootPlain();
    Finish(LevelMode::Normal, 9.0f);
    Win().isProcessingAds = true;
    // No ads are set up, so the request fails inside this call. The checks follow without a step
    // of the app.
    Win().OnClickRewardMultiplier(3);
    EXPECT_FALSE(Win().isProcessingAds);
    EXPECT_TRUE(Win().canvasGroup->interactable());
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
}

TEST_F(WinScreenBestTimeTest, TheLiteCardMovesItsBlockAndTheFinalViewPutsItBack) {
    BootPlain();
    GameCurrencyManager::SetCurrencyGainInGame(12);
    Win().sceneObject().setActive(true);
    engine::RectTransform& canvas = *Win().currencyRewardCanvasRectTransform;
    // A copy taken before the lite card moves the block, to compare with once the final view is
    // open.
    const engine::Vector2 scenePosition = canvas.anchoredPosition();
    Win().InitLite(LevelMode::Currency, 0);
    EXPECT_EQ(Win().currentView, WinScreen_bestTime::WinScreenView::Lite);
    EXPECT_FALSE(Win().canvasGroup->interactable());
    EXPECT_TRUE(Shown(Win().CurrencyRewardCanvas));
    EXPECT_EQ(Win().levelRewardAmountText->text(), "50");
    EXPECT_EQ(Win().collectAmountText->text(), "12");
    // The card changes just the height; the horizontal position stays as the scene has it.
    EXPECT_EQ(canvas.anchoredPosition(), (engine::Vector2{scenePosition.x, 0}));
    EXPECT_EQ(Win().CurrencyRewardCanvas->transform().localScale(), WinScreen_bestTime::LITE_CURRENCY_REWARD_SCALE);
    Win().Init(LevelMode::Currency, "", "");
    EXPECT_EQ(canvas.anchoredPosition(), scenePosition);
    EXPECT_EQ(Win().CurrencyRewardCanvas->transform().localScale(), (engine::Vector3{1, 1, 1}));
    // The 50 for the level plus the 12 collected during play. The lite card shows the two amounts
    // separately, the final view adds them up.
    EXPECT_EQ(Win().rewardCurrency, 62);
}

TEST_F(WinScreenBestTimeTest, TheLiteCardOfANormalLevelShowsTheTimeLarge) {
    BootPlain();
    Win().sceneObject().setActive(true);
    // Here the time comes as an argument and not from the game's timer. It is rounded to two
    // places, so 7.256 reads 7.26.
    Win().InitLite(LevelMode::Normal, 7.256f);
    EXPECT_EQ(Win().completionTimeText->text(), "7.26s");
    EXPECT_EQ(Win().completeTimeGroup->transform().localScale(), WinScreen_bestTime::LITE_COMPLETION_TIME_SCALE);
    EXPECT_EQ(Win().completeTimeCanvasRectTransform->anchoredPosition().y, 0);
    EXPECT_FALSE(Shown(Win().levelProgressBanner));
}

TEST_F(WinScreenBestTimeTest, ClosingWaitsForTheFinalViewAndAnyAdThenEndsTheLevelOnce) {
    BootPlain();
    Win().sceneObject().setActive(true);
    Win().InitLite(LevelMode::Normal, 5);
    Win().CloseWinScreen();
    EXPECT_FALSE(Win().isClosing) << "the lite card cannot be closed";
    // The same open screen passes from the lite card to the final view, which makes it closable
    // unless an ad is in progress.
    Finish(LevelMode::Normal, 5);
    Win().isProcessingAds = true;
    Win().CloseWinScreen();
    EXPECT_FALSE(Win().isClosing);
    Win().isProcessingAds = false;
    Win().CloseWinScreen();
    // The second call must do nothing, as the screen is already closing. Otherwise the win would
    // be counted twice.
    Win().CloseWinScreen();
    EXPECT_TRUE(Win().isClosing);
    EXPECT_EQ(Save().GetInt("LeveCompleteCount", 0), 1) << "the hub's end of the level ran once";
}

// The skin-unlocker screen, laid out as a scene would hold it beside the hub's screens.
struct WinScreenSkinUnlockerTest : ScreensFixture {
    // Needs a booted scene, since it hangs the screen under the hub. The root stays inactive while
    // the fields are filled in, so the screen does not start half wired; the hub activates it when
    // it shows the panel.
    void Build() {
        engine::SceneObject* root = engine::SceneObject::create("WinScreen_skinUnlocker", &Hub().sceneObject());
        root->addComponent<engine::RectTransform>();
        root->setActive(false);
        screen = root->addComponent<WinScreen_skinUnlocker>();
        screen->canvasGroup = root->addComponent<engine::CanvasGroup>();
        auto object = [&](const char* name) {
            engine::SceneObject* o = engine::SceneObject::create(name, root);
            o->addComponent<engine::RectTransform>();
            return o;
        };
        auto text = [&](const char* name) { return object(name)->addComponent<engine::Text>(); };
        screen->levelProgressBanner = object("LevelBanner");
        screen->levelText = text("Level");
        screen->levelTextShadow = text("LevelShadow");
        screen->dailyChallengeProgressBanner = object("ChallengeBanner");
        screen->dailyChallengeProgressText = text("Progress");
        screen->dailyChallengeProgressShadowText = text("ProgressShadow");
        screen->dailyChallengeGemAmountText = text("ChallengeGems");
        engine::SceneObject* doubleButton = object("Double");
        doubleButton->addComponent<engine::Image>();
        screen->doubleBtn = doubleButton->addComponent<engine::Button>();
        screen->rvIcons = object("RvIcon");
        screen->normalTouchText = object("Touch");
        screen->rewardTouchText = object("RewardTouch");
        screen->gemAmountText = text("Balance");
        screen->GetGemButton = object("GetGems");
        screen->GetGemText = text("GetGemsAmount");
        engine::SceneObject* bar = object("Bar");
        // The bar and the skin progress start hidden, and the screen shows them when they apply.
        bar->setActive(false);
        screen->rewardMultiplier = bar->addComponent<RewardMultiplier>();
        // The bar and the screen refer to each other, and both links have to be set here.
        screen->rewardMultiplier->winScreen_skinUnlocker = screen;
        engine::SceneObject* progress = object("SkinProgress");
        progress->setActive(false);
        screen->skinUnlocker = progress->addComponent<LevelProgressSkinUnlocker>();
        // From here on the hub prefers this screen. Without this line it would open the best-time
        // screen.
        Hub().winScreen_skinUnlocker = screen;
    }
    // Null until Build has run, so each test calls Build before using it.
    WinScreen_skinUnlocker* screen = nullptr;
};

TEST_F(WinScreenSkinUnlockerTest, TheHubOpensItBeforeTheBestTimeScreen) {
    BootPlain();
    Build();
    Hub().ShowWinPanel(LevelMode::Normal, "", "");
    EXPECT_TRUE(Shown(&screen->sceneObject()));
    EXPECT_FALSE(Shown(&Win().sceneObject()));
}

TEST_F(WinScreenSkinUnlockerTest, ANormalWinNamesTheLevelJustWonAndMovesTheSkinBarOn) {
    BootPlain();
    // One skin a level count unlocks, so the bar has something to move towards.
    game_testing::StartSkins({{ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=0;RequirementType=Default;RequirementValue=0;Enable=1;"},
                              {ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=1;RequirementType=LevelCount;RequirementValue=3;Enable=1;"}});
    Build();
    Translate();
    // The saved level is already the next one after a win, so the banner names 8 less 1.
    PlayerPrefsProperties::SetUserCurrLevel(8);
    GameCurrencyManager::SetCurrencyAmount(40);
    Hub().ShowWinPanel(LevelMode::Normal, "", "");
    EXPECT_EQ(screen->levelText->text(), "Level 7");
    EXPECT_EQ(screen->levelTextShadow->text(), "Level 7");
    EXPECT_EQ(screen->rewardGemAmount, 50);
    EXPECT_TRUE(Shown(screen->GetGemButton)) << "no video: the plain collect button";
    EXPECT_EQ(screen->GetGemText->text(), "50");
    EXPECT_TRUE(Shown(screen->normalTouchText));
    EXPECT_TRUE(Shown(screen->skinUnlocker));
    // The first win moves the bar one step towards the three the second skin requires.
    EXPECT_EQ(Save().GetInt(LevelProgressSkinUnlocker::PROGRESS_KEY, 0), 1);
    Seconds(1.1);
    // The balance still reads 40: the 50 gems are on offer at the collect button but not yet
    // added.
    EXPECT_EQ(screen->gemAmountText->text(), "40");
}

TEST_F(WinScreenSkinUnlockerTest, ACurrencyWinCountsTheBalanceUpFromBeforeTheLevelsGems) {
    BootPlain();
    Build();
    GameCurrencyManager::SetCurrencyGainInGame(10);
    // The balance of 100 already holds the level's gems, 50 for the win plus 10 collected, so the
    // label starts at 100 less 60. The upper bound of 42 allows for a first step of the animation.
    GameCurrencyManager::SetCurrencyAmount(100);
    Hub().ShowWinPanel(LevelMode::Currency, "", "");
    EXPECT_EQ(screen->rewardGemAmount, 60);
    EXPECT_GE(std::stoi(screen->gemAmountText->text()), 40) << "from the balance before the level's 60 gems";
    EXPECT_LE(std::stoi(screen->gemAmountText->text()), 42);
    Seconds(1.1);
    EXPECT_EQ(screen->gemAmountText->text(), "100");
}

TEST_F(WinScreenSkinUnlockerTest, AVideoMultipliesTheChallengeRewardAndAFailureSaysNoAd) {
    WithAds();
    ads->rewardedReady = true;
    BootPlain();
    Build();
    Translate();
    Hub().ShowWinPanel(LevelMode::Challenge, "", "100%");
    EXPECT_EQ(screen->rewardGemAmount, 100);
    Seconds(2.1);
    EXPECT_EQ(screen->dailyChallengeGemAmountText->text(), "100");
    screen->isProcessingAds = true;
    screen->OnClickRewardMultiplier(3);
    ads->FinishRewardedVideo(true);
    App().step();
    // The video adds the two extra shares of 100 to an empty balance. The reward field then holds
    // those 200, while the challenge label counts on to the full 300.
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 200);
    EXPECT_EQ(screen->rewardGemAmount, 200);
    EXPECT_FALSE(Shown(screen->doubleBtn));
    Seconds(1.1);
    EXPECT_EQ(screen->dailyChallengeGemAmountText->text(), "300");
    EXPECT_EQ(screen->gemAmountText->text(), "200");

    // The second request fails, so the balance keeps its 200. This screen names the absent ad in
    // its toast, where the best-time screen uses a different text.
    screen->OnClickRewardMultiplier(2);
    ads->FinishRewardedVideo(false);
    App().step();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 200);
    EXPECT_EQ(Hub().toastMessagePanel->contentText->text(), "<NoAdAvailable>");
}

TEST_F(WinScreenSkinUnlockerTest, ClosingStopsTheBarAndIsRefusedDuringAnAd) {
    BootPlain();
    Build();
    Hub().ShowWinPanel(LevelMode::Normal, "", "");
    // While an ad is in progress closing is refused outright and not remembered, so it has to be
    // asked for again afterwards.
    screen->isProcessingAds = true;
    screen->CloseWinScreen();
    EXPECT_FALSE(screen->isClosing);
    screen->isProcessingAds = false;
    screen->CloseWinScreen();
    EXPECT_TRUE(screen->isClosing);
    EXPECT_EQ(Save().GetInt("LeveCompleteCount", 0), 1);
}

}  // namespace
