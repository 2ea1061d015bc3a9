/*
 * Drives the live event's screens (panel and slots, popups, banner, end panels and the reward
 * reveal) by calling their own methods in a loaded scene, then checks what is shown, stored and
 * logged. Most tests put switches, event cells and progress in place first and then call Start,
 * because the scene reads them as it sets up. Screens load over several frames, so the fixtures'
 * helpers step frames until the wanted one exists. Each derived fixture adds the way to reach one
 * family of screens. Opening a screen can log by itself, so the log counts include those records
 * or are compared with an earlier count.
 */
#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/vireo/DimensionMap.h"
#include "analytics/vireo/HalcyonCloud.h"
#include "game/core/GameEvents.h"
#include "game/meta/LiveEventBase.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/meta/LiveEventPanel.h"
#include "game/meta/LiveEventPopup.h"
#include "game/screens/ToastMessagePanel.h"
#include "game/template/SceneLoader.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModel.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/LiveEventFixture.h"

#include <gtest/gtest.h>

namespace {

using game_testing::Utc;

// Base of every fixture here. The constructor switches the event popup on, so it is in force by
// the time Start builds the scene; a test that wants it off must undo this before Start.
struct LiveEventScreensTest : game_testing::LiveEventFixture {
    LiveEventScreensTest() { Switch("enableLiveEventPopup", true); }
    // The default clock, noon on 3 March, lies inside the default event, whose dates show as 03/01
    // to 03/07. Progress a test writes before this call names the event with a literal 0, and
    // progress written after it uses Id().
    void Start(const engine::DateTime& now = Utc(2026, 3, 3, 12)) {
        Begin(now);
        TranslateEvents();
        // The screens the scene's set-up asked for load over a few frames.
        Frames(10);
        // The next free entry is put on 9 March, six days ahead of the default clock, so tests
        // begin without a free game. A test that wants one moves this time back into the past
        // after Start.
        PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 9));
    }
    // Opens the panel through the hub and waits at most 60 frames for it. Opening already sets the
    // panel up once and logs that, so a test that calls SetupUI again finds two records.
    LiveEventPanel& Panel() {
        Hub().ShowLiveEventPanel();
        // The template loads over a few frames, then the panel starts.
        RunUntil([&] { return bool(Hub().liveEventPanel); }, 60);
        Frames(1);
        LiveEventPanel* panel = Hub().liveEventPanel ? Hub().liveEventPanel->getComponent<LiveEventPanel>() : nullptr;
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    static std::string TextOf(const engine::Handle<engine::Text>& text) { return text ? text->text() : "<none>"; }
    static engine::Color Tint(const engine::Handle<engine::Image>& image) { return image->color(); }
    // The dimension holds the strings "True" and "False", not booleans. A value that is no string,
    // such as one never written, gives "<unset>", which lets a test tell an untouched reminder
    // from one that was declined.
    std::string RemindMeDimension() {
        const Larkspan::Vireo::JsonValue value = Larkspan::Vireo::HalcyonCloud::Dimensions()["liveevent_remindme"];
        return value.IsString() ? value.AsString() : "<unset>";
    }
};

// -- Panel and slots ---------------------------------------------------------------------------

TEST_F(LiveEventScreensTest, ThePanelShowsTheFirstTasksDescriptionUntilItsFirstKey) {
    Start();
    LiveEventPanel& panel = Panel();
    EXPECT_TRUE(Shown(panel.descriptionText));
    EXPECT_EQ(TextOf(panel.descriptionText), "LiveEvent_Description_Ongoing");
    EXPECT_FALSE(Shown(panel.progressSlider));
    EXPECT_EQ(TextOf(panel.timeLeftText), "[03/01 - 03/07]");
    // One key out of a target of ten gives "1/10" and a slider value of 0.1, and the progress
    // takes the description's place. The two log records at the end come from opening the panel
    // and from the SetupUI call below.
    Events().AddCollectedCount(0);
    panel.SetupUI();
    EXPECT_EQ(TextOf(panel.progressText), "1/10");
    EXPECT_FLOAT_EQ(panel.progressSlider->value(), 0.1f);
    EXPECT_FALSE(Shown(panel.descriptionText));
    EXPECT_EQ(Logged("Live_Event_PopUp", "source", "Progression_In_Progress"), 2);
}

// Contrast with the first task: with task 0 done the current task is 1, and its progress shows
// even at zero, "0/3" with an empty slider, where the first task would still show its description.
TEST_F(LiveEventScreensTest, ALaterTaskAlwaysShowsItsProgress) {
    Done(0);
    Start();
    ASSERT_EQ(Events().currentTaskNum, 1);
    LiveEventPanel& panel = Panel();
    EXPECT_EQ(TextOf(panel.progressText), "0/3");
    EXPECT_TRUE(Shown(panel.progressSlider));
    EXPECT_FLOAT_EQ(panel.progressSlider->value(), 0.0f);
}

