/*
 * Opens the daily challenge and the live event from the game menu by tapping, and follows each
 * into its run on the HUD. Each fixture's Begin comes after the feature switches are known and
 * brings up the scene with a fixed time, so the menu's offers do not depend on the day the tests
 * run. The popups fade and some panels load over several frames, so the tests wait between a tap
 * and the next check.
 */
#include "game/scenes/MenuEntries.h"

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/DailyChallengePopup.h"
#include "game/meta/LiveEventPanel.h"
#include "game/meta/LiveEventPopup.h"
#include "tests/game/support/LiveEventFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using game_testing::Utc;

// A finger on the middle of a button, as a player taps it: it must be the front one there.
template <class Fixture>
void Tap(Fixture& f, const engine::SceneObject* object) {
    // Each ASSERT ends this helper only, so a caller goes on after a missing button. The fixture
    // is a template parameter because the two fixtures here have different bases.
    ASSERT_NE(object, nullptr);
    const auto* button = object->getComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->targetGraphic(), nullptr);
    f.App().input().tap(button->targetGraphic()->screenRect().center(), f.App().input().nextFrame());
    f.Frames(2);
}

// The daily challenge from the menu of the game scene: its button, its popup and the run.
struct DailyChallengeEntryTest : screens_testing::ScreensFixture {
    // The order counts: switch, time zone, server time and ads all have to stand before BootPlain,
    // as the menu decides while it starts whether to offer the challenge. withVideo says whether a
    // rewarded video is ready.
    void Begin(bool withVideo) {
        Switches({}, {{"EnableFeatures", "pk_id=enableDailyChallenge;value=1;"}});
        App().clock().setTimeZone("UTC");
        game_testing::SyncServerClock(Utc(2026, 3, 1, 12));
        WithAds();
        ads->rewardedReady = withVideo;
        PlayerPrefsProperties::SetUserCurrLevel(3);
        BootPlain();
        Frames(1);
    }
    engine::SceneObject* Popup() { return Hub().dailyChallengePanel.get(); }
    DailyChallengePopup& PopupScreen() { return *Popup()->getComponent<DailyChallengePopup>(); }
    engine::SceneObject* Child(const char* path) { return Popup()->findChild(path); }
};

TEST_F(DailyChallengeEntryTest, TheMenusButtonOpensThePopupWhoseCloseButtonGivesTheMenuBack) {
    Begin(true);
    ASSERT_TRUE(Shown(Menu().dailyChallengeButton)) << "today's challenge is not won yet";
    EXPECT_TRUE(Shown(Menu().dailyChallengeNotificationObj));
    EXPECT_FALSE(Shown(Popup()));

    Tap(*this, Menu().dailyChallengeButton.get());
    ASSERT_TRUE(Shown(Popup()));
    EXPECT_FALSE(Game().IsGameStarted()) << "the tap went to the button, not to the play field";
    EXPECT_FALSE(Shown(Menu().tapToPlayObject));
    EXPECT_FALSE(Menu().menuCanvasGroup->interactable()) << "the menu waits behind the popup";
    // rfind with position 0 can match at the start alone, so this is a starts-with test: the text
    // has to begin with 60 and a space, whatever unit follows.
    EXPECT_EQ(PopupScreen().timeLimitAmountText->text().rfind("60 ", 0), 0u) << PopupScreen().timeLimitAmountText->text();
    EXPECT_EQ(PopupScreen().rewardedAmountText->text(), "100");
    EXPECT_TRUE(Shown(PopupScreen().defaultInfoPanel));
    EXPECT_FALSE(Shown(PopupScreen().colorEventInfoPanel));

    Seconds(1.2);  // the fade-in
    Tap(*this, Child("Card/Close"));
    Seconds(1.2);  // the fade-out
    EXPECT_FALSE(Shown(Popup()));
    EXPECT_TRUE(Shown(Menu().tapToPlayObject));
    EXPECT_TRUE(Menu().menuCanvasGroup->interactable());
    // Opening and closing the popup must not cost the player a video.
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 0);
}

