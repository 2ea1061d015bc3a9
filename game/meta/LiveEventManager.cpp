/*
 * Runs the current live event within a scene: it waits for server time, finds the task in
 * progress, brings up the cage view, banner, popups and claim panel, and decides whether a game is
 * free or costs an ad. Control goes from onStart through OnServerTime to InitEvent and ShowUI,
 * while StartLiveEvent is the way into a game. Progress and paid marks are stored per task and
 * event id; what must outlive a scene load is static. A task has to be recorded as done by
 * CheckTaskDone before ClaimReward pays it.
 */
#include "game/meta/LiveEventManager.h"

#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/random/Random.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LiveEventAssetLoader.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/meta/LiveEventTable.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/GameMenu.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/UIController.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/PlayerController.h"
#include "online/server/ServerTimeHelper.h"

using Larkspan::EventCenter;
using Larkspan::ServerTimeHelper;

namespace {
LiveEventManager* s_Instance = nullptr;
// Static values carry over from one scene to the next and would from one test to the next, so a
// new static member has to be reset here too.
engine::ResetOnTestReset s_Reset{"LiveEventManager", [] {
                                     s_Instance = nullptr;
                                     LiveEventManager::hasShownPopup = false;
                                     LiveEventManager::isPreviousGameLiveEvent = false;
                                     LiveEventManager::shouldAutoStartLiveEventGame = false;
                                     LiveEventManager::keysGenearatedPerGame = 0;
                                     LiveEventManager::keysCollectedPerGame = 0;
                                     LiveEventManager::time_sec = 0;
                                     LiveEventManager::revived = false;
                                     LiveEventManager::boostCount = 0;
                                 }};

engine::DateTime ServerNow() { return ServerTimeHelper::Instance().ServerDateTime(); }
bool Synced() { return ServerTimeHelper::Instance().IsServerTimeSynced(); }
// Only for an index already checked: a negative one would turn into a huge position.
std::size_t At(int index) { return static_cast<std::size_t>(index); }
}  // namespace

bool LiveEventManager::hasShownPopup = false;
bool LiveEventManager::isPreviousGameLiveEvent = false;
bool LiveEventManager::shouldAutoStartLiveEventGame = false;
int LiveEventManager::keysGenearatedPerGame = 0;
int LiveEventManager::keysCollectedPerGame = 0;
double LiveEventManager::time_sec = 0;
bool LiveEventManager::revived = false;
int LiveEventManager::boostCount = 0;

LiveEventManager* LiveEventManager::instance() { return s_Instance; }

// -- The running event ---------------------------------------------------------------------------

const LiveEvent* LiveEventManager::CurrentLiveEvent() const { return LiveEventTable::Instance().GetCurrentEvent(); }

// Stricter than having a current event: it must also be enabled, have a real game type and lie
// within its dates. Both ends count, so at exactly endDate the event is still open.
bool LiveEventManager::IsCurrentLiveEventOpened() const {
    const LiveEvent* event = CurrentLiveEvent();
    if (!event || !event->enable || event->gameType == LiveEvent_GameType::DEFAULT) return false;
    const engine::DateTime now = ServerNow();
    return now >= event->startDate && now <= event->endDate;
}

bool LiveEventManager::EnableLiveEventPopup() { return ScreenParts::FeatureSwitch("enableLiveEventPopup", false); }
bool LiveEventManager::EnableLiveEventBanner() { return ScreenParts::FeatureSwitch("enableLiveEventBanner", false); }
bool LiveEventManager::EnableLiveEventUIABTest() { return ScreenParts::FeatureSwitch("liveEventUIABTest", false); }
bool LiveEventManager::WatchRvPerGame() { return ScreenParts::FeatureSwitch("liveEventRVABTest", true); }