TEST_F(LiveEventScreensTest, WithEveryTaskDoneThePanelOffersOnlyFreedom) {
    // The setter takes the task first, then the event. All three flags must be stored before Start
    // for the manager to come up with allTasksCompleted set.
    for (int t = 0; t < 3; ++t) PlayerPrefsProperties::SetLiveEventTaskDone(t, 0, true);
    Start();
    ASSERT_TRUE(Events().allTasksCompleted);
    LiveEventPanel& panel = Panel();
    EXPECT_FALSE(Shown(panel.freeGameDisplay));
    EXPECT_FALSE(Shown(panel.nofreeGameDisplay));
    EXPECT_TRUE(Shown(panel.okayBtn));
    EXPECT_EQ(TextOf(panel.okayBtnText), "Freedom");
    EXPECT_EQ(TextOf(panel.descriptionText), "LiveEvent_AllTaskCompleted");
    panel.OnCloseButtonClick();
    EXPECT_EQ(Logged("Live_Event_PopUp", "type", "Close Button"), 1);
    EXPECT_EQ(Logged("Live_Event_PopUp", "source", "Progression_Complete"), 2) << "shown, then closed";
    EXPECT_FALSE(Shown(&panel.sceneObject()));
}

// With task 0 done, the three slots cover the three states: 0 is won, 1 is current and 2 is still
// to come. Tasks 0, 1 and 2 reward skins 101, 102 and 103, which is why the last slot shows the
// icon of 103.
TEST_F(LiveEventScreensTest, SlotsShowFutureTasksGreyAndLockedAndDoneOnesWon) {
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, 0, 10);
    Done(0);
    Start();
    ASSERT_EQ(Events().currentTaskNum, 1);
    LiveEventPanel& panel = Panel();
    ASSERT_EQ(panel.liveEventTaskSlots.size(), 3u);
    LiveEventTaskSlot& done = *panel.liveEventTaskSlots[0];
    LiveEventTaskSlot& current = *panel.liveEventTaskSlots[1];
    LiveEventTaskSlot& future = *panel.liveEventTaskSlots[2];
    EXPECT_TRUE(Shown(done.unlockedIcon));
    EXPECT_FALSE(Shown(done.lockIcon));
    EXPECT_EQ(Tint(done.skinImage), engine::Color(1, 1, 1, 1));
    EXPECT_TRUE(Shown(current.lockIcon));
    EXPECT_TRUE(Shown(current.nameSpaceObj));
    EXPECT_FALSE(Shown(current.unlockedIcon));
    EXPECT_TRUE(Shown(future.lockIcon));
    // Grey is 128 of 255 per channel, about 0.502, with full alpha. The tint alone marks a future
    // task here, since the current slot carries the lock icon as well.
    EXPECT_EQ(Tint(future.skinImage), engine::Color(128.0f / 255, 128.0f / 255, 128.0f / 255, 1));
    EXPECT_EQ(future.skinImage->sprite(), skins->GetSkinIcon(103));
}

TEST_F(LiveEventScreensTest, UseOnAWonSlotPaysAndWearsTheSkinAndOnAnOpenOneNothing) {
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, 0, 10);
    Done(0);
    Start();
    LiveEventPanel& panel = Panel();
    // The open slot is pressed first, while no skin has been won through a slot. It must neither
    // unlock nor equip skin 102. The won slot then does everything in one press: it unlocks 101,
    // makes it both the used and the selected skin, and logs the change once.
    panel.liveEventTaskSlots[1]->OnUseBtnClick();
    EXPECT_FALSE(skins->CheckUnlockState(102));
    EXPECT_NE(skins->CurrentUsedSkinIndex(), 102) << "a claim that paid nothing equips nothing";
    panel.liveEventTaskSlots[0]->OnUseBtnClick();
    EXPECT_TRUE(skins->CheckUnlockState(101));
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 101);
    EXPECT_EQ(skins->CurrentSelectedSkinIndex(), 101);
    EXPECT_EQ(Logged("Skin_Changed", "skin_id", "101"), 1);
}

TEST_F(LiveEventScreensTest, ThePanelsPlayAreaIsFreeOnlyWithAFreeEntry) {
    Start();
    LiveEventPanel& panel = Panel();
    EXPECT_FALSE(panel.hasFreeGame);
    EXPECT_TRUE(Shown(panel.nofreeGameDisplay));
    EXPECT_FALSE(Shown(panel.freeGameDisplay));
    // 1 March is before the clock's 3 March, so a free entry is now due. Switching the panel's
    // object off and on makes it evaluate the entry again, and the two play areas swap.
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 1));
    panel.sceneObject().setActive(false);
    panel.sceneObject().setActive(true);
    EXPECT_TRUE(panel.hasFreeGame);
    EXPECT_TRUE(Shown(panel.freeGameDisplay));
    EXPECT_FALSE(Shown(panel.nofreeGameDisplay));
    panel.OnPlayButtonClick();
    EXPECT_TRUE(Game().IsGameStarted());
    EXPECT_TRUE(Game().IsLiveEvent);
    EXPECT_FALSE(Shown(&panel.sceneObject()));
}

