/*
 * Runs the LsFeatures component against a test server and counts the requests per path to tell
 * which start-up calls repeat. The endpoints point at the server before the first component is
 * created, because its first frame already sends.
 */
#include "game/core/LsFeatures.h"

#include "engine/core/SceneObject.h"
#include "framework/core/GlobalContext.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::GameTestApp;

TEST(LsFeaturesTest, TheFirstFrameChecksForAnUpdateOnlyOnceInNinetyDaysAndForCreditsEveryTime) {
    GameTestApp t;
    Larkspan::testing::useTestEnvironment();
    Larkspan::testing::SigningServer server("k1k2k3");
    Larkspan::testing::pointEndpointsAt(server);
    server.reply("/API_REDEEM_CREDITS", Larkspan::testing::replyOf(200, R"({"status":"ok","result":[]})"));
    Larkspan::GlobalContext::CreateGlobalContext();
    auto count = [&](const char* path) { return server.requests(path).size(); };

    engine::SceneObject::create("Features")->addComponent<LsFeatures>();
    ASSERT_TRUE(Larkspan::testing::pumpUntil(t.app, [&] {
        return count("/API_GET_APP_UPDATES") == 1 && count("/API_REDEEM_CREDITS") == 1;
    }));
    // A second component in the same app sends the credits call again, which brings that count to
    // 2.
    engine::SceneObject::create("Features again")->addComponent<LsFeatures>();
    ASSERT_TRUE(Larkspan::testing::pumpUntil(t.app, [&] { return count("/API_REDEEM_CREDITS") == 2; }));
    // A few more frames leave room for a repeated update request to show up before the count is
    // read.
    t.app.runFrames(3);
    EXPECT_EQ(count("/API_GET_APP_UPDATES"), 1u) << "the gate moved 90 days on";
}

}  // namespace