// The gate for indexing: a task number that passes can be used in both requirement and reward, and
// its requirement row has a first entry. It does not cover requirementTypes, which CheckTaskDone
// tests itself.
bool LiveEventManager::IsValidTask(int taskNum) const {
    const LiveEvent* event = CurrentLiveEvent();
    return event && taskNum >= 0 && taskNum < event->TaskCount() && taskNum < static_cast<int>(event->reward.size()) &&
           !event->requirement[At(taskNum)].empty();
}

// The first number of the task's requirement row. An invalid task gives 0, which any count
// reaches, so callers check IsValidTask before comparing with it.
int LiveEventManager::TaskTarget(int taskNum) const {
    return IsValidTask(taskNum) ? CurrentLiveEvent()->requirement[At(taskNum)].front() : 0;
}

std::shared_ptr<const engine::Sprite> LiveEventManager::GetCurrentEventCharacterIcon() const {
    ProgressionManager* skins = ProgressionManager::Instance();
    // The icon belongs to the reward of the current task, so it changes as tasks are finished.
    if (!skins || !IsValidTask(currentTaskNum)) return nullptr;
    return skins->GetSkinIcon(CurrentLiveEvent()->reward[At(currentTaskNum)]);
}

engine::TimeSpan LiveEventManager::GetCurrentLiveEventRemainingTime() const {
    const LiveEvent* event = CurrentLiveEvent();
    // Negative once the end date has passed; zero stands for no event at all.
    return event ? event->endDate - ServerNow() : engine::TimeSpan::zero();
}

const EventAssetGroup* LiveEventManager::GetCurrentEventAssets() const {
    // Picks the group of the current event's game type. Without an event or a match the last group
    // serves as the default, so the order of the list matters; only an empty list gives null.
    if (eventAssetGroups.empty()) return nullptr;
    if (const LiveEvent* event = CurrentLiveEvent())
        for (const EventAssetGroup& group : eventAssetGroups)
            if (group.gameType == event->gameType) return &group;
    return &eventAssetGroups.back();
}

// -- Keys, tasks and rewards -----------------------------------------------------------------------

void LiveEventManager::AddCollectedCount(int taskNum) {
    if (!IsCurrentLiveEventOpened() || !IsValidTask(taskNum)) return;
    // Counts each key picked up in the level, while the stored count stops at the target: with 10
    // of 10 stored, one more key raises this number and leaves the stored one at 10.
    keysCollectedThisLevel = GameCurrencyManager::SaturatedAdd(keysCollectedThisLevel, 1);
    const int eventId = CurrentLiveEvent()->eventId;
    const int count = GameCurrencyManager::SaturatedAdd(PlayerPrefsProperties::GetLiveEventCollectedCount(taskNum, eventId), 1);
    PlayerPrefsProperties::SetLiveEventCollectedCount(taskNum, eventId, std::min(count, TaskTarget(taskNum)));
}

bool LiveEventManager::CheckTaskDone(int taskNum) {
    // Compares stored progress with the target and, when it is reached, also stores the done mark.
    // Callers use it for that effect as well as for the answer. Outside the event's dates it
    // answers false even for a task marked done earlier.
    if (!IsCurrentLiveEventOpened() || !IsValidTask(taskNum)) return false;
    const LiveEvent& event = *CurrentLiveEvent();
    // IsValidTask does not look at this list, so its length is checked before it is indexed.
    if (taskNum >= static_cast<int>(event.requirementTypes.size())) return false;
    const int eventId = event.eventId;
    int reached = 0;
    switch (event.requirementTypes[At(taskNum)]) {
        case LiveEvent_RequirementType::COLLECTKEYS:
            reached = PlayerPrefsProperties::GetLiveEventCollectedCount(taskNum, eventId);
            break;
        case LiveEvent_RequirementType::GAMES:
            reached = PlayerPrefsProperties::GetLiveEventGameCount(taskNum, eventId);
            break;
        case LiveEvent_RequirementType::SCORE:
            // Two stored scores are added: 300 accumulated and 120 more make 420, which finishes a
            // task with a target of 400.
            reached = GameCurrencyManager::SaturatedAdd(PlayerPrefsProperties::GetLiveEventTaskAccumulateScore(taskNum, eventId),
                                                        PlayerPrefsProperties::GetLiveEventScore(taskNum, eventId));
            break;
        default:
            return false;
    }
    if (reached < TaskTarget(taskNum)) return false;
    // Has to run before the mark is set, because the missing mark is what limits the log to the
    // first time.
    if (!PlayerPrefsProperties::IsLiveEventTaskDone(taskNum, eventId)) Localytics::Log_LiveEvent_TaskDone(taskNum);
    PlayerPrefsProperties::SetLiveEventTaskDone(taskNum, eventId, true);
    return true;
}