TEST_F(DailyChallengeEntryTest, ThePlayButtonShowsTheVideoAndTheRunCountsDownOnTheHud) {
    Begin(true);
    Tap(*this, Menu().dailyChallengeButton.get());
    Seconds(1.2);
    engine::Button* play = PopupScreen().acceptBtn.get();
    ASSERT_NE(play, nullptr);
    EXPECT_NE(play->getComponent<RvButtonUI>(), nullptr);
    EXPECT_EQ(play->getComponent<RvButtonUI>()->fallbackSource, "daily_challenge");
    EXPECT_TRUE(play->isInteractable()) << "a video is ready";
    Tap(*this, &play->sceneObject());
    // The popup has to fade out before the video call is counted. The run waits for the video's
    // end, which the test reports itself with FinishRewardedVideo.
    Seconds(1.2);
    EXPECT_FALSE(Shown(Popup()));
    ASSERT_EQ(ads->CallCount("ShowRewardedVideoAd"), 1);
    ads->FinishRewardedVideo(true);
    Frames(2);

    EXPECT_TRUE(Game().IsDailyChallenge);
    EXPECT_TRUE(Game().IsGameStarted());
    DailyChallengeManager& challenge = *DailyChallengeManager::instance();
    ASSERT_TRUE(challenge.TimerText);
    ASSERT_TRUE(challenge.ProgressText);
    EXPECT_TRUE(Shown(&challenge.TimerText->sceneObject()));
    EXPECT_TRUE(Shown(&challenge.ProgressText->sceneObject()));
    EXPECT_EQ(challenge.TimerText->text(), "01:00");
    // The clock read 01:00 two frames into the run. After 2.1 seconds more about 57.9 are left and
    // the text reads 00:58, so a begun second is shown as a whole one.
    Seconds(2.1);
    EXPECT_EQ(challenge.TimerText->text(), "00:58") << "the countdown the player reads";
}

// The popup still opens without a video; it is the play button inside it that is locked.
TEST_F(DailyChallengeEntryTest, WithoutAVideoThePlayButtonCannotBePressed) {
    Begin(false);
    Tap(*this, Menu().dailyChallengeButton.get());
    Seconds(1.2);
    ASSERT_TRUE(PopupScreen().acceptBtn);
    EXPECT_FALSE(PopupScreen().acceptBtn->isInteractable());
}

// The live event's simple entrance of the menu, shown with the simple screens switched on.
struct LiveEventEntranceTest : game_testing::LiveEventFixture {};

TEST_F(LiveEventEntranceTest, TheSimpleEntranceOpensTheEventPanelAndTheEventGameShowsItsKeysOnTheHud) {
    // All three switches go in before Begin, which starts the scene that reads them.
    Switch("EnableSimplifyUI", true);
    Switch("enableLiveEventButton", true);
    Switch("enableLiveEventPopup", true);
    Begin(Utc(2026, 3, 3, 12));
    TranslateEvents();
    // The screens the scene's set-up asked for load over a few frames.
    Frames(10);
    ASSERT_TRUE(Menu().LeSimpleButton);
    ASSERT_TRUE(Shown(Menu().LeSimpleButton));
    EXPECT_FALSE(Shown(Menu().liveEventBanner)) << "the simple screens show the button in the banner's place";
    EXPECT_EQ(Events().gameMenu.get(), &Menu());
    // The event's popup of the run's first scene comes first, over the menu.
    LiveEventPopup* popup = engine::SceneObject::findObjectOfType<LiveEventPopup>();
    ASSERT_NE(popup, nullptr);
    Tap(*this, popup->sceneObject().findChild("Card/Close"));
    // Closing takes a few frames, and while the popup exists it lies over the menu. The next tap
    // would hit it instead of the entrance, so the test waits until it is gone, within a limit.
    ASSERT_TRUE(RunUntil([] { return !engine::SceneObject::findObjectOfType<LiveEventPopup>(); }, 10));
    Tap(*this, Menu().LeSimpleButton.get());
    // The hub's panel may not exist yet when the button is tapped, so the condition tests the
    // handle before it asks whether the panel is shown.
    ASSERT_TRUE(RunUntil([this] { return Hub().liveEventPanel && Shown(Hub().liveEventPanel); }, 120));

    // An event game: the task's keys where the level's progress stands.
    Hub().liveEventPanel->setActive(false);
    // Starts the event game directly on the first event level. No key has been collected, so the
    // HUD must read 0/10.
    Events().StartDefaultLiveEvent(database->eventLevels[0].get(), 0);
    Frames(2);
    EXPECT_TRUE(Shown(Menu().liveEventInGameUIPanel));
    EXPECT_FALSE(Shown(Menu().levelProgress));
    EXPECT_EQ(Menu().liveEventProgressText->text(), "0/10");
}

TEST_F(LiveEventEntranceTest, WithoutTheSimpleScreensTheEntranceStaysHidden) {
    // The button's own switch is on and the simple screens are not, which shows that the one
    // switch alone does not bring up the entrance.
    Switch("enableLiveEventButton", true);
    Begin(Utc(2026, 3, 3, 12));
    Frames(2);
    EXPECT_FALSE(Shown(Menu().LeSimpleButton));
}

}  // namespace
