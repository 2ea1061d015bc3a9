/*
 * Tests the rules of a running live event: which task is current, how progress completes it, how
 * its skin is paid, and how a player enters an event game for free or for a rewarded video. Most
 * tests edit the flight cells first, then call Begin with a server time, and then read or write
 * saved progress directly so that one rule can be examined without playing a level. Saved values
 * are keyed by task and event id, while the manager keeps the counters of the current scene. The
 * entry tests add Start, which requests a game and records whether an event game is running
 * afterwards.
 */
#include "game/meta/LiveEventManager.h"

#include "engine/random/Random.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/screens/ToastMessagePanel.h"
#include "online/server/ServerTimeHelper.h"
#include "tests/game/support/LiveEventFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

using game_testing::Utc;
using RT = LiveEvent_RequirementType;

struct LiveEventManagerTest : game_testing::LiveEventFixture {
    engine::DateTime ServerNow() { return Larkspan::ServerTimeHelper::Instance().ServerDateTime(); }
    bool Toasted() { return Shown(Hub().toastMessagePanel); }
    // Every saved value of a task of an event, set.
    void Leave(int task, int eventId) {
        // The 7 is just a value to leave behind. Left looks at whether the keys exist, not at what
        // they hold.
        for (const std::string& prefix : PlayerPrefsProperties::LIVE_EVENT_TASK_KEY_PREFIXES())
            Save().SetInt(PlayerPrefsProperties::TaskEventKey(prefix, task, eventId), 7);
    }
    // Counts the keys of the task that still exist: 0 means wholly cleared, and the number of
    // prefixes means untouched after Leave.
    int Left(int task, int eventId) {
        int n = 0;
        for (const std::string& prefix : PlayerPrefsProperties::LIVE_EVENT_TASK_KEY_PREFIXES())
            n += Save().HasKey(PlayerPrefsProperties::TaskEventKey(prefix, task, eventId));
        return n;
    }
};

TEST_F(LiveEventManagerTest, TheCurrentTaskFollowsTheLeadingDoneTasks) {
    Begin(Utc(2026, 3, 3, 12));
    struct Case {
        std::vector<int> done;
        int current;
        bool all;
    };
    // The current task is the first one not done, counted from the front. With 0 and 1 done it is
    // 2; with all three done it stays at 2, the last index, and the completed flag tells the
    // difference; with only 1 done it is still 0, because the gap at the front stops the count.
    for (const Case& c : {Case{{}, 0, false}, Case{{0, 1}, 2, false}, Case{{0, 1, 2}, 2, true}, Case{{1}, 0, false}}) {
        // The flags are saved values, so those of the case before have to be taken back first.
        for (int t = 0; t < 3; ++t) PlayerPrefsProperties::SetLiveEventTaskDone(t, Id(), false);
        for (int t : c.done) Done(t);
        // Done changes only what is saved. This call makes the manager work out the current task
        // again from it.
        Events().OnServerTime(false);
        EXPECT_EQ(Events().currentTaskNum, c.current) << c.done.size();
        EXPECT_EQ(Events().allTasksCompleted, c.all) << c.done.size();
        EXPECT_EQ(Events().taskCount, 3);
    }
}

TEST_F(LiveEventManagerTest, KeysCountUpToTheTargetOfTheTask) {
    Begin(Utc(2026, 3, 3, 12));
    // One short of the target of 10, so the first key reaches it and the second would pass it. The
    // count for the level has no such cap and goes on to 2.
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, Id(), 9);
    Events().AddCollectedCount(0);
    EXPECT_EQ(Keys(0), 10);
    Events().AddCollectedCount(0);
    EXPECT_EQ(Keys(0), 10) << "capped at the target";
    EXPECT_EQ(Events().keysCollectedThisLevel, 2);
}

TEST_F(LiveEventManagerTest, ASavedKeyCountAtTheIntMaximumStaysCappedAtTheTarget) {
    Begin(Utc(2026, 3, 3, 12));
    // Adding one to either counter would overflow an int here. The saved count has to come down to
    // the target of 10, and the count for the level has to stay where it is.
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, Id(), std::numeric_limits<int>::max());
    Events().keysCollectedThisLevel = std::numeric_limits<int>::max();
    Events().AddCollectedCount(0);
    EXPECT_EQ(Keys(0), 10);
    EXPECT_EQ(Events().keysCollectedThisLevel, std::numeric_limits<int>::max());
}

