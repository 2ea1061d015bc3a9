/*
 * Puts rows of the EnableFeatures table into a built-in flight and checks when the EnableNewUi
 * switch reads as on. Rows go in after the app fixture is built and before the switch is read.
 */
#include "game/core/FeatureSwitches.h"

#include "engine/log/Log.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::GameTestApp;

TEST(FeatureSwitchesTest, EnableNewUiIsOnForTrueAndOneOnly) {
    struct Case {
        const char* row;  // empty: no row
        bool on;
    };
    const Case cases[] = {
        {"pk_id=EnableNewUi;value=True;", true}, {"pk_id=EnableNewUi;value=1;", true},
        {"pk_id=EnableNewUi;value=true;", true}, {"pk_id=EnableNewUi;value= True ;", true},
        {"pk_id=EnableNewUi;value=0;", false},   {"pk_id=EnableNewUi;value=False;", false},
        {"pk_id=EnableNewUi;value=2;", false},   {"pk_id=EnableNewUi;value=yes;", false},
        {"pk_id=EnableNewUi;value=;", false},    {"", false},
    };
    for (const auto& c : cases) {
        GameTestApp t;
        std::vector<game_testing::FlightRow> rows = {{"EnableFeatures", "pk_id=Other;value=1;"}};
        // An empty text adds no row, so the last case reads a table that holds only the Other row
        // and expects off.
        if (*c.row) rows.push_back({"EnableFeatures", c.row});
        game_testing::UseBuiltInFlight(rows);
        SCOPED_TRACE(c.row);
        EXPECT_EQ(FeatureSwitches::EnableNewUi(), c.on);
    }
}

TEST(FeatureSwitchesTest, AnUnreadableCellIsLoggedAndOff) {
    GameTestApp t;
    game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=EnableNewUi;value=sometimes;"}});
    // The capture exists before the read because the read itself logs the bad cell.
    engine::LogCapture log;
    EXPECT_FALSE(FeatureSwitches::EnableNewUi());
    EXPECT_TRUE(log.contains("EnableNewUi"));
}

}  // namespace
