/*
 * Turns the switches of ServiceDoubles and reads the result back through the game's own managers,
 * not through the doubles. The ads, device and first-launch answers come first; cloud save
 * follows, since it also needs a flight row, reachability and a sign-in.
 */
#include "tests/game/support/ServiceDoubles.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "framework/core/GlobalContext.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"
#include "online/cloudsave/GooglePlayLogin.h"

#include <gtest/gtest.h>

namespace {

// What the doubles switch reaches the services the game asks.
TEST(ServiceDoublesTest, EachSwitchReachesTheServiceThatAnswersIt) {
    game_testing::GameTestApp t;
    game_testing::ServiceDoubles doubles;
    AdsManager* ads = engine::SceneObject::create("Ads")->addComponent<AdsManager>();
    EXPECT_FALSE(ads->IsRVAvailable());
    doubles.RewardedVideoReady(true);
    doubles.InterstitialReady(true);
    EXPECT_TRUE(ads->IsRVAvailable());
    EXPECT_TRUE(ads->IsInterstitialAvailable());
    doubles.LowEndDevice(true);
    EXPECT_TRUE(AdsManager::IsLED());
    doubles.FirstLaunch(false);
    EXPECT_FALSE(Larkspan::GlobalContext::IsFirstLaunch());

    // CloudSave sets the player's switch at once, but the remote switch counts only when the
    // returned row is in the flight.
    game_testing::UseBuiltInFlight({doubles.CloudSave(true)});
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    // The cancelled sign-in goes first, so the second pass also shows that Init can succeed after
    // a failure.
    for (bool signedIn : {false, true}) {
        doubles.SignedIn(signedIn);
        bool done = false;
        Larkspan::GooglePlayLogin::Instance().Init([&] { done = true; });
        t.app.step();
        EXPECT_TRUE(done);
        EXPECT_EQ(Larkspan::GooglePlayLogin::Instance().IsLogin(), signedIn);
    }
    EXPECT_TRUE(Larkspan::GoogleCloudSaveManager::Instance().EnableCloudSave());
    EXPECT_TRUE(Larkspan::GoogleCloudSaveManager::Instance().SettingOn());
}

}  // namespace