TEST_F(LiveEventScreensTest, ThePanelsVideoButtonIsUsableOnlyWhileAVideoIsReady) {
    WithAds();
    Start();
    LiveEventPanel& panel = Panel();
    // The wait gives the panel time to pick up the state of the ads before the button is read; the
    // same wait follows once a video becomes ready.
    Seconds(1.5);
    EXPECT_FALSE(panel.rvPlayBtn->interactable());
    ads->rewardedReady = true;
    Seconds(1.5);
    EXPECT_TRUE(panel.rvPlayBtn->interactable());
}

// The panel's debug buttons act on the manager as the player's keys and claims would.
TEST_F(LiveEventScreensTest, ThePanelsDebugButtonsCountCheckClaimAndStepTheTasks) {
    Start();
    LiveEventPanel& panel = Panel();
    Seconds(LiveEventPanel::INTERACTABLE_DELAY + 0.1);
    ASSERT_TRUE(Shown(panel.debugPanel)) << "a debug build";
    // Finds a button by its child name and clicks it, so the wiring from button to manager is
    // tested too. The assertions inside return from the lambda only: a missing button fails the
    // test, but the lines after the call still run.
    auto press = [&](const char* name) {
        engine::SceneObject* object = panel.debugPanel->findChild(name);
        ASSERT_NE(object, nullptr) << name;
        object->getComponent<engine::Button>()->click();
    };
    press("AddCollectedCount");
    press("AddCollectedCount");
    EXPECT_EQ(Keys(0), 2);
    EXPECT_EQ(Events().keysCollectedThisLevel, 2);

    press("ClaimReward");
    EXPECT_FALSE(skins->CheckUnlockState(101)) << "not done yet, so nothing is paid";
    // Ten keys is the first task's target. Checking stores the task as done and pays nothing; only
    // the claim after it unlocks skin 101. The same claim had no effect before the check, so the
    // order of check and claim matters.
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, Id(), 10);
    press("CheckTaskDone");
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventTaskDone(0, Id()));
    EXPECT_FALSE(PlayerPrefsProperties::IsLiveEventTaskDone(1, Id()));
    EXPECT_FALSE(skins->CheckUnlockState(101)) << "checking pays nothing";
    press("ClaimReward");
    EXPECT_TRUE(skins->CheckUnlockState(101));
    EXPECT_FALSE(skins->CheckUnlockState(102));

    // Checking and claiming left the current task at 0, so the four steps go 0 to 1, 1 to 2, 2
    // back to 0, and 0 to 1. The key added afterwards therefore counts for task 1.
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        press("NextTask");
        steps.push_back(Events().currentTaskNum);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0, 1})) << "back to the first after the last";
    press("AddCollectedCount");
    EXPECT_EQ(Keys(1), 1) << "keys go to the task stepped to";
}

TEST_F(LiveEventScreensTest, AReleaseBuildHidesThePanelsDebugButtons) {
    Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(false)}});
    Start();
    LiveEventPanel& panel = Panel();
    // The debug panel must exist and merely be hidden; without this assertion a missing object
    // could be mistaken for a hidden one.
    ASSERT_TRUE(panel.debugPanel);
    EXPECT_FALSE(Shown(panel.debugPanel));
}

// -- Popups and banner -----------------------------------------------------------------------------

struct LiveEventPopupTest : LiveEventScreensTest {
    // The true argument includes inactive objects, which a test needs to find a popup that has
    // hidden itself. The result is a plain pointer that a closed popup leaves dangling after a
    // frame, so call this again rather than keep it.
    LiveEventPopup* LastPopup() {
        auto popups = engine::SceneObject::findObjectsOfType<LiveEventPopup>(true);
        return popups.empty() ? nullptr : popups.back();
    }
};

TEST_F(LiveEventPopupTest, TheRunsOnePopupOpensAtTheFirstSceneOnly) {
    Start();
    ASSERT_NE(LastPopup(), nullptr);
    EXPECT_EQ(LastPopup()->popupType, LiveEventPopup::PopupType::OngoingEvent);
    EXPECT_EQ(TextOf(LastPopup()->descriptionText), "CollectKeysWithFriends");
    EXPECT_EQ(TextOf(LastPopup()->dateText), "[03/01 - 03/07]");
    EXPECT_TRUE(LiveEventManager::hasShownPopup);
    LastPopup()->OnCloseBtnClicked();
    Frames(1);
    EXPECT_EQ(LastPopup(), nullptr);
    // hasShownPopup is static and so outlives the scene. It is still set after the reload, which
    // keeps the second scene start from opening the popup again.
    Reload();
    Frames(1);
    EXPECT_EQ(LastPopup(), nullptr) << "at most one a run";
}

