/*
 * Drives the live-event popup and its row of task slots. The panel reads the running event and the
 * task state from LiveEventManager. It lays itself out once at start and works out the free or
 * video button again each time it is enabled, because that choice can change between showings.
 * Each slot shows one task as locked, open or done, and its use button claims the reward skin and
 * puts it on. The play buttons check the event again, hide the panel and hand the start over to
 * the manager. Debug handlers at the end push the same manager state forward by hand.
 */
#include "game/meta/LiveEventPanel.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ProcessRegistry.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "plugins/localization/LocalizationHelper.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/LiveEventScreenParts.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/SkinStore.h"
#include "game/meta/SkinStoreNew.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/UIController.h"
#include "game/tower/PlayerModelController.h"
#include "online/server/ServerTimeHelper.h"

using LiveEventScreenParts::Log;
using ScreenParts::SetShown;
using ScreenParts::SetText;

namespace {

// The panel that Instance() answers with; onCreate overwrites it, so the latest panel created
// wins.
engine::Handle<LiveEventPanel> s_Panel;
engine::ResetOnTestReset s_PanelReset{"LiveEventPanel", [] { s_Panel = {}; }};

// Null without a manager as well as without a running event, so callers test one pointer for both
// cases.
const LiveEvent* Current() {
    LiveEventManager* events = LiveEventManager::instance();
    return events ? events->CurrentLiveEvent() : nullptr;
}

// False when there is no manager, which makes the panel fall back to its in-progress layout.
bool AllDone() {
    LiveEventManager* events = LiveEventManager::instance();
    return events && events->allTasksCompleted;
}

// The skin id a task pays, or -1 for none. The task is checked against both the task count and the
// reward list, as the two can differ in length: with 5 tasks and 3 rewards, task 3 gives -1.
int RewardOf(int task) {
    const LiveEvent* event = Current();
    if (!event || task < 0 || task >= event->TaskCount() || task >= static_cast<int>(event->reward.size())) return -1;
    return event->reward[static_cast<std::size_t>(task)];
}

const char* State() { return AllDone() ? "Progression_Complete" : "Progression_In_Progress"; }

// The common refusal of both play buttons, so it also appears when the event has closed or the
// server clock is not synchronised, not just when a video is missing.
void ShowNoAd() {
    if (UIController* hub = UIController::instance()) hub->ShowWarningPanel("NoAdAvailable", "", "", {}, "", {}, false);
}

}  // namespace

// -- Task slot -------------------------------------------------------------------------------------

void LiveEventTaskSlot::onStart() {
    UpdateLocalization();
    Larkspan::EventCenter::RegisterEvent<Larkspan::LocalizationUpdateEvent>(this, &LiveEventTaskSlot::UpdateLocalization);
}

// Pairs with the registration in onStart: the listener is bound to this slot and must be gone
// before the slot is.
void LiveEventTaskSlot::onDestroy() { Larkspan::EventCenter::UnregisterAll(this); }

void LiveEventTaskSlot::UpdateLocalization() {
    if (skinName) SetText(skinName, LiveEventScreenParts::Text(skinNameKey));
}

// Sets a slot from its task's place relative to the current task. With current task 2, task 3 is
// greyed and locked, while tasks 0 to 2 are asked whether they are done. Without a manager the
// current task counts as 0.
void LiveEventTaskSlot::InitSlot(int task, std::shared_ptr<const engine::Sprite> nameSpaceSprite, const std::string& nameKey) {
    taskNum = task;
    if (nameSpaceSprite)
        if (engine::Image* plate = nameSpaceImage.get()) plate->setSprite(std::move(nameSpaceSprite));
    skinNameKey = nameKey;
    UpdateLocalization();
    // Both icons start hidden so that a slot set up again does not keep the icon of its former
    // state; each branch below shows just its own.
    ScreenParts::SetShownOf(lockIcon, false);
    ScreenParts::SetShownOf(unlockedIcon, false);
    engine::Image* skin = skinImage.get();
    ProgressionManager* skins = ProgressionManager::Instance();
    if (skin && skins && RewardOf(task) >= 0) skin->setSprite(skins->GetSkinIcon(RewardOf(task)));
    LiveEventManager* events = LiveEventManager::instance();
    const int current = events ? events->currentTaskNum : 0;
    if (task > current) {
        if (skin) skin->setColor({128.0f / 255, 128.0f / 255, 128.0f / 255, 1});
        ScreenParts::SetShownOf(lockIcon, true);
    } else if (events && events->CheckTaskDone(task)) {
        // Reaching this branch has a side effect: CheckTaskDone also marks the task done and logs
        // it the first time.
        ScreenParts::SetShownOf(unlockedIcon, true);
        if (skin) skin->setColor({1, 1, 1, 1});
    } else {
        SetShown(nameSpaceObj, true);
        ScreenParts::SetShownOf(lockIcon, true);
    }
}

