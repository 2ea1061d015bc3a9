#include "app/bot/TowerRun.h"

#include "ads/manager/AdsManager.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "game/tower/GameController.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

engine::testing::TestAppOptions Options() {
    engine::testing::TestAppOptions options;
    options.resourcesFolder = test_support::shippedResources().string();
    return options;
}

using Screens = std::vector<std::string>;

// The whole game as ./play runs it, offline on the virtual clock, with the shipped content, a
// scripted ads client and a built-in flight that lets an interstitial show one second apart; the
// bot plays and answers the screens from what they show.
struct MainRoadTest : ::testing::Test {
    engine::testing::TestApp app{Options()};
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    bot::TowerRun run{app.input(), [this] { app.step(); }};

    MainRoadTest() {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        game_testing::UseBuiltInFlight({{"GameConfig", "pk_name=AppOpenAdMaxWaitSec;value=3;"},
                                        {"GameConfig", "pk_name=adShowInterstitialDelay;value=1;"},
                                        {"EnableFeatures", "pk_name=EnableNewUi;value=0;"}});
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app.boot(Orchard::GameScenes::BOOTSTRAP);
    }
    Larkspan::SaveDataHelper& Save() { return Larkspan::SaveDataHelper::Instance(); }
    static bool Switch(const char* key, bool defaultValue) {
        return Larkspan::FlightHelper::GetValue<bool>("EnableFeatures", key, "value", defaultValue, false);
    }
};

TEST_F(MainRoadTest, TheWinRoadEndsInAReloadThatAppliesTheWaitingFlight) {
    ads->rewardedReady = true;
    ads->interstitialReady = true;
    ads->interstitialClosesAtOnce = true;
    ASSERT_TRUE(run.WaitForGame());
    // A player with a level behind them: the interstitial after the lite card may show.
    Save().SetInt("LeveCompleteCount", 1);
    const int level = PlayerPrefsProperties::UserCurrLevel();
    auto won = run.PlayLevel();
    ASSERT_TRUE(won && won->won) << (won ? bot::TowerRun::Describe(*won) : "no end");
    EXPECT_EQ(won->screens, (Screens{"menu", "hud", "lite win", "win"})) << bot::TowerRun::Describe(*won);
    EXPECT_EQ(ads->CallCount("ShowInterstitialAd"), 1) << "the interstitial between the lite card and the win screen";
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), level + 1);

    // The multiplier bar: the bot stops the arrow and watches the video.
    const int before = GameCurrencyManager::CurrencyAmount();
    ASSERT_TRUE(run.Press("CLAIM"));
    for (int i = 0; i < 150 && ads->CallCount("ShowRewardedVideoAd") == 0; ++i) app.step();
    ASSERT_EQ(ads->CallCount("ShowRewardedVideoAd"), 1) << "the video after the 2 s hint";
    ads->FinishRewardedVideo(true);
    app.step();
    const int extra = GameCurrencyManager::CurrencyAmount() - before;
    EXPECT_GE(extra, 50) << "at least x2 of the level-end reward of 50";
    EXPECT_EQ(extra % 50, 0);
    EXPECT_LE(extra, 200);

    // A flight downloaded now waits for the next scene load: no lite card from then on.
    Larkspan::GlobalContext::Flight().OnFlightDownloaded(
        true, game_testing::FlightReply(7, {{"EnableFeatures", "pk_name=EnableLiteWinGameEndScreen;value=False;"}}, "h7"), "");
    EXPECT_TRUE(Switch("EnableLiteWinGameEndScreen", true));
    ASSERT_TRUE(run.NextLevel());
    EXPECT_FALSE(Switch("EnableLiteWinGameEndScreen", true));
    EXPECT_EQ(Save().GetInt("LeveCompleteCount", 0), 2);
    EXPECT_EQ(Save().GetInt("LevelCompleteCountDaily", 0), 1);
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), level + 1);

    auto next = run.PlayLevel();
    ASSERT_TRUE(next && next->won);
    EXPECT_EQ(next->screens, (Screens{"menu", "hud", "win"})) << bot::TowerRun::Describe(*next);
}

TEST_F(MainRoadTest, TheLossRoadDeclinesTheReviveAndStartsTheNextGame) {
    ads->rewardedReady = true;
    ASSERT_TRUE(run.WaitForGame());
    // A first level gives the running score the revive offer asks for.
    auto first = run.PlayLevel();
    ASSERT_TRUE(first && first->won);
    ASSERT_TRUE(run.NextLevel());
    const int level = PlayerPrefsProperties::UserCurrLevel();
    run.Bot().LoseOnPurpose();
    std::vector<std::string> counted;
    auto lost = run.PlayLevel(60000, [&] {
        // The countdown as the player reads it, one second apart, then "No thanks".
        for (int i = 0; i < 3; ++i) {
            for (const char* digit : {"5", "4", "3", "2", "1"})
                if (run.Screen().Shows(digit)) counted.push_back(digit);
            run.Frames(60);
        }
        return false;
    });
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->won);
    EXPECT_EQ(counted, (std::vector<std::string>{"5", "4", "3"}));
    EXPECT_EQ(lost->screens, (Screens{"menu", "hud", "revive offer", "lite game over", "game over"}))
        << bot::TowerRun::Describe(*lost);
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 0);
    // The final count-up settles on the score.
    run.Frames(120);
    EXPECT_TRUE(run.Screen().Shows(std::to_string(lost->score)));
    const GameController* before = GameController::instance;
    ASSERT_TRUE(run.NextLevel());
    EXPECT_NE(GameController::instance, before);
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), level) << "a loss plays the same level again";
    EXPECT_EQ(Save().GetInt("playerScore", -1), 0);
}

}  // namespace