TEST_F(LiveEventPopupTest, ThePreEventPopupRemindsOnlyWhenAsked) {
    // The added event has index 1, the number the pre-registration is later looked up by. It
    // starts at midnight on 4 March, twelve hours after the clock, so it is still to come while
    // the first event runs.
    events.push_back(game_testing::KeyEventCells("Summer"));
    events[1]["StartDate"] = "2026-03-04 00:00";
    events[1]["EndDate"] = "2026-03-09 00:00";
    Start(Utc(2026, 3, 3, 12));
    ASSERT_TRUE(Events().ShouldShowPreEventPopup());
    // The running event's popup and the coming one's both opened in the pass.
    auto preEvent = [] {
        // Chosen by type, because the ongoing event's popup may be open at the same time and the
        // last popup found need not be the wanted one. Each call searches afresh, so a closed
        // popup comes back as null.
        for (LiveEventPopup* p : engine::SceneObject::findObjectsOfType<LiveEventPopup>())
            if (p->popupType == LiveEventPopup::PopupType::PreEvent) return p;
        return static_cast<LiveEventPopup*>(nullptr);
    };
    ASSERT_NE(preEvent(), nullptr);
    EXPECT_EQ(TextOf(preEvent()->dateText), "[03/04 - 03/09]");
    EXPECT_EQ(TextOf(preEvent()->buttonText), "RemindMe");
    // Closing without confirming writes "False" to the dimension, yet the popup remains due and
    // can be opened again. Only the button stores the pre-registration, and that is what ends
    // ShouldShowPreEventPopup.
    preEvent()->OnCloseBtnClicked();
    Frames(1);
    EXPECT_EQ(RemindMeDimension(), "False");
    EXPECT_TRUE(Events().ShouldShowPreEventPopup());

    Hub().ShowLiveEventPreEventPopup();
    ASSERT_TRUE(RunUntil([&] { return preEvent() != nullptr; }, 60));
    preEvent()->OnBtnClicked();
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventPreReg(1));
    EXPECT_EQ(RemindMeDimension(), "True");
    EXPECT_FALSE(Events().ShouldShowPreEventPopup());
    EXPECT_EQ(Logged("Live_Event_PopUp", "type", "Remind Me Button"), 1);
}

TEST_F(LiveEventPopupTest, AnOngoingPopupWithEveryTaskDoneHidesWithoutALog) {
    for (int t = 0; t < 3; ++t) PlayerPrefsProperties::SetLiveEventTaskDone(t, 0, true);
    Start();
    ASSERT_NE(LastPopup(), nullptr);
    // The popup object still exists and is only inactive. No "OnGoing" record may appear, since
    // the player never saw it.
    EXPECT_FALSE(Shown(&LastPopup()->sceneObject()));
    EXPECT_EQ(Logged("Live_Event_PopUp", "source", "OnGoing"), 0);
}

TEST_F(LiveEventPopupTest, TheBannerLocksTheSkinsNotYetWon) {
    Switch("enableLiveEventBanner", true);
    Switch("enableLiveEventButton", true);
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, 0, 10);
    Done(0);
    Start();
    LiveEventBanner* banner = LiveEventBanner::Instance();
    ASSERT_NE(banner, nullptr);
    // Taken before SetupUI to show that the call leaves a future task's tint as it was. The banner
    // differs here from the panel's slots, which turn a future skin grey. Won and current skins
    // are both white, and only the lock tells them apart.
    const engine::Color editorTint = banner->skinImages[2]->color();
    banner->SetupUI();
    EXPECT_EQ(Tint(banner->skinImages[0]), engine::Color(1, 1, 1, 1));
    EXPECT_FALSE(Shown(banner->lockImages[0]));
    EXPECT_EQ(Tint(banner->skinImages[1]), engine::Color(1, 1, 1, 1));
    EXPECT_TRUE(Shown(banner->lockImages[1]));
    EXPECT_EQ(Tint(banner->skinImages[2]), editorTint);
    EXPECT_TRUE(Shown(banner->lockImages[2]));
    EXPECT_TRUE(Shown(banner->playButtonwithRV));
    EXPECT_FALSE(Shown(banner->playButton));

    // No free entry, no video, no fallback: the toast, no game, and the banner usable again.
    banner->OnPlayButtonClick();
    EXPECT_FALSE(Game().IsGameStarted());
    EXPECT_TRUE(Shown(Hub().toastMessagePanel));
    EXPECT_TRUE(banner->canvasGroup->interactable());
}