// Claims and wears the skin in one tap. A tap while a model is still loading is dropped before
// anything is paid or changed.
void LiveEventTaskSlot::OnUseBtnClick() {
    PlayerModelController* model = PlayerModelController::Instance;
    if (model && model->IsLoading()) return;
    LiveEventManager* events = LiveEventManager::instance();
    ProgressionManager* skins = ProgressionManager::Instance();
    const int skinId = RewardOf(taskNum);
    if (!events || !skins || skinId < 0) return;
    // The claim must come before the ownership check below, since it is what makes a done task's
    // skin owned. It pays once, so later taps simply wear the skin again.
    events->ClaimReward(taskNum);
    // Only a skin the claim left owned is worn: a task not done pays and equips nothing.
    if (!skins->CheckUnlockState(skinId)) return;
    // The used index is set before ChangeModel, which is given the setting of the skin in use; in
    // the other order it would load the previous skin.
    skins->SetCurrentUsedSkinIndex(skinId);
    skins->SetCurrentSelectedSkinIndex(skinId);
    if (model) model->ChangeModel(skins->CurrentUsedSkinProgressionSetting());
    if (SkinStore_new* store = SkinStore_new::instance)
        store->UpdateSkinStoreElements();
    else if (SkinStore* first = SkinStore::instance)
        first->UpdateSkinStoreElements();
    Larkspan::EventCenter::PostEvent<OnSkinChangeEvent>();
    Localytics::Log_SkinChange(skinId);
    Larkspan::EventCenter::PostEvent<OnLiveEventPopupUseButtonClicked>();
}

// -- Panel -----------------------------------------------------------------------------------------

const std::string& LiveEventPanel::RvFallbackSource() const { return LiveEventScreenParts::RvSource(); }

LiveEventPanel* LiveEventPanel::Instance() { return s_Panel.get(); }

void LiveEventPanel::onCreate() { s_Panel = engine::Handle<LiveEventPanel>(this); }

// Two kinds of refusal: when the popup is switched off the object is destroyed for good, but when
// no event is open it is just deactivated and can be shown later.
void LiveEventPanel::onEnable() {
    LiveEventManager* events = LiveEventManager::instance();
    if (AdsManager::IsLED() || !LiveEventManager::EnableLiveEventPopup()) {
        engine::Object::destroy(&sceneObject());
        return;
    }
    if (!events || !events->IsCurrentLiveEventOpened()) {
        sceneObject().setActive(false);
        return;
    }
    UpdateButtons();
    Larkspan::EventCenter::PostEvent<OnPopupShowEvent>();
}

// Hiding the panel deactivates its object and so leads here, which is why the button handlers do
// not post the close event themselves.
void LiveEventPanel::onDisable() { Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>(); }

