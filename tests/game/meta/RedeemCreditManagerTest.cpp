#include "game/meta/RedeemCreditManager.h"

#include "framework/core/GlobalContext.h"
#include "framework/util/AlertViewHelper.h"
#include "game/meta/GameCurrencyManager.h"
#include "online/redeem/RedeemCreditHelper.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using game_testing::GameTestApp;

struct Alerts : Larkspan::IAlertView {
    std::vector<std::string> messages;
    std::function<void()> accept;
    void ShowAlertView(const std::string&, const std::string& message, const std::string&, std::function<void()> onYes,
                       const std::string&, std::function<void()>) override {
        messages.push_back(message);
        accept = std::move(onYes);
    }
};

struct RedeemCreditManagerTest : ::testing::Test {
    GameTestApp t;
    Larkspan::testing::SigningServer server{"k1k2k3"};
    std::shared_ptr<Alerts> alerts = std::make_shared<Alerts>();
    RedeemCreditManagerTest() {
        Larkspan::testing::useTestEnvironment();
        Larkspan::testing::pointEndpointsAt(server);
        server.reply("/API_REDEEM_CREDITS", Larkspan::testing::replyOf(200, R"({"status":"ok","result":[]})"));
        Larkspan::AlertViewHelper::Instance().SetAlertViewAdapter(alerts);
        Larkspan::GlobalContext::CreateGlobalContext();
        GameCurrencyManager::Initialize();
    }
    std::size_t Requests() const { return server.requests("/API_REDEEM_CREDITS").size(); }
    // The reply to the check in flight, as if the server had sent it.
    void Reply(const std::string& type, int amount, const std::string& id) {
        Larkspan::RedeemCreditHelper& helper = Larkspan::RedeemCreditHelper::Instance();
        helper.OnRedeemFinished(true,
                                R"({"status":"ok","result":[{"appName":"tower","uid":")" + helper.Udid() +
                                    R"(","claimed":"0","type":")" + type + R"(","amount":)" + std::to_string(amount) +
                                    R"(,"metaData":"","id":")" + id + R"("}]})",
                                "");
    }
};

TEST_F(RedeemCreditManagerTest, AGemCreditIsGrantedOnTheButtonOnceAndTheCheckRepeats) {
    const int before = GameCurrencyManager::CurrencyAmount();
    RedeemCreditManager::Instance().CheckRedeem();
    ASSERT_TRUE(Larkspan::testing::pumpUntil(t.app, [&] { return Requests() == 1; }));
    Reply("coin", 50, "c1");
    ASSERT_EQ(alerts->messages.size(), 1u);
    EXPECT_NE(alerts->messages[0].find("50"), std::string::npos);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), before) << "granted on the button";
    alerts->accept();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), before + 50);
    ASSERT_TRUE(Larkspan::testing::pumpUntil(t.app, [&] { return Requests() == 2; }));
    Reply("coin", 50, "c1");
    EXPECT_EQ(alerts->messages.size(), 1u) << "the server still lists it, the game never grants it again";
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), before + 50);
}

TEST_F(RedeemCreditManagerTest, ALevelJumpOfZeroSetsLevelOneAtOnce) {
    RedeemCreditManager::Instance().CheckRedeem();
    Reply("playerLevel", 0, "l1");
    EXPECT_EQ(t.Store().GetInt("User_Level", -1), 1);
    ASSERT_EQ(alerts->messages.size(), 1u);
}

TEST_F(RedeemCreditManagerTest, AnUnknownCreditShowsTheMessageAndAsksAgainAtOnce) {
    RedeemCreditManager::Instance().CheckRedeem();
    ASSERT_TRUE(Larkspan::testing::pumpUntil(t.app, [&] { return Requests() == 1; }));
    Reply("mystery", 3, "m1");
    ASSERT_EQ(alerts->messages.size(), 1u);
    ASSERT_TRUE(Larkspan::testing::pumpUntil(t.app, [&] { return Requests() == 2; }));
    Larkspan::RedeemCreditHelper::Instance().OnRedeemFinished(false, "", "0:offline");
    EXPECT_EQ(alerts->messages.size(), 1u) << "a failure shows nothing";
}

}  // namespace
