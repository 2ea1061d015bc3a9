/*
 * Runs gift credit checks against a local server and watches the alerts the player is shown, the
 * gem balance and the stored level. A test starts a check with CheckRedeem, then either steps the
 * app until the server's listing arrives or hands the listing over through Reply, which skips the
 * network. Gems are granted by the alert's button, so the tests press it through the callback that
 * Alerts kept. An applied credit is remembered by its id, so the same listing shows nothing the
 * second time.
 */
#include "game/meta/RedeemCreditManager.h"

#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "framework/util/AlertViewHelper.h"
#include "game/meta/GameCurrencyManager.h"
#include "mantle/Static/DeviceSpy.h"
#include "online/redeem/RedeemCreditHelper.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/online/support/StepUntil.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ShippedResources.h"
#include "engine/io/Files.h"
#include "plugins/localization/LocalizationHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using game_testing::GameTestApp;

struct Alerts : Larkspan::IAlertView {
    std::vector<std::string> titles, messages, buttons;
    // Holds the newest alert's callback and is empty before the first alert. Calling it empty
    // would throw, so the tests assert the message count before they press the button.
    std::function<void()> accept;
    void ShowAlertView(const std::string& title, const std::string& message, const std::string& button,
                       std::function<void()> onYes, const std::string&, std::function<void()>) override {
        titles.push_back(title);
        messages.push_back(message);
        buttons.push_back(button);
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
        // The default answer is an empty list, so in tests that hand over their listing by Reply
        // the real request brings no credit of its own.
        server.reply("/API_REDEEM_CREDITS", Larkspan::testing::replyOf(200, R"({"status":"ok","result":[]})"));
        Larkspan::AlertViewHelper::Instance().SetAlertViewAdapter(alerts);
        Larkspan::GlobalContext::CreateGlobalContext();
        GameCurrencyManager::Initialize();
    }
    std::size_t Requests() const { return server.requests("/API_REDEEM_CREDITS").size(); }
    // The server's list of one unclaimed credit for this device (the check names it by this id).
    static std::string Listing(const std::string& type, int amount, const std::string& id) {
        // The amount goes in as a bare number, so -30 reads "amount":-30. Type and id are pasted
        // in without escaping and must not hold quotes or backslashes.
        return R"({"status":"ok","result":[{"appName":"tower","uid":")" + Larkspan::Mantle::DeviceSpy::IDFV() +
               R"(","claimed":"0","type":")" + type + R"(","amount":)" + std::to_string(amount) +
               R"(,"metaData":"","id":")" + id + R"("}]})";
    }
    // The reply to the check in flight, as if the server had sent it.
    void Reply(const std::string& type, int amount, const std::string& id) {
        Larkspan::RedeemCreditHelper::Instance().OnRedeemFinished(true, Listing(type, amount, id), "");
    }
};

TEST_F(RedeemCreditManagerTest, AGemCreditIsGrantedOnTheButtonOnceAndTheCheckRepeats) {
    // Stays in place for the repeated check too, so the server goes on offering c1 after the
    // grant.
    server.reply("/API_REDEEM_CREDITS", Larkspan::testing::replyOf(200, Listing("coin", 50, "c1")));
    const int before = GameCurrencyManager::CurrencyAmount();
    RedeemCreditManager::Instance().CheckRedeem();
    ASSERT_TRUE(Larkspan::testing::stepUntil(t.app, [&] { return !alerts->messages.empty(); }));
    ASSERT_EQ(alerts->messages.size(), 1u);
    EXPECT_NE(alerts->messages[0].find("50"), std::string::npos);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), before) << "granted on the button";
    alerts->accept();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), before + 50);
    // The count alone could reach 2 before the second answer has been handled, and the checks
    // below would then pass too early; hence the wait for the transfers to settle as well.
    ASSERT_TRUE(Larkspan::testing::stepUntil(t.app, [&] { return Requests() == 2 && Larkspan::testing::transfersSettled(); }));
    EXPECT_EQ(alerts->messages.size(), 1u) << "the server still lists it, the game never grants it again";
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), before + 50);
}

TEST_F(RedeemCreditManagerTest, ANegativeGemCreditTakesNoGems) {
    // With 40 gems to start from, a credit applied as it stands would leave 10.
    GameCurrencyManager::SetCurrencyAmount(40);
    engine::LogCapture log;
    RedeemCreditManager::Instance().CheckRedeem();
    Reply("coin", -30, "c2");
    ASSERT_EQ(alerts->messages.size(), 1u);
    alerts->accept();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 40);
    EXPECT_TRUE(log.contains("a gem credit of -30 gives nothing"));
}

TEST_F(RedeemCreditManagerTest, ALevelJumpOfZeroSetsLevelOneAtOnce) {
    RedeemCreditManager::Instance().CheckRedeem();
    Reply("playerLevel", 0, "l1");
    // The -1 is what a missing key would read as, so 1 proves that the level was stored, and
    // before any button was pressed.
    EXPECT_EQ(t.Store().GetInt("User_Level", -1), 1);
    ASSERT_EQ(alerts->messages.size(), 1u);
}

TEST_F(RedeemCreditManagerTest, AnUnknownCreditShowsTheMessageAndAsksAgainAtOnce) {
    server.reply("/API_REDEEM_CREDITS", Larkspan::testing::replyOf(200, Listing("mystery", 3, "m1")));
    RedeemCreditManager::Instance().CheckRedeem();
    ASSERT_TRUE(Larkspan::testing::stepUntil(t.app, [&] { return !alerts->messages.empty(); }));
    // No button is pressed in this test, so the second request below cannot come from one.
    ASSERT_EQ(alerts->messages.size(), 1u);
    // Asked again at once; the credit is marked applied, so the same listing shows nothing more.
    ASSERT_TRUE(Larkspan::testing::stepUntil(t.app, [&] { return Requests() == 2 && Larkspan::testing::transfersSettled(); }));
    EXPECT_EQ(alerts->messages.size(), 1u);
    RedeemCreditManager::Instance().CheckRedeem();
    Larkspan::RedeemCreditHelper::Instance().OnRedeemFinished(false, "", "0:offline");
    EXPECT_EQ(alerts->messages.size(), 1u) << "a failure shows nothing";
}

// What a player reads, with the table the game ships.
TEST_F(RedeemCreditManagerTest, EachAlertReadsInWordsWithTheShippedTable) {
    Larkspan::LocalizationHelper::UpdateCsv(
        engine::Files::readText((test_support::shippedResources() / "Localization.txt").string()).value);
    struct Case {
        const char* type;
        int amount;
        const char* message;
    };
    const Case cases[] = {
        {"coin", 50, "Your gift code was redeemed:\n\n50 gems"},
        {"playerLevel", 7, "Your gift code was redeemed:\n\n\nJump to level 7"},
        {"mystery", 3, "Your gift code was redeemed:\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Emptied for each case, so that a count of 1 and index 0 below belong to this alert
        // alone.
        alerts->titles.clear();
        alerts->messages.clear();
        alerts->buttons.clear();
        RedeemCreditManager::Instance().CheckRedeem();
        // The ids differ (coin1, playerLevel1, mystery1), since a credit already applied would
        // show no alert.
        Reply(c.type, c.amount, std::string(c.type) + "1");
        ASSERT_EQ(alerts->messages.size(), 1u);
        EXPECT_EQ(alerts->titles[0], "Gift received");
        EXPECT_EQ(alerts->messages[0], c.message);
        EXPECT_EQ(alerts->buttons[0], "OK");
    }
}

}  // namespace