void LiveEventManager::ClaimReward(int taskNum) {
    // Pays a task's skin at most once and only when the task is done. It reports nothing back; a
    // caller learns the outcome from the claimed mark.
    if (!IsCurrentLiveEventOpened() || !IsValidTask(taskNum)) return;
    const int eventId = CurrentLiveEvent()->eventId;
    // The done check runs live rather than from the stored mark, so a target reached just now is
    // recorded and paid in the same call.
    if (PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(taskNum, eventId) || !CheckTaskDone(taskNum)) return;
    ProgressionManager* skins = ProgressionManager::Instance();
    // Without the skin model nothing can be paid: the task stays unpaid for a later claim.
    if (!skins) return;
    // Asked for again after CheckTaskDone; IsValidTask above already made sure that the reward has
    // an entry for this task.
    const int skinId = CurrentLiveEvent()->reward[At(taskNum)];
    skins->SkinReady(skinId);
    skins->UnlockSkin(skinId);
    // A skin the catalogue could not grant (no row for it) is not marked paid: a later claim,
    // once the tables know it, still pays it.
    if (!skins->CheckUnlockState(skinId)) {
        engine::Log::warning("LiveEventManager: the reward skin " + std::to_string(skinId) + " of task " + std::to_string(taskNum) +
                             " could not be granted");
        return;
    }
    PlayerPrefsProperties::SetLiveEventTaskRewardClaimed(taskNum, eventId, true);
    Localytics::Log_LiveEvent_RewardClaimed(taskNum);
}

// Answers true once after an event game: reading clears the flag, so a second call gives false.
// When another game is about to start by itself the answer is false, but the flag is used up all
// the same.
bool LiveEventManager::ShouldAutoOpenProgressionPanel() {
    const bool was = isPreviousGameLiveEvent;
    isPreviousGameLiveEvent = false;
    return was && !shouldAutoStartLiveEventGame;
}

// -- Set-up ------------------------------------------------------------------------------------------

void LiveEventManager::onCreate() {
    // Where IsLED holds the manager removes itself before it registers, so instance() stays null
    // and callers take that as no event.
    if (AdsManager::IsLED()) {
        engine::Object::destroy(this);
        return;
    }
    s_Instance = this;
    eventAssetGroups = eventAssets;
}

void LiveEventManager::onStart() {
    // With server time known the set-up runs right away; otherwise it waits for the answer, and
    // the handle covers a manager destroyed in the meantime.
    if (Synced()) {
        OnServerTime(false);
    } else {
        engine::Handle<LiveEventManager> self(this);
        ServerTimeHelper::Instance().GetServerTime([self] {
            if (LiveEventManager* manager = self.get()) manager->OnServerTime(true);
        });
    }
    // Picks up a replay paid for on the end panel of the previous scene: the static flag is still
    // set, so the game starts without a press in the menu.
    if (IsCurrentLiveEventOpened() && shouldAutoStartLiveEventGame) StartLiveEvent({});
}

void LiveEventManager::onDestroy() {
    // Drops a pending subscription, so the event does not call into a destroyed manager.
    UnregisterShowUI();
    // Cleared only while it still points here, so a manager that registered later is not wiped out
    // by the end of an older one.
    if (s_Instance == this) s_Instance = nullptr;
}