TEST_F(LiveEventManagerTest, ATaskIsDoneByItsKindOfRequirementAndLoggedOnce) {
    Begin(Utc(2026, 3, 3, 12));
    // Targets: 10 keys, 3 games, a score of 50.
    struct Case {
        int task;
        int keys, games, accumulated, score;
        bool done;
    };
    // Each pair brackets a target: 9 and 10 keys, 2 and 3 games, 49 and 20 + 30 points, where the
    // accumulated score and the last score are added up. The last row gives the games task plenty
    // of keys and points but no games, and it must stay open.
    const Case cases[] = {{0, 9, 0, 0, 0, false},  {0, 10, 0, 0, 0, true},  {1, 0, 2, 0, 0, false},
                          {1, 0, 3, 0, 0, true},   {2, 0, 0, 0, 49, false}, {2, 0, 0, 20, 30, true},
                          {1, 10, 0, 0, 50, false}};
    for (const Case& c : cases) {
        // A task completed in an earlier case would otherwise still carry its flag, and the later
        // case of the same task would not start from an open one.
        PlayerPrefsProperties::SetLiveEventTaskDone(c.task, Id(), false);
        PlayerPrefsProperties::SetLiveEventCollectedCount(c.task, Id(), c.keys);
        PlayerPrefsProperties::SetLiveEventGameCount(c.task, Id(), c.games);
        PlayerPrefsProperties::SetLiveEventTaskAccumulateScore(c.task, Id(), c.accumulated);
        PlayerPrefsProperties::SetLiveEventScore(c.task, Id(), c.score);
        // The log runs on through the loop, so each case is measured against the number of entries
        // before it.
        const int logged = Logged("LiveEvent_TaskDone", "tasknum", std::to_string(c.task));
        EXPECT_EQ(Events().CheckTaskDone(c.task), c.done) << c.task << " " << c.keys << c.games << c.score;
        EXPECT_EQ(PlayerPrefsProperties::IsLiveEventTaskDone(c.task, Id()), c.done);
        EXPECT_EQ(Logged("LiveEvent_TaskDone", "tasknum", std::to_string(c.task)), logged + (c.done ? 1 : 0));
        // Asking again gives the same answer, but the entry for a finished task is not written a
        // second time.
        EXPECT_EQ(Events().CheckTaskDone(c.task), c.done);
        EXPECT_EQ(Logged("LiveEvent_TaskDone", "tasknum", std::to_string(c.task)), logged + (c.done ? 1 : 0)) << "once";
    }
}

TEST_F(LiveEventManagerTest, TaskIndexesPastTheTaskCountReadAndWriteNothing) {
    // Four skins for three tasks: the fourth task does not exist.
    events[0]["Reward"] = "101-102-103-104";
    Begin(Utc(2026, 3, 3, 12));
    // With three tasks, 3 is the first index past the end, -1 lies before the start and 40 is far
    // outside.
    for (int task : {3, -1, 40}) {
        // Progress is saved under the index beforehand, so a refusal does not simply come from
        // there being no saved value.
        PlayerPrefsProperties::SetLiveEventGameCount(task, Id(), 99);
        Events().AddCollectedCount(task);
        EXPECT_FALSE(Save().HasKey(PlayerPrefsProperties::TaskEventKey("LiveEventCollectedCountForTask", task, Id()))) << task;
        EXPECT_FALSE(Events().CheckTaskDone(task)) << task;
        Events().ClaimReward(task);
        EXPECT_FALSE(PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(task, Id())) << task;
    }
    EXPECT_FALSE(skins->CheckUnlockState(104));
    EXPECT_EQ(Events().keysCollectedThisLevel, 0);
}

