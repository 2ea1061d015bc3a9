#include "analytics/localytics/Localytics.h"

#include "ads/manager/AdsEvents.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/localytics/AnalyticsEvents.h"
#include "analytics/localytics/IGameAnalyticsFacts.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/support/InstalledForTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Larkspan::HalcyonHelper;
using Larkspan::SaveDataHelper;

struct LocalyticsTest : ::testing::Test {
    engine::testing::TestApp app;
    void SetUp() override { Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}}); }
    const std::vector<HalcyonHelper::Log>& Logs() { return HalcyonHelper::Instance().PendingLogs(); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& log : Logs()) names.push_back(log.eventName);
        return names;
    }
};

TEST_F(LocalyticsTest, EveryEventCarriesThePlayersBasicAttributes) {
    SaveDataHelper& store = SaveDataHelper::Instance();
    store.SetInt("Game_Count", 4);
    store.SetInt("User_Level", 9);
    store.SetInt("Session_Count", 3);
    store.SetInt("Currency_Amount", 250);
    Localytics::Log_InteractWithMenu("Setting");
    ASSERT_EQ(Logs().size(), 1u);
    const auto& log = Logs()[0];
    EXPECT_EQ(log.eventName, "InteractWithButton");
    EXPECT_EQ(log.attributes, (std::map<std::string, std::string>{{"button_name", "Setting"},
                                                                  {"game_count", "4"},
                                                                  {"user_level", "9"},
                                                                  {"session_count", "3"},
                                                                  {"flight", "-1"},
                                                                  {"coin_bal", "250"}}));
}

TEST_F(LocalyticsTest, EventTableRows) {
    SaveDataHelper::Instance().SetInt("playerScore", 77);
    Localytics::Log_SkinUnlocked(0);
    Localytics::Log_SkinUnlocked(5);
    Localytics::Log_BuyBooster(7);
    Localytics::Log_BuyBooster(1);
    Localytics::Log_UseBooster(true, false, true);
    Localytics::Log_Share();
    Localytics::Log_RateUs(2, "false");
    Localytics::Log_SelectLevel(12);
    Localytics::Log_CurrencyPurchase(12, "skin", "fail", 375);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Skin_Unlocked", "Buy booster", "Buy booster", "Use_Booster", "Share",
                                                 "Rate_Us", "Select_Level", "Soft_Currency_Purchase"}))
        << "skin 0 logs nothing";
    EXPECT_EQ(Logs()[1].attributes.at("buy_booster"), "");
    EXPECT_EQ(Logs()[2].attributes.at("buy_booster"), "longer turbo");
    EXPECT_EQ(Logs()[3].attributes.at("use_speed_up"), "True");
    EXPECT_EQ(Logs()[3].attributes.at("use_longer_turbo"), "False");
    EXPECT_EQ(Logs()[3].attributes.at("level"), "1");
    EXPECT_EQ(Logs()[4].attributes.at("current_score"), "77");
    EXPECT_EQ(Logs()[5].attributes.at("is_rewarded"), "false");
    EXPECT_EQ(Logs()[6].attributes.at("selected_level"), "12");
    EXPECT_EQ(Logs()[7].attributes.at("item_id"), "12");
    EXPECT_EQ(Logs()[7].attributes.at("type"), "skin");
    EXPECT_EQ(Logs()[7].attributes.at("state"), "fail");
    EXPECT_EQ(Logs()[7].attributes.at("value"), "375");
}

struct Facts final : Larkspan::IGameAnalyticsFacts {
    int CurrentLevelId() override { return 1003; }
    std::string GameMode() override { return "bonus_level"; }
};

