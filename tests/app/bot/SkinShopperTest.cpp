/*
 * Checks how the bot spends gems: it buys the cheapest skin that is for sale and affordable, wears
 * it, and reports the wallet in words. The fixture sets up five skins with different requirements
 * and prices, and the test goes from too few gems to two purchases in a row and then to nothing
 * left to buy.
 */
#include "app/bot/SkinShopper.h"

#include "engine/core/SceneObject.h"
#include "framework/core/GlobalContext.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ProgressionManager.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;

// Row(3, "Price", 50, "0") becomes "pk_id=3;RequirementType=Price;Price=50;Enable=0;", a skin with
// a price that is withdrawn from sale.
FlightRow Row(int id, const std::string& kind, int price, const std::string& enable = "1") {
    return {ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=" + std::to_string(id) + ";RequirementType=" + kind +
                                                         ";Price=" + std::to_string(price) + ";Enable=" + enable + ";"};
}

struct SkinShopperTest : ::testing::Test {
    game_testing::GameTestApp t;
    ProgressionManager* skins = nullptr;

    void SetUp() override {
        // Skin 3 has the lowest price but is withdrawn, so the cheapest one on sale is skin 2 at
        // 120, then skin 1 at 300.
        game_testing::UseBuiltInFlight({Row(0, "Default", 0), Row(1, "Price", 300), Row(2, "Price", 120),
                                        Row(3, "Price", 50, "0"), Row(4, "AdsCount", 0)});
        Larkspan::GlobalContext::CreateGlobalContext();
        GameCurrencyManager::Initialize();
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        skins->Init();
        game_testing::UseBuiltInSkins(*skins, {game_testing::Skin(0, "A"), game_testing::Skin(1, "B"), game_testing::Skin(2, "C"),
                                               game_testing::Skin(3, "D"), game_testing::Skin(4, "E")});
    }
};

TEST_F(SkinShopperTest, TheCheapestAffordableGemSkinIsBoughtAndWorn) {
    // One gem short of skin 2 but more than the 50 of skin 3, so only the withdrawal stops a
    // purchase.
    GameCurrencyManager::SetCurrencyAmount(119);
    EXPECT_FALSE(bot::BuyAffordableSkin()) << "a withdrawn skin is not for sale";
    EXPECT_EQ(bot::DescribeWallet(std::nullopt), ", gems 119");

    GameCurrencyManager::SetCurrencyAmount(500);
    const auto first = bot::BuyAffordableSkin();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->skin, 2);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 380);
    EXPECT_TRUE(skins->CheckUnlockState(2));
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 2);
    EXPECT_EQ(bot::DescribeWallet(first), ", gems 380, bought skin 2 for 120 gems and wears it");

    // 500 - 120 leaves 380, which still covers skin 1; 380 - 300 leaves 80.
    const auto second = bot::BuyAffordableSkin();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->skin, 1);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 80);
    EXPECT_FALSE(bot::BuyAffordableSkin()) << "nothing left to buy";
}

}  // namespace