TEST_F(LiveEventManagerTest, ClaimingPaysADoneTasksSkinOnce) {
    Begin(Utc(2026, 3, 3, 12));
    // Ten keys meet the target, but the test neither marks the task done nor calls CheckTaskDone.
    // ClaimReward has to find out from the saved count that task 0 may be paid.
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, Id(), 10);
    Events().ClaimReward(1);
    EXPECT_FALSE(skins->CheckUnlockState(102)) << "task 1 is not done";
    EXPECT_FALSE(PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(1, Id()));
    Events().ClaimReward(0);
    EXPECT_TRUE(skins->CheckReadyState(101));
    EXPECT_TRUE(skins->CheckUnlockState(101));
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(0, Id()));
    Events().ClaimReward(0);
    EXPECT_EQ(Logged("LiveEvent_RewardClaimed", "tasknum", "0"), 1);
    // Counted without the task number, so this also shows that the refused claim of task 1 logged
    // nothing.
    EXPECT_EQ(Logged("LiveEvent_RewardClaimed"), 1);
}

TEST_F(LiveEventManagerTest, ASkinTheCatalogueCannotGrantStaysUnpaid) {
    // Skin 105 has no row in the skin table.
    events[0]["Reward"] = "105-102-103";
    Begin(Utc(2026, 3, 3, 12));
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, Id(), 10);
    // The task itself is complete, so the missing skin is what stops the payment. The claimed flag
    // must stay unset, or the reward could not be paid later.
    Events().ClaimReward(0);
    EXPECT_FALSE(skins->CheckUnlockState(105));
    EXPECT_FALSE(PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(0, Id())) << "a later claim may still pay it";
    EXPECT_EQ(Logged("LiveEvent_RewardClaimed"), 0);
}

TEST_F(LiveEventManagerTest, TheDayBeforeAnEventEveryValueLeftUnderItsIndexIsCleared) {
    events.push_back(game_testing::KeyEventCells("Summer"));
    // Summer is row 1 and starts twelve hours after the clock time used below, so it is the
    // upcoming event while row 0 is still running.
    events[1]["StartDate"] = "2026-03-04 00:00";
    events[1]["EndDate"] = "2026-03-09 00:00";
    // Left by an older event in row 1, and the running event's own progress.
    for (int t = 0; t < 3; ++t) Leave(t, 1);
    // Progress under the running event's index is the control: the clearing must touch index 1
    // alone.
    Leave(0, 0);
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(1, Utc(2026, 1, 1));
    PlayerPrefsProperties::SetLiveEventPreReg(1, true);
    Begin(Utc(2026, 3, 3, 12));
    ASSERT_TRUE(Events().upcomingLiveEvent.has_value());
    EXPECT_EQ(Events().upcomingLiveEvent->eventName, "Summer");
    for (int t = 0; t < 3; ++t) EXPECT_EQ(Left(t, 1), 0) << t;
    EXPECT_FALSE(PlayerPrefsProperties::HasNextLiveEventFreeGameTime(1));
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventPreReg(1)) << "the reminder asked for it stays";
    // As many keys as there are prefixes means that nothing of the running event was removed.
    EXPECT_EQ(Left(0, 0), static_cast<int>(PlayerPrefsProperties::LIVE_EVENT_TASK_KEY_PREFIXES().size()));
}

TEST_F(LiveEventManagerTest, TheReminderIsSpentWhenTheSceneGetsTheClockDuringTheEvent) {
    PlayerPrefsProperties::SetLiveEventPreReg(0, true);
    game_testing::UseBuiltInFlight(FlightRows());
    // The scene is up before the server time is known, and the reminder is still there. It is
    // spent when the clock arrives and falls within the event.
    BootPlain();
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventPreReg(0));
    game_testing::SyncServerClock(Utc(2026, 3, 3, 12));
    EXPECT_FALSE(PlayerPrefsProperties::IsLiveEventPreReg(0));
}

TEST_F(LiveEventManagerTest, ASceneThatFindsTheClockSyncedKeepsTheReminder) {
    PlayerPrefsProperties::SetLiveEventPreReg(0, true);
    // The same flag and the same time as in the test before, but started through Begin, and here
    // the reminder survives.
    Begin(Utc(2026, 3, 3, 12));
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventPreReg(0));
}