// The dormant popup base and its fruit variant, driven directly: nothing in the game opens them.
struct FruitFrenzyTest : LiveEventPopupTest {
    // Builds a popup by hand with the objects its set-up and buttons work on. The state is set
    // here, before the caller runs SetupUI, which chooses between the two child objects by it. The
    // date label hangs under the pre-event object, so it is hidden along with it.
    FruitFrenzyEvent* Make(LiveEventBase::EventState state) {
        engine::SceneObject* root = engine::SceneObject::create("FruitFrenzy");
        auto* popup = root->addComponent<FruitFrenzyEvent>();
        popup->canvasGroup = root->addComponent<engine::CanvasGroup>();
        popup->preEventObj = engine::SceneObject::create("PreEvent", root);
        popup->ongoingEventObj = engine::SceneObject::create("OngoingEvent", root);
        popup->dateText = engine::SceneObject::create("Date", popup->preEventObj.get())->addComponent<engine::Text>();
        popup->confirmBtnText = engine::SceneObject::create("Confirm", root)->addComponent<engine::Text>();
        popup->setEventState(state);
        return popup;
    }
    void StartWithComingEvent() {
        events.push_back(game_testing::KeyEventCells("Summer"));
        events[1]["StartDate"] = "2026-03-04 00:00";
        events[1]["EndDate"] = "2026-03-09 00:00";
        Start(Utc(2026, 3, 3, 12));
        // These texts are loaded after Start, which puts the fixture's own translations in place.
        // The {0} receives the days to go: from noon on 3 March to midnight on 4 March is twelve
        // hours, shown as "Starts in 1 day".
        Larkspan::LocalizationHelper::UpdateCsv("Key,English\nLiveEvent_PreEvent_Date,Starts in {0} day\nUpdatePopup_Title_Accept,Accept\n");
    }
    // A handle reads as empty once its object is destroyed, so this check works where a plain
    // pointer would dangle.
    static bool Gone(engine::Handle<FruitFrenzyEvent> popup) { return !popup; }
};

TEST_F(FruitFrenzyTest, APreEventPopupShowsItsDayAndRemindsOnConfirm) {
    StartWithComingEvent();
    engine::Handle<FruitFrenzyEvent> popup(Make(LiveEventBase::EventState::PreEvent));
    popup->SetupUI();
    EXPECT_TRUE(Shown(popup->preEventObj));
    EXPECT_FALSE(Shown(popup->ongoingEventObj));
    EXPECT_EQ(TextOf(popup->dateText), "Starts in 1 day");
    EXPECT_EQ(TextOf(popup->confirmBtnText), "Accept");
    EXPECT_EQ(Logged("Live_Event_PopUp", "source", "PreEvent"), 2) << "the run's own pre-event popup, then this one";
    popup->OnConfirmBtnClicked();
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventPreReg(1));
    EXPECT_EQ(RemindMeDimension(), "True");
    EXPECT_EQ(Logged("Live_Event_PopUp", "type", "Remind Me Button"), 1);
    // Confirming blocks input at once, while the object itself goes a frame later. The blocked
    // group covers the time in between.
    EXPECT_FALSE(popup->canvasGroup->interactable());
    Frames(1);
    EXPECT_TRUE(Gone(popup));
}

TEST_F(FruitFrenzyTest, APreEventPopupClosedWithoutConfirmLeavesTheReminderOffAndClosesOnce) {
    StartWithComingEvent();
    engine::Handle<FruitFrenzyEvent> popup(Make(LiveEventBase::EventState::PreEvent));
    popup->SetupUI();
    // Counted beforehand so that only this popup's closing matters. Both calls come in the same
    // frame, with the object still alive, so the popup itself must ignore the second one.
    const int closes = Logged("Live_Event_PopUp", "type", "Close Button");
    popup->OnCloseBtnClicked();
    popup->OnCloseBtnClicked();
    EXPECT_EQ(Logged("Live_Event_PopUp", "type", "Close Button"), closes + 1);
    EXPECT_EQ(RemindMeDimension(), "False");
    EXPECT_FALSE(PlayerPrefsProperties::IsLiveEventPreReg(1));
    Frames(1);
    EXPECT_TRUE(Gone(popup));
}

TEST_F(FruitFrenzyTest, AnOngoingPopupLeadsToTheEventPanel) {
    Start();
    engine::Handle<FruitFrenzyEvent> popup(Make(LiveEventBase::EventState::OngoingEvent));
    // The run's own ongoing popup opens during Start and may log the same source, so the check is
    // for one more record than before.
    const int shown = Logged("Live_Event_PopUp", "source", "OnGoing");
    popup->SetupUI();
    EXPECT_TRUE(Shown(popup->ongoingEventObj));
    EXPECT_FALSE(Shown(popup->preEventObj));
    EXPECT_EQ(Logged("Live_Event_PopUp", "source", "OnGoing"), shown + 1);
    popup->OnConfirmBtnClicked();
    EXPECT_EQ(Logged("Live_Event_PopUp", "type", "Go Button"), 1);
    EXPECT_TRUE(RunUntil([&] { return bool(Hub().liveEventPanel); }, 60));
    EXPECT_EQ(RemindMeDimension(), "<unset>") << "an ongoing popup leaves the reminder alone";
}

