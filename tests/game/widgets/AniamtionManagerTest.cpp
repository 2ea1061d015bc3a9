/*
 * Checks that a canvas group's fade follows scaled game time and calls back once, whether it runs
 * to its end, is skipped or loses its group. Each test builds a FaderApp, starts the static
 * FadeCanvasGroup and moves the clock with Seconds or Frames. The flag before the callback picks
 * the direction: false goes from clear to full, true from full to clear.
 */
#include "game/widgets/AniamtionManager.h"

#include "ads/manager/AdsManager.h"
#include "engine/loop/Time.h"
#include "tests/game/screens/support/ScreensTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::ScreensTestApp;

struct FaderApp : ScreensTestApp {
    FaderApp() {
        // The decision is set through a static call and a test below turns it on, so each app
        // starts by turning it off.
        AdsManager::SetLEDDecision(false);
        fader = engine::SceneObject::create("Fader")->addComponent<AniamtionManager>();
        group = Group("Popup");
    }
    AniamtionManager* fader;
    engine::CanvasGroup* group;
    int calls = 0;
};

TEST(AniamtionManagerTest, FadesInOverTheDurationThenCallsBackOnce) {
    FaderApp t;
    // Neither end of the fade, so the check for 0 shows that the fade sets its own start.
    t.group->setAlpha(0.3f);
    AniamtionManager::FadeCanvasGroup(t.group, 0.5f, false, [&] { ++t.calls; });
    EXPECT_EQ(t.group->alpha(), 0) << "a fade in starts from clear";
    t.Seconds(0.25);
    EXPECT_NEAR(t.group->alpha(), 0.5f, 0.05f);
    EXPECT_EQ(t.calls, 0);
    t.Seconds(0.3);
    EXPECT_EQ(t.group->alpha(), 1);
    EXPECT_EQ(t.calls, 1);
    t.Seconds(1);
    EXPECT_EQ(t.calls, 1);
}

TEST(AniamtionManagerTest, FadeOutEndsClear) {
    FaderApp t;
    AniamtionManager::FadeCanvasGroup(t.group, 0.2f, true, [&] { ++t.calls; });
    EXPECT_EQ(t.group->alpha(), 1);
    t.Seconds(0.1);
    EXPECT_NEAR(t.group->alpha(), 0.5f, 0.1f);
    t.Seconds(0.2);
    EXPECT_EQ(t.group->alpha(), 0);
    EXPECT_EQ(t.calls, 1);
}

TEST(AniamtionManagerTest, StandsStillWhileGameTimeIsStopped) {
    FaderApp t;
    AniamtionManager::FadeCanvasGroup(t.group, 0.5f, false, [&] { ++t.calls; });
    t.Seconds(0.25);
    const float halfway = t.group->alpha();
    engine::Time::setTimeScale(0);
    t.Seconds(2);
    EXPECT_EQ(t.group->alpha(), halfway);
    EXPECT_EQ(t.calls, 0);
    engine::Time::setTimeScale(1);
    // With the 0.25 seconds from before the stop this makes 0.75, past the duration of 0.5.
    t.Seconds(0.5);
    EXPECT_EQ(t.calls, 1);
}

TEST(AniamtionManagerTest, LowEndDeviceOnlyCallsBackAtOnce) {
    FaderApp t;
    AdsManager::SetLEDDecision(true);
    // Neither clear nor full, so a fade that touched the group at all would show.
    t.group->setAlpha(0.4f);
    AniamtionManager::FadeCanvasGroup(t.group, 1, true, [&] { ++t.calls; });
    EXPECT_EQ(t.calls, 1);
    EXPECT_FLOAT_EQ(t.group->alpha(), 0.4f);
}

// A screen waiting for the fade's end (to close, to take taps again) would wait for ever.
TEST(AniamtionManagerTest, MissingFaderOrGroupOnlyCallsBackAtOnce) {
    FaderApp t;
    AniamtionManager::FadeCanvasGroup(nullptr, 0.5f, false, [&] { ++t.calls; });
    EXPECT_EQ(t.calls, 1) << "without a group";
    t.fader->setEnabled(false);
    AniamtionManager::FadeCanvasGroup(t.group, 0.5f, false, [&] { ++t.calls; });
    EXPECT_EQ(t.calls, 2) << "with the fader switched off";
    engine::Object::destroyImmediate(&t.fader->sceneObject());
    EXPECT_EQ(AniamtionManager::instance(), nullptr);
    AniamtionManager::FadeCanvasGroup(t.group, 0.5f, false, [&] { ++t.calls; });
    EXPECT_EQ(t.calls, 3) << "without the fader";
    t.Seconds(1);
    EXPECT_EQ(t.calls, 3) << "once each";
    EXPECT_EQ(t.group->alpha(), 1) << "untouched";
}

TEST(AniamtionManagerTest, GroupGoneMidFadeStillCallsBack) {
    FaderApp t;
    AniamtionManager::FadeCanvasGroup(t.group, 0.5f, false, [&] { ++t.calls; });
    t.Seconds(0.1);
    // Only the group goes. The fader lives on, and has to notice the loss and call back within two
    // frames.
    engine::Object::destroyImmediate(&t.group->sceneObject());
    t.Frames(2);
    EXPECT_EQ(t.calls, 1);
}

TEST(AniamtionManagerTest, ZeroDurationLandsAtTheEndAtOnce) {
    FaderApp t;
    // Elapsed time divided by a zero duration gives no usable progress, so the end has to be
    // reached without it.
    AniamtionManager::FadeCanvasGroup(t.group, 0, true, [&] { ++t.calls; });
    t.Frames(2);
    EXPECT_EQ(t.group->alpha(), 0);
    EXPECT_EQ(t.calls, 1);
}

}  // namespace