// Finds the first task not yet done. With tasks 0 and 1 of three done the index is 2; with all
// three done the loop ends at 3, the completed flag is set and the index goes back to 2, so it
// stays usable. An event without tasks gives 0 and does not count as completed.
void LiveEventManager::FindCurrentTask(const LiveEvent& event) {
    taskCount = event.TaskCount();
    currentTaskNum = 0;
    allTasksCompleted = false;
    while (currentTaskNum < taskCount && PlayerPrefsProperties::IsLiveEventTaskDone(currentTaskNum, event.eventId)) ++currentTaskNum;
    if (taskCount > 0 && currentTaskNum >= taskCount) {
        allTasksCompleted = true;
        currentTaskNum = taskCount - 1;
    }
}

void LiveEventManager::OnServerTime(bool freshlySynced) {
    // Copied out of the table, so the pre-event check later works on the manager's own record.
    const LiveEvent* upcoming = LiveEventTable::Instance().GetUpcomingEvent(NDayBeforeEvent);
    upcomingLiveEvent = upcoming ? std::optional<LiveEvent>(*upcoming) : std::nullopt;
    const LiveEvent* current = CurrentLiveEvent();
    // Must come before the skin check below and before any popup, as they work with
    // currentTaskNum.
    if (current && IsCurrentLiveEventOpened()) FindCurrentTask(*current);
    // The coming event's index may have been an older event's: none of its progress, free-game
    // time or pay may reach the new one.
    if (upcomingLiveEvent) PlayerPrefsProperties::ClearLiveEventProgress(upcomingLiveEvent->eventId, upcomingLiveEvent->TaskCount());
    // The current event's pre-registration mark is dropped only when the time was fetched just
    // now; for event 7 the key is LiveEventPreReg_7.
    if (freshlySynced && current)
        Larkspan::SaveDataHelper::Instance().DeleteKey("LiveEventPreReg_" + std::to_string(current->eventId));
    // A local event passes the download test at once; a remote one stops here until its bundle has
    // come in. Both need a connection.
    if (!current || !engine::Internet::isReachable() || !LiveEventAssetLoader::Instance().IsEventDownloaded(*current)) return;
    ProgressionManager* skins = ProgressionManager::Instance();
    // The event is not set up while the skin catalogue lacks the current task's reward, since
    // there would be nothing to show or pay.
    if (!skins || !IsValidTask(currentTaskNum) || !skins->IsSkinExist(current->reward[At(currentTaskNum)])) return;
    InitEvent();
}

void LiveEventManager::InitEvent() {
    const LiveEvent* event = CurrentLiveEvent();
    if (!event) return;
    engine::Handle<LiveEventManager> self(this);
    // Asked for before the claim panel, so the cage can be ready for its reveal. If it comes
    // later, the panel skips the reveal and simply unlocks its buttons.
    LiveEventAssetLoader::Instance().GetLiveEventSkinUnlockViewPrefab([self](engine::SceneObject* viewTemplate) {
        LiveEventManager* manager = self.get();
        if (!manager || !viewTemplate) return;
        engine::SceneObject* view = engine::SceneObject::instantiate(*viewTemplate);
        manager->liveEventSkinUnlockView_script = view->getComponent<LiveEventSkinUnlockViewController>();
        if (LiveEventSkinUnlockViewController* controller = manager->liveEventSkinUnlockView_script.get()) controller->Init();
    });
    // Below User_Level 2 neither banner nor popup is brought up, but the claim part further down
    // still runs.
    if (Larkspan::SaveDataHelper::Instance().GetInt("User_Level", 0) >= 2) {
        ProgressionManager* skins = ProgressionManager::Instance();
        // A remote event waits for the remote skins; ShowUI then runs from the event that reports
        // them.
        if (!event->IsRemote || (skins && skins->IsLoadedRemoteProgression))
            ShowUI();
        else
            RegisterShowUI();
    }
    // The current event may be disabled or outside its dates; then no reward is claimed and no
    // start is announced.
    if (!IsCurrentLiveEventOpened()) return;
    EventCenter::PostEvent<OnLiveEventInitialize>();
    // An existing panel is used again. It is hidden first, because TryAutoClaimReward switches it
    // on only when a task is waiting to be paid.
    if (LiveEventAutoClaimRewardPanel* panel = autoClaimRewardPanel.get()) {
        panel->sceneObject().setActive(false);
        panel->TryAutoClaimReward();
        return;
    }
    LiveEventAssetLoader::Instance().GetCurrentEventPrefab(LiveEventAssetType::CLAIM_REWARD, [self](engine::SceneObject* panelTemplate) {
        LiveEventManager* manager = self.get();
        UIController* hub = UIController::instance();
        // The template can arrive late: the manager or the screen hub may be gone, or another call
        // may have made the panel already, and a second one must not be built.
        if (!manager || !panelTemplate || !hub || manager->autoClaimRewardPanel) return;
        engine::SceneObject* object = engine::SceneObject::instantiate(*panelTemplate, &hub->sceneObject());
        manager->autoClaimRewardPanel = object->getComponent<LiveEventAutoClaimRewardPanel>();
        object->setActive(false);
        if (LiveEventAutoClaimRewardPanel* panel = manager->autoClaimRewardPanel.get()) panel->TryAutoClaimReward();
    });
}

