/*
 * Takes the daily challenge popup through opening, button presses and closing, and watches the
 * calls to the screen hub, the posted events and the canvas group. PopupRun builds the clock, the
 * manager and a hidden popup wired to its widgets; Open activates it, which fills the texts and
 * starts the fade-in. A fade is taken as still running at 0.5 s and as done at 1.1 s, so the
 * button tests wait before they press and again before they check. Play either shows a toast and
 * leaves the popup usable, or fades out, closes and posts the attempt.
 */
#include "game/meta/DailyChallengePopup.h"

#include "ads/manager/AdsManager.h"
#include "game/core/GameEvents.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/widgets/AniamtionManager.h"
#include "tests/game/screens/support/ScreensTestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;
using game_testing::PostCounter;
using game_testing::PostRecorder;
using game_testing::ScreensTestApp;

struct RecordingScreens : IDailyChallengeScreens {
    void ShowWarningPanel(const std::string& key) override { toasts.push_back(key); }
    // Hides the popup as well as counting, so IsOpen turns false once the popup hands back. The
    // popup pointer must be set before that.
    void OnCloseDailyChallengePanel() override {
        ++closed;
        popup->sceneObject().setActive(false);
    }
    DailyChallengePopup* popup = nullptr;
    std::vector<std::string> toasts;
    int closed = 0;
};

engine::DateTime Utc(int y, int mo, int d, int h = 0) {
    return *engine::DateTime::fromParts(y, mo, d, h, 0, 0, 0, engine::DateTimeKind::Utc);
}

// The popup as the screen hub keeps it: built hidden, opened by the menu's challenge button.
struct PopupRun {
    explicit PopupRun(std::vector<FlightRow> rows, bool synced = true) {
        game_testing::UseBuiltInFlight(rows);
        AdsManager::SetLEDDecision(false);
        // A translated key shows up as "<Seconds>", so the time limit text proves that it went
        // through translation.
        t.Translate({"Seconds"});
        t.app.clock().setTimeZone("UTC");
        // Left out for the case in which the challenge must refuse because the server time is
        // unknown.
        if (synced) game_testing::SyncServerClock(Utc(2026, 3, 1, 12));
        engine::SceneObject::create("Fader")->addComponent<AniamtionManager>();
        manager = engine::SceneObject::create("Challenge")->addComponent<DailyChallengeManager>();
        engine::SceneObject* root = t.Object("DailyChallengePopup");
        // Kept inactive while the widgets are assigned, so the popup is first enabled by Open,
        // with its references in place.
        root->setActive(false);
        group = root->addComponent<engine::CanvasGroup>();
        popup = root->addComponent<DailyChallengePopup>();
        popup->canvasGroup = group;
        popup->rewardedAmountText = t.Label("Reward", root);
        popup->timeLabelText = t.Label("TimeLabel", root);
        popup->timeLimitAmountText = t.Label("TimeLimit", root);
        popup->defaultInfoPanel = t.Object("DefaultInfo", root);
        popup->colorEventInfoPanel = t.Object("ColorInfo", root);
        popup->acceptBtn = t.Object("Play", root)->addComponent<engine::Button>();
        popup->SetScreens(&screens);
        screens.popup = popup;
        t.Frames(1);  // the manager reads its remote settings
    }
    // Activation alone sets the texts and panels: the first two tests read them straight
    // afterwards, without running a frame.
    void Open() { popup->sceneObject().setActive(true); }
    bool Shown(const engine::Handle<engine::SceneObject>& o) const { return o.get()->activeSelf(); }
    // For handles to components: the flag is read from the object that carries the component. Both
    // forms look at that object's own flag and not at its parents.
    template <class T>
    bool Shown(const engine::Handle<T>& w) const { return w.get()->sceneObject().activeSelf(); }
    bool IsOpen() const { return popup->sceneObject().activeSelf(); }

    ScreensTestApp t;
    RecordingScreens screens;
    DailyChallengeManager* manager = nullptr;
    DailyChallengePopup* popup = nullptr;
    engine::CanvasGroup* group = nullptr;
};

const FlightRow kSwitchOn{"EnableFeatures", "pk_id=enableDailyChallenge;value=1;"};

TEST(DailyChallengePopupTest, ShowsTheRemoteRewardAndTimeLimitOrTheirDefaults) {
    {
        // The inner block ends this run, and with it its app, before the second one is built with
        // the defaults.
        PopupRun run({kSwitchOn, {"GameConfig", "pk_id=challengeRewardAmount;value=250;"},
                      {"GameConfig", "pk_id=challengeTimeLimit;value=45;"}});
        run.Open();
        EXPECT_EQ(run.popup->rewardedAmountText.get()->text(), "250");
        EXPECT_EQ(run.popup->timeLimitAmountText.get()->text(), "45 <Seconds>");
    }
    PopupRun run({kSwitchOn});
    run.Open();
    EXPECT_EQ(run.popup->rewardedAmountText.get()->text(), "100");
    EXPECT_EQ(run.popup->timeLimitAmountText.get()->text(), "60 <Seconds>");
    EXPECT_TRUE(run.Shown(run.popup->defaultInfoPanel));
    EXPECT_TRUE(run.Shown(run.popup->timeLimitAmountText));
    EXPECT_FALSE(run.Shown(run.popup->colorEventInfoPanel));
    EXPECT_TRUE(run.Shown(run.popup->acceptBtn));
}

