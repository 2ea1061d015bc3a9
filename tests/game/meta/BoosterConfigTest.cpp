/*
 * Gives BoosterConfig rows of the remote table and checks the factors, prices and level it hands
 * back, above all for values it must refuse. Each test goes through Start, which builds a new app,
 * installs the rows and then creates the global context, and reads the config through its
 * singleton afterwards. What is missing or refused comes back as a default: 1.5 for a speed
 * factor, 3 seconds of invincibility, and 10, 20 and 20 for the prices.
 */
#include "game/meta/BoosterConfig.h"

#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;

// Without a cost the row has no cost column at all: ("SpeedUpBoost", "10") becomes
// "pk_id=SpeedUpBoost;value=10;".
FlightRow Booster(const std::string& row, const std::string& value, const std::string& cost = "") {
    return {BoosterConfig::TABLE, "pk_id=" + row + ";value=" + value + ";" + (cost.empty() ? "" : "cost=" + cost + ";")};
}

struct BoosterConfigTest : ::testing::Test {
    std::optional<game_testing::GameTestApp> t;
    void Start(const std::vector<FlightRow>& rows) {
        t.reset();
        t.emplace();
        game_testing::UseBuiltInFlight(rows);
        Larkspan::GlobalContext::CreateGlobalContext();
    }
};

TEST_F(BoosterConfigTest, TheTableGivesFactorsPricesAndTheirDefaults) {
    Start({Booster("SpeedUpBoost", "2", "15"), Booster("InvicibleTimeSec", "4", "-5"), Booster("BoostEnable", "3")});
    BoosterConfig& config = BoosterConfig::Instance();
    EXPECT_EQ(config.SpeedUpBoost(), 2.0f);
    EXPECT_EQ(config.LongerTurboBoost(), 1.5f);
    EXPECT_EQ(config.InvicibleTimeSec(), 4.0f);
    EXPECT_EQ(config.BoostEnableLevel(), 3);
    EXPECT_EQ(config.BoosterPrices(), (std::vector<int>{15, 20, 20})) << "a negative price gives the default";
    EXPECT_EQ(config.GetBoosterCost(BoosterType::SpeedUp), 15);
    // Type 7 lies past the three prices and costs 0.
    EXPECT_EQ(config.GetBoosterCost(static_cast<BoosterType>(7)), 0);
    Start({});
    EXPECT_EQ(BoosterConfig::Instance().BoosterPrices(), (std::vector<int>{10, 20, 20})) << "no table at all";
}

TEST_F(BoosterConfigTest, APriceAtTheIntMaximumStaysThePrice) {
    // 2147483600 lies between the neighbouring floats 2147483520 and 2147483648, so a price that
    // passed through a float would come back changed.
    Start({Booster("SpeedUpBoost", "2", "2147483647"), Booster("LongerTurboBoost", "2", "2147483600")});
    EXPECT_EQ(BoosterConfig::Instance().BoosterPrices(), (std::vector<int>{2147483647, 2147483600, 20}));
    EXPECT_EQ(BoosterConfig::Instance().GetBoosterCost(BoosterType::SpeedUp), 2147483647);
}

TEST_F(BoosterConfigTest, SpeedFactorsPastTheBoundGiveTheDefault) {
    // The first two are finite floats, so a check for infinity alone would let them through; 11 is
    // just past the bound of 10.
    for (const char* value : {"1e30", "3.4e38", "-2", "11"}) {
        SCOPED_TRACE(value);
        Start({Booster("SpeedUpBoost", value), Booster("LongerTurboBoost", value)});
        engine::LogCapture log;
        EXPECT_EQ(BoosterConfig::Instance().SpeedUpBoost(), 1.5f);
        EXPECT_EQ(BoosterConfig::Instance().LongerTurboBoost(), 1.5f);
        EXPECT_TRUE(log.contains("BoosterConfig.SpeedUpBoost"));
    }
    Start({Booster("SpeedUpBoost", "10")});
    EXPECT_EQ(BoosterConfig::Instance().SpeedUpBoost(), 10.0f) << "the bound itself is taken";
}

TEST_F(BoosterConfigTest, AnInvincibilityTimeThatIsNoNumberGivesTheDefault) {
    // "inf" reads as a float but is refused, and a factor of 0 is refused like a negative one.
    Start({Booster("InvicibleTimeSec", "inf"), Booster("SpeedUpBoost", "0")});
    EXPECT_EQ(BoosterConfig::Instance().InvicibleTimeSec(), 3.0f);
    EXPECT_EQ(BoosterConfig::Instance().SpeedUpBoost(), 1.5f);
}

}  // namespace