TEST_F(LocalyticsTest, OneGameCompleteFollowsEachGameStart) {
    Facts facts;
    Larkspan::testing::InstalledForTest<Larkspan::IGameAnalyticsFacts> installed(&facts);
    Localytics::pressGameStartDateTime() = engine::DateTime::now();
    for (int i = 0; i < 150; ++i) app.step(0.02);
    Localytics::Log_GameStart();
    EXPECT_EQ(engine::Settings::getInt("loggamestart", 0), 1);
    for (int i = 0; i < 10; ++i) app.step(1.0);
    Localytics::Log_GameComplete(true);
    Localytics::Log_GameComplete(true);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Game_Start", "Game_Complete"}));
    EXPECT_EQ(Logs()[0].attributes.at("loading_time"), "3");
    EXPECT_EQ(Logs()[0].attributes.at("level_id"), "1003");
    EXPECT_EQ(Logs()[0].attributes.at("game_mode"), "bonus_level");
    EXPECT_EQ(Logs()[0].attributes.at("rv_ready"), "no fill");
    EXPECT_EQ(Logs()[1].attributes.at("time_sec"), "10");
    EXPECT_EQ(Logs()[1].attributes.at("victory"), "True");
    EXPECT_EQ(Logs()[1].attributes.at("day_of_playing"), "1");
}

TEST_F(LocalyticsTest, RegisteredListenersLogPopupAnswersAndAdEvents) {
    Localytics::RegisterEvents();
    Localytics::RegisterEvents();
    OnInteractPopupEvent answer;
    answer.player_choice = "yes";
    answer.type = "refund";
    answer.value = "25";
    Larkspan::EventCenter::PostEvent(answer);
    answer.value = "lots";
    engine::LogCapture log;
    Larkspan::EventCenter::PostEvent(answer);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Interact_With_Popup", "Interact_With_Popup"})) << "registered once";
    EXPECT_EQ(Logs()[0].attributes.at("value"), "25");
    EXPECT_EQ(Logs()[1].attributes.at("value"), "0");
    EXPECT_TRUE(log.contains("lots"));

    OnAdsEventV2 paid;
    paid.adFormat = AdFormat::Rewarded;
    paid.state = AdsState::Success;
    paid.value = 0.0025;
    Larkspan::EventCenter::PostEvent(paid);
    EXPECT_EQ(Logs().back().eventName, "LTV_Ad_Video");
    EXPECT_EQ(Logs().back().attributes.at("value"), "2.5");
    EXPECT_EQ(Logs().back().attributes.at("count"), "1");
    EXPECT_EQ(Logs().back().attributes.at("state"), "success");
}

TEST_F(LocalyticsTest, AppOpenCountTodayRestartsOnANewLocalDay) {
    OnAdsEventV2 success;
    success.adFormat = AdFormat::AppOpen;
    success.state = AdsState::Success;
    Localytics::Log_AllAds(success);
    Localytics::Log_AllAds(success);
    EXPECT_EQ(Logs().back().attributes.at("count_today"), "2");
    for (int i = 0; i < 25; ++i) app.clock().advance(3600);
    OnAdsEventV2 attempt = success;
    attempt.state = AdsState::Attempt;
    Localytics::Log_AllAds(attempt);
    EXPECT_EQ(Logs().back().attributes.at("count_today"), "2") << "an attempt only stamps the time";
    Localytics::Log_AllAds(success);
    EXPECT_EQ(Logs().back().attributes.at("count_today"), "3") << "the attempt stamped today";
    EXPECT_EQ(Logs().back().attributes.at("count"), "3");
    for (int i = 0; i < 25; ++i) app.clock().advance(3600);
    Localytics::Log_AllAds(success);
    EXPECT_EQ(Logs().back().attributes.at("count_today"), "1");
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("AppOpenAdCount", 0), 4);
}

TEST_F(LocalyticsTest, CustomDimensionsAreLowerCased) {
    HalcyonHelper::Instance().SetCustomDimension("Game_Count", engine::Value("3"));
    Localytics::InitCustomDimensions();
    const auto& dims = HalcyonHelper::Instance().CustomDimensions();
    EXPECT_EQ(dims.at("game_count"), engine::Value("3"));
    EXPECT_EQ(dims.at("is_led"), engine::Value(false));
    EXPECT_EQ(dims.at("total_ram"), engine::Value(4096));
    EXPECT_EQ(dims.at("flight_number"), engine::Value("-1"));
}

}  // namespace