void LiveEventManager::RegisterShowUI() {
    // The flag allows one subscription at a time, so repeated set-ups do not make ShowUI run
    // several times for one event.
    if (m_WaitsForRemoteSkins) return;
    m_WaitsForRemoteSkins = true;
    EventCenter::RegisterEvent<OnLoadCloudProgressEvent>(this, &LiveEventManager::ShowUI);
}

void LiveEventManager::UnregisterShowUI() {
    if (!m_WaitsForRemoteSkins) return;
    m_WaitsForRemoteSkins = false;
    EventCenter::UnregisterEvent<OnLoadCloudProgressEvent>(this, &LiveEventManager::ShowUI);
}

void LiveEventManager::ShowUI() {
    // Unsubscribes first, so the waiting call happens once; when ShowUI was called directly this
    // does nothing.
    UnregisterShowUI();
    // Once a game has started neither the banner nor a popup may come over it.
    if (GameController* game = GameController::instance; game && game->IsGameStarted()) return;
    GameMenu* menu = gameMenu ? gameMenu.get() : GameMenu::instance();
    if (menu) {
        menu->InstantiateLEBanner();
        menu->TryShowLiveEventProgressionPanel();
    }
    // The flag is static and so holds across scene loads. The banner and the progression panel
    // above are handled before this test and are not limited by it.
    if (hasShownPopup) return;
    UIController* hub = UIController::instance();
    if (IsCurrentLiveEventOpened()) {
        // Seeds the free-game time; the popup is the same either way.
        if (!HasLiveEventTaskRVWatched() && IsTimeAfterLiveEventFreeGameDate()) CheckHasLiveEventFreeGame();
        if (hub) hub->ShowLiveEventOngoingEventPopup();
        hasShownPopup = true;
    }
    // Not an alternative to the branch above: with one event running and another close, both
    // popups are asked for in the same pass.
    if (ShouldShowPreEventPopup()) {
        if (hub) hub->ShowLiveEventPreEventPopup();
        hasShownPopup = true;
    }
}

bool LiveEventManager::ShouldShowPreEventPopup() const {
    if (!upcomingLiveEvent) return false;
    const LiveEvent& e = *upcomingLiveEvent;
    if (!e.enable || e.gameType == LiveEvent_GameType::DEFAULT) return false;
    const engine::DateTime now = ServerNow();
    // The window opens NDayBeforeEvent days ahead: with 3 days, an event starting on the 10th
    // qualifies from the same hour on the 7th. If that date cannot be formed, there is no lower
    // bound.
    const std::optional<engine::DateTime> from = e.startDate.plusDays(-NDayBeforeEvent);
    // A player who has pre-registered is not asked again.
    return now < e.startDate && (!from || now >= *from) && !PlayerPrefsProperties::IsLiveEventPreReg(e.eventId);
}