void LiveEventPanel::onStart() {
    SetupUI();
    SetShown(debugPanel, Larkspan::GlobalContext::Environment().IsDebugBuild());
    // Input stays off for INTERACTABLE_DELAY, so a tap in the panel's first moments presses
    // nothing. The callback holds a handle and does nothing if the group is gone by then.
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(false);
    engine::Handle<engine::CanvasGroup> group = canvasGroup;
    Larkspan::SceneObjectApi::DelayCallback(Larkspan::HostHandle(this), INTERACTABLE_DELAY, [group] {
        if (engine::CanvasGroup* g = group.get()) g->setInteractable(true);
    });
    Larkspan::EventCenter::RegisterEvent<Larkspan::LocalizationUpdateEvent>(this, &LiveEventPanel::UpdateLocalization);
}

void LiveEventPanel::onDestroy() { Larkspan::EventCenter::UnregisterAll(this); }

void LiveEventPanel::SetupUI() {
    ScreenParts::SetShownOf(okayBtn, false);
    const LiveEvent* event = Current();
    LiveEventManager* events = LiveEventManager::instance();
    if (timeLeftText && event) SetText(timeLeftText, LiveEventScreenParts::DateRange(*event));
    if (AllDone()) {
        // With no task left, both play displays go. UpdateButtons returns early in this state, so
        // it does not bring them back.
        SetShown(freeGameDisplay, false);
        SetShown(nofreeGameDisplay, false);
        ScreenParts::SetShownOf(okayBtn, true);
        SetText(descriptionText, LiveEventScreenParts::Text("LiveEvent_AllTaskCompleted"));
        ShowDescription();
    } else {
        SetText(descriptionText, LiveEventScreenParts::Text("LiveEvent_Description_Ongoing"));
        const int task = events ? events->currentTaskNum : 0;
        int count = 0, target = 0;
        if (event && task >= 0 && task < event->TaskCount() && !event->requirement[static_cast<std::size_t>(task)].empty()) {
            count = PlayerPrefsProperties::GetLiveEventCollectedCount(task, event->eventId);
            target = event->requirement[static_cast<std::size_t>(task)].front();
        }
        // The bar replaces the description from the first key on, or on any later task. Task 0
        // with 0 keys shows the description; 1 key of 20 shows "1/20" and a bar at 0.05. A target
        // of 0 fills the bar instead of dividing by zero.
        if (task > 0 || count >= 1) {
            if (engine::Slider* slider = progressSlider.get())
                slider->setValue(target > 0 ? static_cast<float>(count) / static_cast<float>(target) : 1.0f);
            SetText(progressText, std::to_string(count) + "/" + std::to_string(target));
            ShowProgress();
        } else {
            ShowDescription();
        }
    }
    ProgressionManager* skins = ProgressionManager::Instance();
    // A slot's position in the list is its task index, so the order of the slots must match the
    // event's tasks.
    for (std::size_t i = 0; i < liveEventTaskSlots.size(); ++i) {
        LiveEventTaskSlot* slot = liveEventTaskSlots[i].get();
        if (!slot) continue;
        const int skinId = RewardOf(static_cast<int>(i));
        const ProgressionSetting* setting = skins && skinId >= 0 ? skins->GetProgressionSetting(skinId) : nullptr;
        slot->InitSlot(static_cast<int>(i), namespaceSprite, setting ? setting->NameKey : "");
    }
    SetText(okayBtnText, LiveEventScreenParts::Text(AllDone() ? "Freedom" : "okay"));
    Log(State(), "show");
}

void LiveEventPanel::UpdateButtons() {
    if (AllDone()) return;
    LiveEventManager* events = LiveEventManager::instance();
    hasFreeGame = events && events->IsFreeGameDue();
    // A watched video counts only while one per task is enough. If every game needs its own, this
    // is false even after a video, and only a due free game shows the free display.
    hasTaskRVWatched = events && events->HasLiveEventTaskRVWatched() && !LiveEventManager::WatchRvPerGame();
    const bool free = hasFreeGame || hasTaskRVWatched;
    SetShown(freeGameDisplay, free);
    SetShown(nofreeGameDisplay, !free);
}

void LiveEventPanel::UpdateLocalization() {
    SetText(okayBtnText, LiveEventScreenParts::Text(AllDone() ? "Freedom" : "okay"));
    SetText(descriptionText, LiveEventScreenParts::Text(AllDone() ? "LiveEvent_AllTaskCompleted" : "LiveEvent_Description_Ongoing"));
}

