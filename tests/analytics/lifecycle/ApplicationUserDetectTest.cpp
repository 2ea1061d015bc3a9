/*
 * Runs the lifecycle component frame by frame in a test application and checks the launch, exit
 * and session bookkeeping it leaves behind. The tests never call the helper's Init, and the events
 * are read from its cache, while the counters are read from the save data.
 */
#include "analytics/lifecycle/ApplicationUserDetect.h"

#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/vireo/DimensionMap.h"
#include "analytics/vireo/HalcyonCloud.h"
#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Larkspan::HalcyonHelper;
using Larkspan::SaveDataHelper;

// Joins an event's name and its "type" attribute with a slash, as in "App_Launch/Multitask". It
// reads the map without a check, so every cached event here must carry one.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& log : HalcyonHelper::Instance().CachedEvents())
        names.push_back(log.eventName + (log.eventData->count("type") ? "/" + log.eventData->at("type") : ""));
    return names;
}

TEST(ApplicationUserDetectTest, FirstLaunchThenTheLaunchEventAFifthOfASecondLater) {
    engine::testing::TestApp app;
    Larkspan::testing::UseEnvironment();
    engine::SceneObject::create("Lifecycle")->addComponent<ApplicationUserDetect>();
    app.step();
    EXPECT_EQ(Names(), std::vector<std::string>{"First_Launch"});
    EXPECT_TRUE(SaveDataHelper::Instance().HasKey("First_Launch_Time"));
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("Session_Count", 0), 1);
    EXPECT_TRUE(SaveDataHelper::Instance().GetBool("AskNotificationPermission", false));
    // After seven frames in all the launch event is still pending, and after fifteen it has been
    // logged.
    app.runFrames(6);
    EXPECT_EQ(Names().size(), 1u);
    app.runFrames(8);
    EXPECT_EQ(Names(), (std::vector<std::string>{"First_Launch", "App_Launch/App Launch"}));
    EXPECT_EQ(Larkspan::Vireo::HalcyonCloud::Dimensions()["game_count"], Larkspan::Vireo::JsonValue("0"));

    // Pause and resume are queued, so each needs a step of its own to reach the component. The
    // return counts as a second session.
    app.platform().queuePause(true);
    app.step();
    app.platform().queuePause(false);
    app.step();
    EXPECT_EQ(Names().back(), "App_Launch/Multitask");
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("Session_Count", 0), 2);
}

TEST(ApplicationUserDetectTest, APauseBeforeTheLaunchEventIsNoSession) {
    engine::testing::TestApp app;
    Larkspan::testing::UseEnvironment();
    engine::SceneObject::create("Lifecycle")->addComponent<ApplicationUserDetect>();
    app.step();
    app.platform().queuePause(true);
    app.step();
    app.platform().queuePause(false);
    app.step();
    // Leaving is logged, but coming back adds no launch event and the session count stays at 1.
    EXPECT_EQ(Names(), (std::vector<std::string>{"First_Launch", "App_Exit/Multitask"}));
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("Session_Count", 0), 1);
}

}  // namespace