// -- Entry ---------------------------------------------------------------------------------------------

bool LiveEventManager::IsTimeAfterLiveEventFreeGameDate() const {
    const LiveEvent* event = CurrentLiveEvent();
    return event && ServerNow() > event->dailyFreeGameStartDate;
}

bool LiveEventManager::HasPlayedLiveEventOnce() const {
    const LiveEvent* event = CurrentLiveEvent();
    if (!event) return false;
    // One game in any task is enough, so the answer stays true when the event moves on to its next
    // task.
    for (int t = 0; t < event->TaskCount(); ++t)
        if (PlayerPrefsProperties::GetLiveEventTaskGameCount(t, event->eventId) > 0) return true;
    return false;
}

bool LiveEventManager::CheckHasLiveEventFreeGame() {
    const LiveEvent* event = CurrentLiveEvent();
    if (!event) return false;
    // Seeds the time on the first call only, so a later time set after a free game is not
    // overwritten. ShowUI calls this method for that effect alone.
    if (!PlayerPrefsProperties::HasNextLiveEventFreeGameTime(event->eventId))
        PlayerPrefsProperties::SetNextLiveEventFreeGameTime(event->eventId, event->dailyFreeGameStartDate);
    // The first free game is only for a player who has not yet played this event in any task.
    if (HasPlayedLiveEventOnce()) return false;
    const engine::DateTime now = ServerNow();
    return PlayerPrefsProperties::GetNextLiveEventFreeGameTime(event->eventId, now) < now;
}

void LiveEventManager::SetNextLiveEventFreeGameTime() {
    const LiveEvent* event = CurrentLiveEvent();
    if (!event) return;
    const engine::DateTime now = ServerNow();
    const engine::DateTime& daily = event->dailyFreeGameStartDate;
    // Takes today's date with the event's daily time and moves it one day on. With a daily time of
    // 09:00, a game on 5 March sets 6 March 09:00, whether it was played at 07:00 or at 18:00.
    std::optional<engine::DateTime> next = engine::DateTime::fromParts(now.year(), now.month(), now.day(), daily.hour(), daily.minute(),
                                                                       daily.second(), 0, engine::DateTimeKind::Utc);
    if (next) next = next->plusDays(1);
    // Either date step can fail at the edge of the calendar; the stored time then stays as it was.
    if (!next) {
        engine::Log::warning("LiveEventManager: no next free-game time after " + now.toString());
        return;
    }
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(event->eventId, *next);
}

bool LiveEventManager::HasLiveEventTaskRVWatched() const {
    const LiveEvent* event = CurrentLiveEvent();
    // The mark belongs to the current task, so reaching the next task asks for an ad again.
    return event && PlayerPrefsProperties::IsLiveEventTaskRVWatched(currentTaskNum, event->eventId);
}

void LiveEventManager::SetWatchedLiveEventTaskRV() {
    if (const LiveEvent* event = CurrentLiveEvent()) PlayerPrefsProperties::SetLiveEventTaskRVWatched(currentTaskNum, event->eventId, true);
}

// Tells the caller whether a game would start without an ad. It has to agree with the branches in
// StartLiveEvent; a watched ad counts for later games only while WatchRvPerGame is off.
bool LiveEventManager::IsEntryFree() { return IsFreeGameDue() || (HasLiveEventTaskRVWatched() && !WatchRvPerGame()); }

void LiveEventManager::ShowNoAd() {
    if (UIController* hub = UIController::instance()) hub->ShowWarningPanel("NoAdAvailable", "", "", {}, "", {}, false);
}

