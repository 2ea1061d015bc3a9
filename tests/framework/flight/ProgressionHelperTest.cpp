/*
 * Checks the items that the progression helper builds from the "ProgressionUnlocks" flight table,
 * where a row ties an item to a kind of progress and the value it needs. Row texts are wrapped in
 * a server envelope, registered as the "flight" resource and loaded by the flight data; the helper
 * then reads the loaded table. The tests load a flight before they first ask for the helper, and a
 * later flight reaches it only through a download event.
 */
#include "framework/flight/ProgressionHelper.h"

#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/framework/http/SigningServer.h"

#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

// Makes one summaryData entry per row, all with the same dataType. Rows go into the JSON
// unescaped, so a row text must hold no quote or backslash.
std::string unlockFlight(const std::vector<std::string>& rows) {
    std::string summary;
    for (const auto& row : rows) {
        if (!summary.empty()) summary += ",";
        summary += R"({"dataType":"ProgressionUnlocks","dataValue":")" + row + R"("})";
    }
    return testing::okEnvelope(R"({"flight":4,"summaryData":[)" + summary + "]}");
}

// Red and Blue need 3 and 5 of progress type 1, Trail needs 1 of type 2. Item id 1 occurs under
// both item types, so only the pair of type and id names an item.
const std::vector<std::string> kRows{
    "pk_id=a;unlockType=1;unlockValue=3;itemType=10;itemId=1;displayName=Red;assetName=ball_red;",
    "pk_id=b;unlockType=1;unlockValue=5;itemType=10;itemId=2;displayName=Blue;assetName=ball_blue;",
    "pk_id=c;unlockType=2;unlockValue=1;itemType=20;itemId=1;displayName=Trail;assetName=trail;",
};

std::vector<std::string> names(const std::vector<UnlockableItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.displayName);
    return out;
}

// The reload reads the resource, so the text has to be added first. The helper is not told of it
// and keeps its items until a download event.
void useFlight(const std::string& text) {
    engine::Resources::add("flight", text);
    GlobalContext::Flight().ReloadFlightData();
}

class ProgressionHelperTest : public ::testing::Test {
protected:
    // Drops the text that useFlight registered, so that it does not stay for the next test.
    void TearDown() override { engine::Resources::remove("flight"); }
    engine::testing::TestApp app;
    engine::LogCapture log;
};

TEST_F(ProgressionHelperTest, ItemsUnlockWhenTheirTypesProgressReachesTheirValue) {
    useFlight(unlockFlight(kRows));
    ProgressionHelper& helper = ProgressionHelper::Instance();

    struct Step {
        int progressOfType1;
        std::vector<std::string> unlocked;
        bool redUnlocked;
    };
    // The limit is inclusive: 3 already unlocks Red, 4 changes nothing and 5 adds Blue. The
    // single-item query has to agree with the list at each step.
    for (const Step& s : std::vector<Step>{{0, {}, false}, {3, {"Red"}, true}, {4, {"Red"}, true}, {5, {"Red", "Blue"}, true}}) {
        helper.SetProgress(1, s.progressOfType1);
        EXPECT_EQ(helper.GetProgress(1), s.progressOfType1);
        EXPECT_EQ(names(helper.GetAllUnlockedItems(1)), s.unlocked) << s.progressOfType1;
        EXPECT_EQ(helper.IsUnlocked(10, 1), s.redUnlocked) << s.progressOfType1;
    }
    // Progress is also written to the save data under a key that ends in the type number; 5 is the
    // last step's value.
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("Larkspan_Progression_PROGRESS_1", -1), 5);

    // Progress counts per type: the 5 reached for type 1 does nothing for Trail, while one
    // increase of type 2 from 0 to 1 meets its value.
    EXPECT_FALSE(helper.IsUnlocked(20, 1));
    helper.IncreaseProgress(2);
    EXPECT_EQ(helper.GetProgress(2), 1);
    EXPECT_TRUE(helper.IsUnlocked(20, 1));
    EXPECT_EQ(helper.GetUnlockableItem(20, 1).assetName, "trail");
    EXPECT_TRUE(helper.GetAllUnlockedItems(7).empty());
    EXPECT_FALSE(log.contains("Progression>"));
}