TEST_F(FruitFrenzyTest, AnOngoingPopupWithEveryTaskDoneHidesWithoutALog) {
    for (int t = 0; t < 3; ++t) PlayerPrefsProperties::SetLiveEventTaskDone(t, 0, true);
    Start();
    // Counts every record of this event whatever its fields, so a record of showing, hiding or
    // closing would fail the test.
    const int logs = Logged("Live_Event_PopUp");
    engine::Handle<FruitFrenzyEvent> done(Make(LiveEventBase::EventState::OngoingEvent));
    done->SetupUI();
    EXPECT_FALSE(Shown(&done->sceneObject()));
    EXPECT_EQ(Logged("Live_Event_PopUp"), logs);
}

TEST_F(FruitFrenzyTest, WithPopupsSwitchedOffThePopupGoesWithoutShowing) {
    // The base constructor has already switched popups on, so the rows are emptied before the
    // opposite value is given. Both must come before Start.
    rows.clear();
    Switch("enableLiveEventPopup", false);
    Start();
    const int logs = Logged("Live_Event_PopUp");
    engine::Handle<FruitFrenzyEvent> off(Make(LiveEventBase::EventState::OngoingEvent));
    off->SetupUI();
    Frames(1);
    EXPECT_TRUE(Gone(off));
    EXPECT_EQ(Logged("Live_Event_PopUp"), logs);
}

// -- End panels and the cage --------------------------------------------------------------------------

struct LiveEventEndTest : LiveEventScreensTest {
    // Shows the end panel for a won or lost event game. A loss is shown by a routine that has to
    // be started on the hub, while a win is a direct call. The wait also compares isWin, so it
    // ends only with a panel for the requested result. The pointer can be null if none loads
    // within 60 frames, so callers check it.
    LiveEventGameOverPanel* EndPanel(bool win) {
        if (win)
            Hub().ShowWinPanel(LevelMode::LiveEvent, "", "");
        else
            Hub().startRoutine(Hub().ShowGameOverPanel(LevelMode::LiveEvent, true, 0));
        RunUntil([&] { return Hub().liveEventGameOverPanel && Hub().liveEventGameOverPanel->isWin == win; }, 60);
        Frames(1);
        return Hub().liveEventGameOverPanel.get();
    }
};

TEST_F(LiveEventEndTest, AWonGameThatCompletesTheTaskShowsFreedom) {
    Start();
    // Only the count is set to the target of ten, not the done flag. The end panel has to find the
    // task complete by itself.
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, Id(), 10);
    LiveEventGameOverPanel* panel = EndPanel(true);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isTaskDone);
    EXPECT_EQ(panel->bgImage->sprite(), panel->winBg);
    EXPECT_EQ(TextOf(panel->bannerText), "Freedom");
    EXPECT_EQ(TextOf(panel->collectKeyText), "AllKeysCollected");
    EXPECT_EQ(TextOf(panel->liveEventProgressText), "10/10");
    EXPECT_FALSE(Shown(panel->liveEventReviveBtn));
    EXPECT_EQ(Logged("Live_Ops_Step", "state", "StepEnd"), 1);
    EXPECT_EQ(Logged("Live_Ops_Step", "details", "0_Spring_Step0_10Keys"), 1) << "the game's event, task and target";
    EXPECT_EQ(Logged("Live_Event_PopUp", "source", "Earned_Skin_Reward_0"), 1);
}

TEST_F(LiveEventEndTest, ALostGameShowsItsProgressAndTheRevive) {
    Start();
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, Id(), 4);
    LiveEventGameOverPanel* panel = EndPanel(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->bgImage->sprite(), panel->loseBg);
    EXPECT_EQ(panel->currentTaskImage->sprite(), panel->loseSprites[0]);
    EXPECT_EQ(TextOf(panel->bannerText), "NiceTry");
    EXPECT_EQ(TextOf(panel->collectKeyText), "Collect 10 keys");
    EXPECT_EQ(TextOf(panel->liveEventProgressText), "4/10");
    // Four keys of ten give 0.4. The sprite is picked by task number, so task 0 uses the first
    // losing sprite.
    EXPECT_FLOAT_EQ(panel->liveEventProgressSlider->value(), 0.4f);
    EXPECT_TRUE(Shown(panel->liveEventReviveBtn));
}

TEST_F(LiveEventEndTest, ALostGameThatReachesAGamesTargetStillShowsFreedom) {
    Done(0);
    Start();
    ASSERT_EQ(Events().currentTaskNum, 1);
    // Task 1 counts games played and its target is three, so a lost game can complete it. The
    // background, sprite and banner follow the task and show a win, while the revive button
    // follows the game's result and stays visible.
    PlayerPrefsProperties::SetLiveEventGameCount(1, Id(), 3);
    LiveEventGameOverPanel* panel = EndPanel(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->bgImage->sprite(), panel->winBg);
    EXPECT_EQ(panel->currentTaskImage->sprite(), panel->winSprites[1]);
    EXPECT_EQ(TextOf(panel->bannerText), "Freedom");
    EXPECT_TRUE(Shown(panel->liveEventReviveBtn));
}