TEST_F(LiveEventManagerTest, AnEventOfNoGameTypeIsCurrentButNeverOpen) {
    events[0]["GameType"] = "DEFAULT";
    Begin(Utc(2026, 3, 3, 12));
    ASSERT_NE(Events().CurrentLiveEvent(), nullptr);
    EXPECT_FALSE(Events().IsCurrentLiveEventOpened());
    // The count already stands at the target, so Keys would read 10 whether or not the key was
    // counted. The level counter staying at 0 is what shows that the call did nothing, and the
    // task is not done even with enough keys.
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, Id(), 10);
    Events().AddCollectedCount(0);
    EXPECT_EQ(Keys(0), 10);
    EXPECT_EQ(Events().keysCollectedThisLevel, 0);
    EXPECT_FALSE(Events().CheckTaskDone(0));
}

TEST_F(LiveEventManagerTest, OnALowEndDeviceNothingOfLiveEventsRuns) {
    AdsManager::SetLEDDecision(true);
    // Enough keys to complete task 0 are saved before the start. With no manager created, nothing
    // turns them into a finished task.
    PlayerPrefsProperties::SetLiveEventCollectedCount(0, 0, 10);
    Begin(Utc(2026, 3, 3, 12));
    EXPECT_EQ(LiveEventManager::instance(), nullptr);
    EXPECT_FALSE(PlayerPrefsProperties::IsLiveEventTaskDone(0, 0));
}

TEST_F(LiveEventManagerTest, ThePanelReopensAfterAnEventGameUnlessOneStartsAtOnce) {
    Begin(Utc(2026, 3, 3, 12));
    struct Case {
        bool previous, autoStart, open;
    };
    // The panel opens after an event game unless the next one is about to start by itself. In the
    // second case the answer is no, yet the flag is used up all the same, so a later question
    // cannot open the panel late.
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        LiveEventManager::isPreviousGameLiveEvent = c.previous;
        LiveEventManager::shouldAutoStartLiveEventGame = c.autoStart;
        EXPECT_EQ(Events().ShouldAutoOpenProgressionPanel(), c.open);
        EXPECT_FALSE(LiveEventManager::isPreviousGameLiveEvent) << "asking clears it";
        EXPECT_FALSE(Events().ShouldAutoOpenProgressionPanel());
    }
}

TEST_F(LiveEventManagerTest, TheEventsAssetsAreTheGroupOfItsGameTypeElseTheLast) {
    struct Case {
        const char* type;
        int id;
    };
    events[0]["GameType"] = "TRIPLECOLORCOLLECTKEYS";
    Begin(Utc(2026, 3, 3, 12));
    // Emptied first so that the result does not depend on groups the scene may have brought along.
    // With no group at all the answer is null, which callers have to expect.
    Events().eventAssetGroups.clear();
    EXPECT_EQ(Events().GetCurrentEventAssets(), nullptr);
    EventAssetGroup keys, triple, other;
    keys.Id = 1, keys.gameType = LiveEvent_GameType::COLLECTKEYS;
    triple.Id = 2, triple.gameType = LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS;
    other.Id = 3, other.gameType = LiveEvent_GameType::COLLECTKEYS;
    Events().eventAssetGroups = {keys, triple, other};
    EXPECT_EQ(Events().GetCurrentEventAssets()->Id, 2);
    // Neither group has the type of the event. Id 3 rather than 1 shows that the fallback is the
    // end of the list and not its beginning.
    Events().eventAssetGroups = {keys, other};
    EXPECT_EQ(Events().GetCurrentEventAssets()->Id, 3) << "none of the type: the last";
}

// -- Entry ----------------------------------------------------------------------------------------

struct LiveEventEntryTest : LiveEventManagerTest {
    bool started = false;
    // Requests a game as a player would and refreshes started. The callback has to run before
    // StartLiveEvent returns, even when a video is still to be shown, so it says nothing about
    // whether a game began.
    void Start() {
        bool called = false;
        Events().StartLiveEvent([&] { called = true; });
        EXPECT_TRUE(called) << "the callback runs in every case";
        // Both are needed: a normal game would set the first without the second.
        started = Game().IsGameStarted() && Game().IsLiveEvent;
    }
    // The year 1 is the fallback for an event with no saved time, far from any date used in these
    // tests.
    engine::DateTime NextFree() { return PlayerPrefsProperties::GetNextLiveEventFreeGameTime(Id(), Utc(1, 1, 1)); }
};

