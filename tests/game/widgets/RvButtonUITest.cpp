/*
 * Checks when the losing screen's revive button can be pressed: it has been switched on, a
 * rewarded video is ready and the device is not low-end. The button looks for a video once a
 * second, so the tests change the scripted ads client and let time pass before they check again.
 */
#include "tests/game/screens/support/ScreensFixture.h"

#include <gtest/gtest.h>

using screens_testing::ScreensFixture;

namespace {

struct RvButtonUITest : ScreensFixture {
    RvButtonUI& Button() { return *Lose().reviveButton; }
    bool Pressable() { return Button().targetButton->interactable(); }
};

TEST_F(RvButtonUITest, FollowsTheVideosAvailabilityOnceASecondUnderItsScreensSource) {
    WithAds();
    BootPlain();
    Lose().sceneObject().setActive(true);
    EXPECT_EQ(Button().fallbackSource, "revive") << "named by the losing screen above it";
    Button().SetInteractable(true);
    EXPECT_FALSE(Pressable());
    ads->rewardedReady = true;
    // Half a second in, the change is still unseen; at 1.1 seconds the next look has found it.
    Seconds(0.5);
    EXPECT_FALSE(Pressable()) << "until the next look";
    Seconds(0.6);
    EXPECT_TRUE(Pressable());
    ads->rewardedReady = false;
    Seconds(1.0);
    EXPECT_FALSE(Pressable());
}

TEST_F(RvButtonUITest, SwitchedOffItStaysOffAndStopsLooking) {
    WithAds();
    ads->rewardedReady = true;
    BootPlain();
    Lose().sceneObject().setActive(true);
    Button().SetInteractable(true);
    EXPECT_TRUE(Pressable());
    Button().SetInteractable(false);
    EXPECT_FALSE(Pressable());
    // Long enough for a look that would find the video ready and switch the button on again.
    Seconds(2.0);
    EXPECT_FALSE(Pressable());
    // Shown again, it takes up the state last asked for.
    Lose().sceneObject().setActive(false);
    Lose().sceneObject().setActive(true);
    EXPECT_FALSE(Pressable());
}

TEST_F(RvButtonUITest, OnALowEndDeviceItNeverTakesATap) {
    WithAds();
    ads->rewardedReady = true;
    BootPlain();
    AdsManager::SetLEDDecision(true);
    Lose().sceneObject().setActive(true);
    Button().SetInteractable(true);
    Seconds(1.5);
    EXPECT_FALSE(Pressable());
}

}  // namespace
