/*
 * Checks the starting values of the AdsHelper singleton and that its win counter is stored in
 * engine settings, under a running test app and environment.
 */
#include "ads/framework/AdsHelper.h"

#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

TEST(AdsHelper, StartsWithItsPacingDefaultsAndKeepsTheWinCounterInSettings) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    AdsHelper& ads = AdsHelper::Instance();
    EXPECT_EQ(ads.interstitialWinIntervalSetting, 10);
    EXPECT_EQ(ads.interstitialLoseTimeSetting, 300);
    EXPECT_TRUE(ads.interstitialPlacementSources.empty());
    EXPECT_EQ(ads.lastInterstitialTime.year(), 2026);  // the virtual clock's now
    EXPECT_EQ(AdsHelper::GameWinCounter(), 0);
    AdsHelper::SetGameWinCounter(3);
    // Reading the raw key ties the test to its exact name; with another key, a count stored
    // earlier would no longer be found.
    EXPECT_EQ(engine::Settings::getInt("Larkspan_Ads_GAME_WIN_COUNTER"), 3);
}

}  // namespace
}  // namespace Larkspan