TEST_F(ProgressionHelperTest, UnknownItemIsAPlaceholderThatStaysLocked) {
    useFlight(unlockFlight(kRows));
    ProgressionHelper& helper = ProgressionHelper::Instance();
    UnlockableItem item = helper.GetUnlockableItem(10, 9);
    EXPECT_EQ(item.unlockType, -1);
    // The largest 32-bit int, so ordinary progress stays below it.
    EXPECT_EQ(item.unlockValue, 2147483647);
    EXPECT_EQ(item.itemType, -1);
    EXPECT_EQ(item.itemId, -1);
    EXPECT_EQ(item.displayName, "");
    EXPECT_TRUE(log.contains("Progression> Invalid item: itemType = 10, itemId = 9"));
    // Even progress for the placeholder's own type -1 leaves the unknown item locked, as 1000 is
    // far below the value above.
    helper.SetProgress(-1, 1000);
    EXPECT_FALSE(helper.IsUnlocked(99, 1));
}

TEST(ProgressionHelperTable, ProblemsAreLoggedAndLeaveWhatTheRulesSay) {
    struct Case {
        std::vector<std::string> rows;
        bool withTable;
        std::vector<std::string> errors;
        std::vector<std::string> type1Items;  // with progress high enough for all
    };
    // In the first case the second row does have assetName, yet one row without it is enough to
    // leave no items. The third case repeats item (10, 2): an error is logged, but Dup is still
    // listed beside Blue.
    const std::vector<Case> cases{
        {{"pk_id=a;unlockType=1;unlockValue=0;itemType=10;itemId=1;displayName=Red;", kRows[1]},
         true,
         {"Progression> Flight table doesn't have 'assetName' column"},
         {}},
        {{"pk_id=a;unlockValue=0;itemId=1;displayName=Red;"},
         true,
         {"Progression> Flight table doesn't have 'unlockType' column",
          "Progression> Flight table doesn't have 'itemType' column",
          "Progression> Flight table doesn't have 'assetName' column"},
         {}},
        {{kRows[0], kRows[1], "pk_id=d;unlockType=1;unlockValue=0;itemType=10;itemId=2;displayName=Dup;assetName=x;",
          kRows[2]},
         true,
         {"Progression> Load flight data failed: error = "},
         {"Red", "Blue", "Dup"}},
        {{}, false, {"Progression> Flight doesn't have 'ProgressionUnlocks' table"}, {}},
    };
    for (const Case& c : cases) {
        engine::testing::TestApp fresh;
        // Has to exist before the helper is fetched, or the lines written while the table is read
        // would be missed.
        engine::LogCapture lines;
        if (c.withTable)
            useFlight(unlockFlight(c.rows));
        else
            useFlight(testing::okEnvelope(R"({"flight":4,"summaryData":[]})"));
        ProgressionHelper& helper = ProgressionHelper::Instance();
        for (const auto& e : c.errors) EXPECT_EQ(lines.count(e), 1) << e;
        helper.SetProgress(1, 100);
        EXPECT_EQ(names(helper.GetAllUnlockedItems(1)), c.type1Items);
        // This test has no fixture whose TearDown would remove the resource, so each case does it
        // here.
        engine::Resources::remove("flight");
    }
}

TEST_F(ProgressionHelperTest, ReadsTheTableAgainOnEveryDownloadEvent) {
    useFlight(unlockFlight({kRows[0]}));
    ProgressionHelper& helper = ProgressionHelper::Instance();
    // 10 is enough for Blue as well, so Blue can be absent below only because its row has not been
    // read.
    helper.SetProgress(1, 10);
    EXPECT_EQ(names(helper.GetAllUnlockedItems(1)), (std::vector<std::string>{"Red"}));

    useFlight(unlockFlight(kRows));
    EXPECT_EQ(names(helper.GetAllUnlockedItems(1)), (std::vector<std::string>{"Red"}));
    // The event's text is no table, so the new rows must come from the flight loaded above.
    EventCenter::PostEvent(OnFlightDownloadedEvent(false, 4, "whatever it says"));
    EXPECT_EQ(names(helper.GetAllUnlockedItems(1)), (std::vector<std::string>{"Red", "Blue"}));
}

}  // namespace
}  // namespace Larkspan