TEST(DailyChallengePopupTest, ColourChallengeShowsItsExplanationAndNoTimeLimit) {
    PopupRun run({kSwitchOn, {"GameConfig", "pk_id=DailyChallengeMode;value=1;"}});
    run.Open();
    EXPECT_TRUE(run.Shown(run.popup->colorEventInfoPanel));
    EXPECT_FALSE(run.Shown(run.popup->defaultInfoPanel));
    EXPECT_FALSE(run.Shown(run.popup->timeLabelText));
    EXPECT_FALSE(run.Shown(run.popup->timeLimitAmountText));
}

TEST(DailyChallengePopupTest, PressesDuringTheFadeInAreIgnored) {
    PopupRun run({kSwitchOn});
    PostRecorder<DailyMissionProgressUpdatedEvent> attempts;
    run.Open();
    // Halfway through the fade-in, as the alpha checks confirm, so both presses land while it is
    // running.
    run.t.Seconds(0.5);
    EXPECT_GT(run.group->alpha(), 0.2f);
    EXPECT_LT(run.group->alpha(), 1.0f);
    run.popup->OnPlayButtonClick();
    run.popup->OnCloseButtonCLick();
    // 1.7 s after opening the fade-in is over, and a fade-out wrongly begun by the presses at 0.5
    // s would have closed the popup as well.
    run.t.Seconds(1.2);
    EXPECT_TRUE(run.IsOpen());
    EXPECT_EQ(run.screens.closed, 0);
    EXPECT_TRUE(attempts.posted.empty());
    EXPECT_EQ(run.group->alpha(), 1.0f);
}

TEST(DailyChallengePopupTest, PlayIsRefusedWithAToastUnlessTheChallengeCanStart) {
    struct Case {
        const char* name;
        std::vector<FlightRow> rows;
        bool synced;
        bool wonToday;
        const char* toast;
    };
    // A won day has its own toast; the switched-off challenge and the missing clock share one.
    const Case cases[] = {{"won today", {kSwitchOn}, true, true, "CompleteChallenge"},
                          {"switched off", {}, true, false, "NoAdAvailable"},
                          {"no server clock", {kSwitchOn}, false, false, "NoAdAvailable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopupRun run(c.rows, c.synced);
        // A won day stays won: its boundary lies ahead.
        DailyChallengeManager::SetNextDailyChallengeStart(Utc(2026, 3, 2, 5));
        // Set after PopupRun has created the manager, since creating it with no boundary stored
        // would clear the flag again.
        DailyChallengeManager::SetIsDailyChallengeCompleted(c.wonToday);
        PostRecorder<DailyMissionProgressUpdatedEvent> attempts;
        run.Open();
        run.t.Seconds(1.1);
        run.popup->OnPlayButtonClick();
        // As long as a whole fade-out, so a press that was wrongly accepted would have closed the
        // popup by now.
        run.t.Seconds(1.1);
        EXPECT_EQ(run.screens.toasts, std::vector<std::string>{c.toast});
        EXPECT_TRUE(run.IsOpen());
        EXPECT_TRUE(run.group->interactable());
        EXPECT_TRUE(attempts.posted.empty());
    }
}

TEST(DailyChallengePopupTest, PlayFadesOutClosesAndStartsTheChallenge) {
    PopupRun run({kSwitchOn});
    PostRecorder<DailyMissionProgressUpdatedEvent> attempts;
    PostCounter<OnPopupCloseEvent> closes;
    run.Open();
    run.t.Seconds(1.1);
    run.popup->OnPlayButtonClick();
    // The group is locked in the same call as the press, before a frame has run.
    EXPECT_FALSE(run.group->interactable());
    run.t.Seconds(0.5);
    EXPECT_TRUE(run.IsOpen());
    // The attempt is posted at the end of the fade-out, not at the press.
    EXPECT_TRUE(attempts.posted.empty());
    run.t.Seconds(0.6);
    EXPECT_FALSE(run.IsOpen());
    EXPECT_EQ(closes.count, 1);
    ASSERT_EQ(attempts.posted.size(), 1u);
    EXPECT_EQ(attempts.posted[0].type, DailyMissionType::PlayDailyChallenge);
    EXPECT_TRUE(run.screens.toasts.empty());
    // Opened again after a failed video, it is usable.
    run.Open();
    // The fade-out had locked the group; the second fade-in has to unlock it and leave isInfade
    // false, or the buttons would stay dead.
    run.t.Seconds(1.1);
    EXPECT_TRUE(run.group->interactable());
    EXPECT_FALSE(run.popup->isInfade);
}

TEST(DailyChallengePopupTest, CloseFadesOutThenHandsBackToTheHub) {
    PopupRun run({kSwitchOn});
    run.Open();
    run.t.Seconds(1.1);
    run.popup->OnCloseButtonCLick();
    // The second press falls into the fade-out begun by the first and must be ignored, so the hub
    // is called once.
    run.popup->OnCloseButtonCLick();
    run.t.Seconds(0.5);
    EXPECT_EQ(run.screens.closed, 0);
    run.t.Seconds(0.6);
    EXPECT_EQ(run.screens.closed, 1);
    EXPECT_FALSE(run.IsOpen());
}

}  // namespace