TEST_F(LiveEventEndTest, ContinueDuringARevivesVideoDoesNothingAndPlayAgainPaysTheNextStart) {
    WithAds();
    ads->rewardedReady = true;
    Start();
    LiveEventGameOverPanel* panel = EndPanel(false);
    ASSERT_NE(panel, nullptr);
    // Revive sets isProcessingAds for as long as its video runs, and Continue must not close the
    // panel during that time. Finishing with false gives no reward and, two frames later, leaves
    // the panel usable again.
    panel->Revive();
    EXPECT_TRUE(panel->isProcessingAds);
    panel->OnLiveEventWinScreenContinueButtonClick();
    EXPECT_FALSE(panel->isClosing) << "a revive video runs";
    ads->FinishRewardedVideo(false);
    Frames(2);
    ASSERT_FALSE(panel->isProcessingAds);

    panel->OnReplayButtonClick();
    // A completed video sets the static shouldAutoStartLiveEventGame, which outlives this panel
    // and its scene, and only then does the panel begin to close.
    ads->FinishRewardedVideo(true);
    Frames(2);
    EXPECT_TRUE(LiveEventManager::shouldAutoStartLiveEventGame);
    EXPECT_TRUE(panel->isClosing);
    EXPECT_EQ(Logged("Live_Event_PopUp", "type", "Play Button With RV"), 1);
}

struct LiveEventClaimTest : LiveEventScreensTest {
    // Returns null when there is no manager or no panel. The local variable events is the manager
    // and hides the fixture's member of the same name, which holds the event cells.
    LiveEventAutoClaimRewardPanel* Claim() {
        LiveEventManager* events = LiveEventManager::instance();
        return events ? events->autoClaimRewardPanel.get() : nullptr;
    }
    LiveEventSkinUnlockViewController* Cage() { return Events().liveEventSkinUnlockView_script.get(); }
    // The equip button appears only after the cage has opened, so it serves as the sign that the
    // reveal is complete.
    bool Revealed() { return Claim() && Shown(Claim()->equipButton); }
};

TEST_F(LiveEventClaimTest, OneDoneTaskIsPaidAndRevealedAtEachSceneStart) {
    for (int t : {0, 1}) {
        Done(t);
        PlayerPrefsProperties::SetLiveEventCollectedCount(0, 0, 10);
        PlayerPrefsProperties::SetLiveEventGameCount(1, 0, 3);
    }
    Start();
    ASSERT_NE(Claim(), nullptr);
    // Payment comes first and the reveal after it: skin 101 is already unlocked while the equip
    // button is still hidden. The use button later only equips it. Task 1 is done as well but has
    // to wait for the next scene start, which the reload below provides.
    EXPECT_TRUE(skins->CheckUnlockState(101));
    EXPECT_FALSE(skins->CheckUnlockState(102)) << "one task a scene";
    EXPECT_EQ(Claim()->autoClaimRewardTaskNum, 0);
    EXPECT_FALSE(Shown(Claim()->equipButton)) << "until the cage has opened";
    ASSERT_TRUE(RunUntil([&] { return Revealed(); }, 600));
    ASSERT_NE(Cage(), nullptr);
    EXPECT_TRUE(Cage()->previewModel);
    EXPECT_EQ(Cage()->modelKey, "Skin_Norter");
    Claim()->OnUseButtonClicked();
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 101);
    EXPECT_FALSE(Shown(&Cage()->sceneObject()));

    Reload();
    ASSERT_NE(Claim(), nullptr);
    EXPECT_EQ(Claim()->autoClaimRewardTaskNum, 1);
    EXPECT_TRUE(skins->CheckUnlockState(102));
}