void LiveEventManager::StartLiveEvent(std::function<void()> callback) {
    if (PlayerController* ball = PlayerController::instance) ball->isActiveInvincible = false;
    EventCenter::PostEvent<OnLevelDestroyedEvent>();
    DailyMissionProgressUpdatedEvent mission(DailyMissionType::PlayLiveEvent, 1);
    EventCenter::PostEvent(mission);

    GameController* game = GameController::instance;
    const LiveEvent* event = CurrentLiveEvent();
    const std::shared_ptr<LevelDatabase> database = game ? game->levelDatabase : nullptr;
    const int levelCount = database ? static_cast<int>(database->eventLevels.size()) : 0;
    if (game && !game->IsGameStarted() && event && levelCount > 0) {
        int levelId = engine::Random::range(0, levelCount);
        // The first task always plays level 0 when it is about collecting keys; every other case
        // keeps the random pick.
        if (currentTaskNum == 0 && IsValidTask(0) && !event->requirementTypes.empty() &&
            event->requirementTypes[0] == LiveEvent_RequirementType::COLLECTKEYS)
            levelId = 0;
        // The level is settled before it is known how the game is paid for, so the same one starts
        // after an ad.
        Level* level = database->GetEventLevel(levelId);
        Larkspan::SaveDataHelper::Instance().SetInt(LAST_EVENT_LEVEL, levelId);
        AdsManager* ads = AdsManager::instance();
        // Comes first because this game was already paid for on the end panel; it must neither ask
        // for an ad nor use up the daily free game.
        if (shouldAutoStartLiveEventGame) {
            StartDefaultLiveEvent(level, levelId);
        } else if (IsFreeGameDue()) {
            StartDefaultLiveEvent(level, levelId);
            // Moves the free game to the next day, so the following start falls through to the ad
            // branches.
            SetNextLiveEventFreeGameTime();
        } else if (HasLiveEventTaskRVWatched() && !WatchRvPerGame()) {
            StartDefaultLiveEvent(level, levelId);
        } else if (Synced()) {
            // Pairs with OnRvGameRVCloseEvent: the ad's closing callback posts that, and the
            // branch without an ad posts it itself, so listeners are not left waiting.
            EventCenter::PostEvent<OnRvGameRequestEvent>();
            if (ads && (ads->IsRVAvailable() || ads->IsRvIntFallbackEligible(RV_SOURCE))) {
                engine::Handle<LiveEventManager> self(this);
                ads->ShowRV(
                    RV_SOURCE,
                    [self, levelId](bool success) {
                        LiveEventManager* manager = self.get();
                        if (!manager) return;
                        if (!success) return manager->ShowNoAd();
                        // Looked up afresh, because the scene may have changed while the ad
                        // played. Only the level's number was kept, and the level is fetched from
                        // the database there now.
                        GameController* later = GameController::instance;
                        if (!later || !later->levelDatabase) return;
                        manager->StartDefaultLiveEvent(later->levelDatabase->GetEventLevel(levelId), levelId);
                        // Lets later games of this task start free while WatchRvPerGame is off.
                        manager->SetWatchedLiveEventTaskRV();
                    },
                    [] { EventCenter::PostEvent<OnRvGameRVCloseEvent>(); });
            } else {
                ShowNoAd();
                EventCenter::PostEvent<OnRvGameRVCloseEvent>();
            }
        } else {
            ShowNoAd();
        }
    } else if (game && !game->IsGameStarted() && event && levelCount == 0) {
        engine::Log::warning("LiveEventManager: the level database has no event level");
    }
    // Runs as soon as the choice is made, even with an ad still on screen or no game started, so
    // it does not mean that a game is running.
    if (callback) callback();
}

void LiveEventManager::StartDefaultLiveEvent(Level* level, int levelId) {
    GameController* game = GameController::instance;
    if (!game) return;
    // Set before the progress bar and the level are prepared, so both are set up with the game
    // already marked as an event game.
    game->IsLiveEvent = true;
    // Read back in the menu by ShouldAutoOpenProgressionPanel.
    isPreviousGameLiveEvent = true;
    if (GameMenu* menu = GameMenu::instance()) menu->UpdateLiveEventProgressBar();
    game->SetEventLevel(level, levelId);
    // A warning still open, such as the one about a missing ad, must not stay over the game.
    if (UIController* hub = UIController::instance()) hub->HideWarningPanel();
}