TEST_F(LiveEventEntryTest, OneFreeGameADayFromTheConfiguredTimeOfDay) {
    events[0]["DailyFreeGameStartDate"] = "2026-03-01 10:00";
    WithAds();
    Begin(Utc(2026, 3, 2, 9));
    EXPECT_TRUE(Events().IsTimeAfterLiveEventFreeGameDate());
    EXPECT_TRUE(Events().IsFreeGameDue());
    Start();
    EXPECT_TRUE(started);
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 0);
    // The next free game is tomorrow at the configured time of day, not 24 hours after this one:
    // played on 2 March at 9:00 with 10:00 configured, it comes on 3 March at 10:00 and not an
    // hour later on the same day.
    EXPECT_EQ(NextFree(), Utc(2026, 3, 3, 10));
    EXPECT_FALSE(Events().IsFreeGameDue()) << "a second free game that day";
    EXPECT_TRUE(LiveEventManager::isPreviousGameLiveEvent);
}

TEST_F(LiveEventEntryTest, AFreeGameNeedsItsTimeStrictlyPastAndNoTaskWonBefore) {
    Begin(Utc(2026, 3, 3, 12));
    EXPECT_TRUE(Events().CheckHasLiveEventFreeGame());
    EXPECT_EQ(NextFree(), Utc(2026, 3, 2, 8, 30)) << "seeded from the event's free-game date";
    // Saved back as the next free time with no frame stepped before the check, which puts the test
    // exactly on the boundary.
    const engine::DateTime now = ServerNow();
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), now);
    EXPECT_FALSE(Events().CheckHasLiveEventFreeGame()) << "equal to now is not earlier";
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 1));
    EXPECT_TRUE(Events().CheckHasLiveEventFreeGame());
    // The saved time is still in the past here, so the won game recorded for task 1 is what takes
    // the free game away. It counts although the current task is another one.
    PlayerPrefsProperties::SetLiveEventTaskGameCount(1, Id(), 1);
    EXPECT_FALSE(Events().CheckHasLiveEventFreeGame()) << "a task was completed in a won game";
    EXPECT_TRUE(Events().HasPlayedLiveEventOnce());
}

TEST_F(LiveEventEntryTest, BeforeTheFreeGameDateNoFreeGameIsDue) {
    // The date is 4 March and the clock says 3 March, so the event is running but its free games
    // have not begun.
    events[0]["DailyFreeGameStartDate"] = "2026-03-04 08:30";
    Begin(Utc(2026, 3, 3, 12));
    EXPECT_FALSE(Events().IsTimeAfterLiveEventFreeGameDate());
    EXPECT_FALSE(Events().IsFreeGameDue());
}

TEST_F(LiveEventEntryTest, WithOneVideoATaskAWatchedTaskPlaysFreeUntilTheTaskChanges) {
    Switch("liveEventRVABTest", false);
    WithAds();
    ads->rewardedReady = true;
    Begin(Utc(2026, 3, 3, 12));
    // A next free time of 9 March rules out the daily free game, which leaves the watched video of
    // task 0 as the reason the entry is free.
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 9));
    PlayerPrefsProperties::SetLiveEventTaskRVWatched(0, Id(), true);
    EXPECT_TRUE(Events().IsEntryFree());
    Start();
    EXPECT_TRUE(started);
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 0);

    Done(0);
    // The scene is built again after task 0 is finished, which moves the manager on to task 1. The
    // watched flag is saved per task, so task 1 starts without one.
    Reload();
    ASSERT_EQ(Events().currentTaskNum, 1);
    EXPECT_FALSE(Events().IsEntryFree());
    Start();
    // The video has been asked for but not finished, so no game runs yet.
    EXPECT_FALSE(started);
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 1) << "a new task asks a new video";
}