// Description and progress exclude each other: this and ShowProgress each set all three parts, so
// either can follow the other.
void LiveEventPanel::ShowDescription() {
    ScreenParts::SetShownOf(descriptionText, true);
    ScreenParts::SetShownOf(progressSlider, false);
    ScreenParts::SetShownOf(progressText, false);
}

void LiveEventPanel::ShowProgress() {
    ScreenParts::SetShownOf(descriptionText, false);
    ScreenParts::SetShownOf(progressSlider, true);
    ScreenParts::SetShownOf(progressText, true);
}

void LiveEventPanel::Hide() { sceneObject().setActive(false); }

void LiveEventPanel::OnPlayButtonClick() {
    LiveEventManager* events = LiveEventManager::instance();
    // Checked again at the tap, because the event's window may have ended while the panel stood
    // open.
    if (!events || !events->IsCurrentLiveEventOpened() || !Larkspan::ServerTimeHelper::Instance().IsServerTimeSynced()) return ShowNoAd();
    ScreenParts::SetButtonInteractable(playBtn, false);
    Hide();
    Log("Progression_In_Progress", "Play Button No RV");
    engine::Handle<engine::Button> button = playBtn;
    // The callback runs at the end of the call in every case, so the button is usable again even
    // if no game started.
    events->StartLiveEvent([button] { ScreenParts::SetButtonInteractable(button, true); });
}

void LiveEventPanel::OnRvPlayButtonClick() {
    LiveEventManager* events = LiveEventManager::instance();
    AdsManager* ads = AdsManager::instance();
    // Either a ready rewarded video or an eligible fallback for this source will do; without an
    // ads manager there is no video.
    const bool video = ads && (ads->IsRVAvailable() || ads->IsRvIntFallbackEligible(LiveEventManager::RV_SOURCE));
    if (!events || !events->IsCurrentLiveEventOpened() || !Larkspan::ServerTimeHelper::Instance().IsServerTimeSynced() || !video)
        return ShowNoAd();
    ScreenParts::SetButtonInteractable(rvPlayBtn, false);
    Hide();
    Log("Progression_In_Progress", "Play Button With RV");
    engine::Handle<engine::Button> button = rvPlayBtn;
    events->StartLiveEvent([button] { ScreenParts::SetButtonInteractable(button, true); });
}

void LiveEventPanel::OnOkayButtonClick() {
    Log("Progression_Complete", "Okay Button");
    Hide();
    if (UIController* hub = UIController::instance()) hub->OnCloseLiveEventPanel();
}

void LiveEventPanel::OnCloseButtonClick() {
    Log(State(), "Close Button");
    Hide();
    // The hub is told on close and okay, but not when a play button hides the panel.
    if (UIController* hub = UIController::instance()) hub->OnCloseLiveEventPanel();
}

// -- Debug -----------------------------------------------------------------------------------------

void LiveEventPanel::AddCollectedCount() {
    if (LiveEventManager* events = LiveEventManager::instance()) events->AddCollectedCount(events->currentTaskNum);
}

// Goes through all tasks, not just the current one, since asking is what marks a met task done.
void LiveEventPanel::CheckTaskDone() {
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = Current();
    if (!events || !event) return;
    for (int task = 0; task < event->TaskCount(); ++task) events->CheckTaskDone(task);
}

// Pays each done task in turn but, unlike the slot's use button, puts no skin on.
void LiveEventPanel::ClaimReward() {
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = Current();
    if (!events || !event) return;
    for (int task = 0; task < event->TaskCount(); ++task) events->ClaimReward(task);
}

// Wraps round after the last task: with 3 tasks, 2 goes back to 0. The slots are not redrawn here.
void LiveEventPanel::NextTask() {
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = Current();
    if (!events || !event) return;
    events->currentTaskNum = events->currentTaskNum + 1 < event->TaskCount() ? events->currentTaskNum + 1 : 0;
}