// The won skin stands before the cage view's own camera, on its layer: that camera alone draws it,
// after the others (over the screens), whether the skin camera stands in front or behind.
TEST_F(LiveEventClaimTest, TheRevealedSkinIsDrawnByTheCagesOwnCameraAloneRightInFrontOfIt) {
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, 0, 10);
    Done(0);
    Start();
    ASSERT_TRUE(RunUntil([&] { return Revealed(); }, 600));
    const engine::Camera* eye = Cage()->sceneObject().getComponentInChildren<engine::Camera>();
    ASSERT_NE(eye, nullptr);
    engine::RenderFrame frame;
    engine::RenderModel::collect(frame);
    const engine::CameraView* cage = nullptr;
    // These pointers, like cage, refer to entries of frame.cameras and are valid only until the
    // frame is collected again.
    std::vector<const engine::CameraView*> others;
    for (const engine::CameraView& view : frame.cameras) {
        if (view.camera == eye)
            cage = &view;
        else
            others.push_back(&view);
    }
    ASSERT_TRUE(cage);
    ASSERT_EQ(others.size(), 2u) << "the main camera and the skin camera";
    const engine::ScreenInfo screen = engine::Device::screen();
    const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
    // The model stands centred; an idle hop (drawn at random times) only lifts its parts, upwards.
    const engine::Vector3 stand = eye->worldToViewportPoint(Cage()->previewModel->transform().position(), aspect);
    // Viewport coordinates run from 0 to 1 across the screen, so 0.5 is the middle. The height
    // gets a wider tolerance than the width.
    EXPECT_NEAR(stand.x, 0.5f, 0.1f);
    EXPECT_NEAR(stand.y, 0.5f, 0.15f);
    int draws = 0;
    for (const engine::MeshDraw& draw : frame.meshes) {
        bool shown = false;
        // A model is made of several parts, so each drawn mesh is traced up through its parents;
        // it belongs to the skin if the preview model is the mesh's own object or one of its
        // ancestors.
        for (const engine::SceneObject* o = &draw.renderer->sceneObject(); o; o = o->parent()) shown |= o == Cage()->previewModel.get();
        if (!shown) continue;
        ++draws;
        EXPECT_TRUE(cage->cullingMask.contains(draw.layer));
        for (const engine::CameraView* other : others) EXPECT_FALSE(other->cullingMask.contains(draw.layer));
        const engine::Vector3 at = eye->worldToViewportPoint(draw.position, aspect);
        EXPECT_NEAR(at.x, 0.5f, 0.1f);
        EXPECT_GT(at.y, 0.35f);
        EXPECT_LT(at.y, 1.0f) << "in the frame";
        // A part nearer than the near clip plane would be cut off, even if it were centred.
        EXPECT_GT(at.z, cage->nearClip);
    }
    // Without this check the loop above would pass when no mesh of the model had been drawn at
    // all.
    EXPECT_GT(draws, 0) << "the model is drawn";
    EXPECT_GT(cage->depth, 0) << "over the screens";
    for (const engine::CameraView* other : others) EXPECT_GT(cage->depth, other->depth);
    // Hidden with its view.
    Claim()->OnNoThanksButtonClicked();
    engine::RenderModel::collect(frame);
    for (const engine::CameraView& view : frame.cameras) EXPECT_NE(view.camera, eye);
}

TEST_F(LiveEventClaimTest, AClaimThatPaidNothingRevealsNothing) {
    // No skin 999 in the catalogue: the claim cannot pay it.
    events[0]["Reward"] = "999-102-103";
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, 0, 10);
    Done(0);
    // Capturing has to begin before Start, because the claim is attempted and its message logged
    // while the scene sets up.
    engine::LogCapture log;
    Start();
    ASSERT_NE(Claim(), nullptr);
    ASSERT_NE(Cage(), nullptr);
    EXPECT_FALSE(PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(0, 0));
    EXPECT_TRUE(log.contains("was not paid; nothing is revealed"));
    // Longer than a whole reveal takes: the cage never opens and the panel stays away.
    for (int frame = 0; frame < 600; ++frame) {
        // Checked on every frame instead of once at the end, so even a reveal that showed only
        // briefly would be caught.
        Frames(1);
        ASSERT_FALSE(Revealed());
        ASSERT_FALSE(Cage()->previewModel);
    }
    EXPECT_FALSE(Shown(&Claim()->sceneObject()));
}

TEST_F(LiveEventClaimTest, TheRevealEndsWhenTheModelFailsOrTheCageNeverOpens) {
    // Skin 104's model is missing from the catalogue and the cage has no last state.
    events[0]["Reward"] = "104-102-103";
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, 0, 10);
    Done(0);
    Start();
    ASSERT_NE(Cage(), nullptr);
    Claim()->DisablePanelButtons();
    // Counts callbacks across the whole test, one for each request. The callback must come even
    // when a load fails, or whoever waits for the reveal would never go on.
    int called = 0;
    Cage()->GenerateModel(104, [&] { ++called; });
    ASSERT_TRUE(RunUntil([&] { return called == 1; }, 60)) << "a failed load calls back";
    EXPECT_FALSE(Cage()->previewModel);
    Cage()->GenerateModel(101, [&] { ++called; });
    ASSERT_TRUE(RunUntil([&] { return called == 2; }, 60));
    // Skin 101 is already loaded, so the callback runs inside this call and the count is read
    // without stepping a frame.
    Cage()->GenerateModel(101, [&] { ++called; });
    EXPECT_EQ(called, 3) << "the same model answers at once";

    // An empty controller never reaches the end of the cage animation, so only the time limit can
    // finish the unlock.
    Cage()->cageAnimator->setController(engine::AnimatorController::create("NoCage"));
    Cage()->PlayUnlockAnimation(101, [&] { ++called; });
    Seconds(LiveEventSkinUnlockViewController::CAGE_TIME_LIMIT - 0.5);
    EXPECT_EQ(called, 3);
    // The limit is 0.5 seconds away at this point and one last second follows it, 1.5 seconds in
    // all. Waiting 2.0 leaves half a second to spare.
    Seconds(2.0);
    EXPECT_EQ(called, 4) << "the time limit and the last second have passed";
}

}  // namespace