TEST_F(LiveEventEntryTest, AWatchedVideoStartsTheGameAndMarksTheTask) {
    WithAds();
    ads->rewardedReady = true;
    Begin(Utc(2026, 3, 3, 12));
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 9));
    // The counters have to exist before Start, because the request is posted during that call.
    game_testing::PostCounter<OnRvGameRequestEvent> requests;
    game_testing::PostCounter<OnRvGameRVCloseEvent> closes;
    Start();
    EXPECT_FALSE(started) << "not before the video ends";
    EXPECT_EQ(requests.count, 1);
    ads->FinishRewardedVideo(false);
    // The end of the video is followed by two frames before its outcome is checked.
    Frames(2);
    EXPECT_FALSE(Game().IsGameStarted());
    EXPECT_FALSE(Events().HasLiveEventTaskRVWatched()) << "a failed video leaves the flag";
    EXPECT_TRUE(Toasted());
    EXPECT_EQ(closes.count, 1);

    // A failed video does not block the entry: the same request can be made again, and this time
    // the finished video both starts the game and marks the task.
    Start();
    ads->FinishRewardedVideo(true);
    Frames(2);
    EXPECT_TRUE(Game().IsGameStarted());
    EXPECT_TRUE(Game().IsLiveEvent);
    EXPECT_TRUE(Events().HasLiveEventTaskRVWatched());
}

TEST_F(LiveEventEntryTest, WithoutAVideoOrAFreeEntryOnlyTheMissionAndTheToastHappen) {
    WithAds();
    // Unlike in the test above, rewardedReady is not set, so no video can be offered, and the free
    // time set next lies in the future.
    Begin(Utc(2026, 3, 3, 12));
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 9));
    game_testing::PostRecorder<DailyMissionProgressUpdatedEvent> missions;
    game_testing::PostCounter<OnRvGameRVCloseEvent> closes;
    // Set by hand so that the check below can show that the request ends it, even though no game
    // starts.
    Ball().isActiveInvincible = true;
    Start();
    EXPECT_FALSE(started);
    ASSERT_EQ(missions.posted.size(), 1u);
    EXPECT_EQ(missions.posted[0].type, DailyMissionType::PlayLiveEvent);
    EXPECT_EQ(missions.posted[0].value, 1);
    EXPECT_FALSE(Ball().isActiveInvincible);
    EXPECT_TRUE(Toasted());
    EXPECT_EQ(closes.count, 1);
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 0);
}

TEST_F(LiveEventEntryTest, TheFirstKeyTaskAlwaysPlaysTheFirstEventLevel) {
    Begin(Utc(2026, 3, 3, 12), 6);
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 9));
    auto levelsDrawn = [&] {
        std::set<int> levels;
        // Twelve fixed seeds make the draw repeatable. A single level in the set then means that
        // the draw was not left to chance, and several mean that it was.
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            engine::Random::seed(seed);
            Start();
            // If the first request saved no level, the fallback of -1 would join the set and fail
            // the comparison with {0}.
            levels.insert(Save().GetInt(LiveEventManager::LAST_EVENT_LEVEL, -1));
        }
        return levels;
    };
    EXPECT_EQ(levelsDrawn(), std::set<int>{0});
    Done(0);
    // Brings currentTaskNum up to 1 after the flag was saved. Without it the manager would still
    // hold task 0 and its fixed level.
    Events().OnServerTime(false);
    ASSERT_EQ(Events().currentTaskNum, 1);
    EXPECT_GT(levelsDrawn().size(), 1u) << "a later task draws among the event levels";
}

TEST_F(LiveEventEntryTest, APaidRestartStartsTheEventGameWithTheScene) {
    WithAds();
    Begin(Utc(2026, 3, 3, 12));
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 9));
    // The flag is static, so it outlives the scene: set here, it is found by the scene that Reload
    // brings. No free entry is available, and still no video is asked for.
    LiveEventManager::shouldAutoStartLiveEventGame = true;
    Reload();
    EXPECT_TRUE(Game().IsGameStarted());
    EXPECT_TRUE(Game().IsLiveEvent);
    EXPECT_FALSE(LiveEventManager::shouldAutoStartLiveEventGame) << "cleared when the event level is built";
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 0);
}

TEST_F(LiveEventEntryTest, TheMenusEventButtonStartsAFreeGameWithoutAVideo) {
    WithAds();
    Begin(Utc(2026, 3, 3, 12));
    ASSERT_TRUE(Events().IsFreeGameDue());
    // The same entry as in the tests above, but reached through the menu's button. Ads are
    // attached, so a count of 0 means that the free game was preferred to a video.
    Menu().OnLiveEventButtonClick();
    EXPECT_TRUE(Game().IsGameStarted());
    EXPECT_TRUE(Game().IsLiveEvent);
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 0);
}

}  // namespace
