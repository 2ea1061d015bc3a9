/*
 * Closes an event game and hands out what it won. The end panel reads the task's progress, offers
 * a revive or an ad-paid replay, and leaves through a scene load; a static flag on the event
 * manager carries the replay into the next scene. The claim panel asks the manager to pay a
 * finished task, checks the stored paid mark, and then has the cage view load the skin's model and
 * open on it. Its buttons stay locked until the view calls back, so each path through the view has
 * to end in that callback.
 */
#include "game/meta/LiveEventEndPanels.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "framework/core/EventCenter.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/LiveEventScreenParts.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/ProgressionManager.h"
#include "game/widgets/AniamtionManager.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/UIController.h"
#include "game/template/SceneLoader.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerModelController.h"
#include "online/server/ServerTimeHelper.h"

using LiveEventScreenParts::Log;
using ScreenParts::SetShown;
using ScreenParts::SetText;

namespace {

const LiveEvent* Current() {
    LiveEventManager* events = LiveEventManager::instance();
    return events ? events->CurrentLiveEvent() : nullptr;
}

// An index outside the list gives no sprite, so an event with more tasks than there are pictures
// does not read past the end.
std::shared_ptr<const engine::Sprite> ByTask(const std::vector<std::shared_ptr<const engine::Sprite>>& sprites, int task) {
    return task >= 0 && task < static_cast<int>(sprites.size()) ? sprites[static_cast<std::size_t>(task)] : nullptr;
}

void SetInteractable(const engine::Handle<engine::Button>& button, bool interactable) {
    ScreenParts::SetButtonInteractable(button, interactable);
}

// Wears a won skin, only once it is owned: a claim that paid nothing equips nothing.
bool EquipOwnedSkin(int skinId) {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins || !skins->CheckUnlockState(skinId)) {
        engine::Log::warning("LiveEvent: skin " + std::to_string(skinId) + " is not owned and is not worn");
        return false;
    }
    skins->SetCurrentUsedSkinIndex(skinId);
    skins->SetCurrentSelectedSkinIndex(skinId);
    // The model changes last, because it is built from the current skin, which was set just above.
    if (PlayerModelController* model = PlayerModelController::Instance) model->ChangeModel(skins->CurrentUsedSkinProgressionSetting());
    return true;
}

}  // namespace

// -- End panel -------------------------------------------------------------------------------------

const std::string& LiveEventGameOverPanel::RvFallbackSource() const { return LiveEventScreenParts::RvSource(); }

// Posted when the component is switched on rather than from Init, so hiding the panel is announced
// just as showing it is.
void LiveEventGameOverPanel::onEnable() { Larkspan::EventCenter::PostEvent<OnPopupShowEvent>(); }
void LiveEventGameOverPanel::onDisable() { Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>(); }

void LiveEventGameOverPanel::SetInteractable(bool interactable) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(interactable);
}

void LiveEventGameOverPanel::Init(LevelMode mode, bool win) {
    if (AdsManager::IsLED()) {
        engine::Object::destroy(&sceneObject());
        return;
    }
    LiveEventManager* events = LiveEventManager::instance();
    levelMode = mode;
    taskNum = events ? events->currentTaskNum : 0;
    // CheckTaskDone also stores the done mark once the target is reached, so building this panel
    // can be what records the task as finished.
    isTaskDone = events && events->CheckTaskDone(taskNum);
    isWin = win;
    AniamtionManager::FadeCanvasGroup(canvasGroup.get(), FADE_SECONDS, false);
    if (!sceneObject().activeSelf()) sceneObject().setActive(true);
    SetShown(liveEventCongratBtn, false);
    SetShown(liveEventReviveBtn, !isWin);

    // A lost game that still finished the task gets the winning look; the losing pictures need
    // both flags to be false.
    const bool shine = isWin || isTaskDone;
    if (engine::Image* bg = bgImage.get()) bg->setSprite(shine ? winBg : loseBg);
    const LiveEvent* event = Current();
    int count = 0, target = 0;
    // The task index and its requirement row are checked before use. Without an event or a
    // matching row both numbers stay 0 and the text reads 0/0.
    if (event && taskNum >= 0 && taskNum < event->TaskCount() && !event->requirement[static_cast<std::size_t>(taskNum)].empty()) {
        count = PlayerPrefsProperties::GetLiveEventCollectedCount(taskNum, event->eventId);
        target = event->requirement[static_cast<std::size_t>(taskNum)].front();
    }
    // With 3 keys of 12 the text reads 3/12 and the slider stands at 0.25.
    SetText(liveEventProgressText, std::to_string(count) + "/" + std::to_string(target));
    // A target of 0 (a malformed row) shows as full rather than dividing by it.
    if (engine::Slider* slider = liveEventProgressSlider.get())
        slider->setValue(target > 0 ? static_cast<float>(count) / static_cast<float>(target) : 1.0f);
    if (engine::Image* image = currentTaskImage.get()) image->setSprite(ByTask(shine ? winSprites : loseSprites, taskNum));
    // A finished task outranks the result: after a loss that completed it the banner says Freedom,
    // not NiceTry.
    SetText(bannerText, LiveEventScreenParts::Text(isTaskDone ? "Freedom" : isWin ? "GoodJob" : "NiceTry"));
    // The number in the text is the whole target, not what is still missing: at 3 of 12 it names
    // 12.
    SetText(collectKeyText, isTaskDone ? LiveEventScreenParts::Text("AllKeysCollected")
                                       : Larkspan::LocalizationHelper::FormatText("CollectXKeys", {target}));
    if (isTaskDone) {
        Localytics::Log_Live_Ops_Step("StepEnd");
        Log("Earned_Skin_Reward_" + std::to_string(taskNum), "show");
    }
}

// Locks the panel for as long as the revive is under way. isProcessingAds also turns away
// CloseWinScreen and Reload until the callback clears it, so the scene is not reloaded under a
// running revive. Without a game controller it returns before locking, which leaves the buttons
// usable.
void LiveEventGameOverPanel::Revive() {
    GameController* game = GameController::instance;
    if (!game) return;
    SetInteractable(false);
    isProcessingAds = true;
    // The callback may come after the panel is destroyed; the handle then gives null and nothing
    // is touched.
    engine::Handle<LiveEventGameOverPanel> self(this);
    game->ReviveButton([self] {
        if (LiveEventGameOverPanel* panel = self.get()) {
            panel->isProcessingAds = false;
            panel->SetInteractable(true);
        }
    });
}

// Sells another event game for a rewarded ad. It leaves isProcessingAds alone, because the success
// path goes through CloseWinScreen, which that flag would turn away.
void LiveEventGameOverPanel::OnReplayButtonClick() {
    SetInteractable(false);
    LiveEventManager* events = LiveEventManager::instance();
    UIController* hub = UIController::instance();
    AdsManager* ads = AdsManager::instance();
    // The event must still be open by synced server time and the ads manager present before an ad
    // is asked for; otherwise the warning shows and the panel is unlocked again.
    if (!events || !events->IsCurrentLiveEventOpened() || !Larkspan::ServerTimeHelper::Instance().IsServerTimeSynced() || !ads) {
        if (hub) hub->ShowWarningPanel("NoAdAvailable", "", "", {}, "", {}, false);
        SetInteractable(true);
        return;
    }
    engine::Handle<LiveEventGameOverPanel> self(this);
    ads->ShowRV(
        LiveEventManager::RV_SOURCE,
        [self](bool success) {
            if (!success) {
                if (UIController* later = UIController::instance()) later->ShowWarningPanel("NoAdAvailable", "", "", {}, "", {}, false);
                return;
            }
            Log("Live Event Game Over Panel", "Play Button With RV");
            // Set before the scene load. The flag is static, so it survives the load, and the next
            // scene's manager reads it in onStart and starts the game without asking for a second
            // ad.
            LiveEventManager::shouldAutoStartLiveEventGame = true;
            if (LiveEventGameOverPanel* panel = self.get()) panel->CloseWinScreen();
        },
        [self] {
            // Gives the input back after a failed or abandoned ad. If the panel is already
            // closing, isClosing still stops a second scene load.
            if (LiveEventGameOverPanel* panel = self.get()) panel->SetInteractable(true);
        });
}

void LiveEventGameOverPanel::CloseWinScreen() {
    if (isProcessingAds || isClosing) return;
    // Shared with Reload and not cleared by either, so one panel starts at most one scene load
    // however many buttons are pressed.
    isClosing = true;
    SetInteractable(false);
    Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade);
}

void LiveEventGameOverPanel::Reload() {
    if (isProcessingAds || isClosing) return;
    isClosing = true;
    // After an event game the player model is first set back to the skin in use; other modes go
    // straight to the load.
    if (levelMode == LevelMode::LiveEvent)
        if (ProgressionManager* skins = ProgressionManager::Instance())
            if (PlayerModelController* model = PlayerModelController::Instance) model->ChangeModel(skins->CurrentUsedSkinProgressionSetting());
    Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade);
}

// -- Cage view ---------------------------------------------------------------------------------------

namespace {
// Held as a handle, so instance() gives null once the view is destroyed and nobody has to clear
// it.
engine::Handle<LiveEventSkinUnlockViewController> s_View;
engine::ResetOnTestReset s_ViewReset{"LiveEventSkinUnlockViewController", [] { s_View = {}; }};
}  // namespace

LiveEventSkinUnlockViewController* LiveEventSkinUnlockViewController::instance() { return s_View.get(); }

// Registers the view and hides it until PlayUnlockAnimation switches it on. Where IsLED holds it
// is destroyed before it registers, so instance() stays empty and the claim panel goes on without
// a reveal.
void LiveEventSkinUnlockViewController::Init() {
    if (AdsManager::IsLED()) {
        engine::Object::destroy(&sceneObject());
        return;
    }
    s_View = engine::Handle<LiveEventSkinUnlockViewController>(this);
    sceneObject().setActive(false);
}

void LiveEventSkinUnlockViewController::onDestroy() { ReleaseModel(); }

// Shows the view, loads the model and only then opens the cage. GenerateModel calls back on
// failure too, so the cage opens even with no model behind it; if the view is gone by then, the
// caller's callback runs directly and the buttons waiting on it are not left locked.
void LiveEventSkinUnlockViewController::PlayUnlockAnimation(int id, std::function<void()> callback) {
    sceneObject().setActive(true);
    engine::Handle<LiveEventSkinUnlockViewController> self(this);
    GenerateModel(id, [self, callback] {
        if (LiveEventSkinUnlockViewController* view = self.get())
            Larkspan::SceneObjectApi::LsStartCoroutine(Larkspan::HostHandle(view), view->CageRoutine(callback));
        else if (callback)
            callback();
    });
}

// Keeps at most one model and the load that backs it. A load whose model stands is given back by
// ReleaseModel; one that fails or comes too late is given back in its own callback. A change here
// must keep both that balance and the callback on every path.
void LiveEventSkinUnlockViewController::GenerateModel(int id, std::function<void()> callback) {
    ProgressionManager* skins = ProgressionManager::Instance();
    const ProgressionSetting* setting = skins ? skins->GetProgressionSetting(id) : nullptr;
    if (!setting) {
        engine::Log::warning("LiveEventSkinUnlockView: no record of skin " + std::to_string(id));
        if (callback) callback();
        return;
    }
    // The same model stands already.
    if (modelKey == setting->NameKey && previewModel) {
        if (callback) callback();
        return;
    }
    // Must come before modelKey is overwritten, because ReleaseModel gives back the load under the
    // key stored there.
    ReleaseModel();
    modelKey = setting->NameKey;
    engine::Handle<LiveEventSkinUnlockViewController> self(this);
    // The callback keeps its own copy to compare with the member. Asked for A and then B, the
    // answer for A finds B in modelKey and is dropped.
    const std::string key = modelKey;
    AddressableLoadManager::Instance().LoadSceneObject(key, [self, key, callback](AddressableLoadManager::SceneObjectHandle prefab) {
        LiveEventSkinUnlockViewController* view = self.get();
        if (!view || view->modelKey != key) {
            // Gone or asked for another model meanwhile: this load is given back.
            AddressableLoadManager::Instance().ReleaseSceneObject(key);
            if (callback) callback();
            return;
        }
        if (!prefab) {
            engine::Log::warning("LiveEventSkinUnlockView: the model '" + key + "' did not load");
            AddressableLoadManager::Instance().ReleaseSceneObject(key);
            view->modelKey.clear();
            if (callback) callback();
            return;
        }
        // Without a preview parent the model stands under the view itself and takes the view's
        // layer.
        engine::SceneObject* parent = view->previewParent ? view->previewParent.get() : &view->sceneObject();
        engine::SceneObject* model = engine::SceneObject::instantiate(*prefab, parent);
        // Seen by the view's camera alone.
        ModelPreviewController::SetLayer(*model, parent->layer());
        view->previewModel = model;
        if (auto* animator = model->getComponent<engine::Animator>()) animator->setBool("Preview", true);
        if (callback) callback();
    });
}

void LiveEventSkinUnlockViewController::ReleaseModel() {
    // A load still under way has no model yet and is left alone here; if the view is destroyed
    // meanwhile, the load's callback finds it gone and gives the load back.
    if (!previewModel) return;
    engine::Object::destroy(previewModel.get());
    previewModel = {};
    AddressableLoadManager::Instance().ReleaseSceneObject(modelKey);
    modelKey.clear();
}

// Starts the cage's unlock and checks its animator frame by frame until the last state, a missing
// animator or the time limit ends the wait.
engine::Routine LiveEventSkinUnlockViewController::CageRoutine(std::function<void()> callback) {
    engine::Handle<LiveEventSkinUnlockViewController> self(this);
    if (engine::Animator* cage = cageAnimator.get()) cage->setTrigger("cageUnlock");
    // A cage without that state (or without an animator) must not hold the reveal for ever.
    float waited = 0;
    while (waited < CAGE_TIME_LIMIT) {
        // Looked up again each frame, since the view or its animator may be destroyed between two
        // frames.
        LiveEventSkinUnlockViewController* view = self.get();
        engine::Animator* cage = view ? view->cageAnimator.get() : nullptr;
        if (!cage || cage->currentStateInfo(0).isName("cage3_unlock_done")) break;
        co_await engine::nextFrame();
        waited += engine::Time::deltaTime();
    }
    // The loop breaks only while waited is below the limit, so this logs a timeout and not a cage
    // that opened or was missing.
    if (waited >= CAGE_TIME_LIMIT) engine::Log::warning("LiveEventSkinUnlockView: the cage did not open in time");
    // The pause follows every way out of the loop: after a timeout the callback comes about 5 + 1
    // = 6 seconds after the start.
    co_await engine::waitSeconds(1.0f);
    if (callback) callback();
}

// -- Claim panel ---------------------------------------------------------------------------------------

void LiveEventAutoClaimRewardPanel::TryAutoClaimReward() {
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = Current();
    if (events && event) {
        for (int t = 0; t < event->TaskCount(); ++t) {
            // Called for its side effect: it stores the done mark of a task that has reached its
            // target, and the test below reads that mark.
            events->CheckTaskDone(t);
            if (!PlayerPrefsProperties::IsLiveEventTaskDone(t, event->eventId) ||
                PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(t, event->eventId))
                continue;
            // Kept for the buttons, which are pressed later and need to know which task was paid.
            autoClaimRewardTaskNum = t;
            FadeAnim(true);
            Log("Unlocked_Skin_Reward_" + std::to_string(t), "show");
            // Locked before the claim and unlocked by the enable callback, so the skin cannot be
            // equipped or declined in the middle of the reveal.
            DisablePanelButtons();
            // ClaimReward returns nothing; whether it paid is read from the stored claimed mark
            // right after.
            events->ClaimReward(t);
            // A claim the skin model could not pay has nothing to reveal: the task stays unpaid
            // for a later scene, and the panel goes.
            if (!PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(t, event->eventId)) {
                engine::Log::warning("LiveEvent: the reward of task " + std::to_string(t) + " was not paid; nothing is revealed");
                SetShown(mask, false);
                sceneObject().setActive(false);
                return;
            }
            const int skinId = t < static_cast<int>(event->reward.size()) ? event->reward[static_cast<std::size_t>(t)] : 0;
            // The manager's own view comes first; the registered one serves when the manager holds
            // none.
            LiveEventSkinUnlockViewController* view = events->liveEventSkinUnlockView_script.get();
            if (!view) view = LiveEventSkinUnlockViewController::instance();
            engine::Handle<LiveEventAutoClaimRewardPanel> self(this);
            auto enable = [self] {
                if (LiveEventAutoClaimRewardPanel* panel = self.get()) panel->EnablePanelButtons();
            };
            // Without the cage view the reveal is skipped, never the buttons.
            if (view)
                view->PlayUnlockAnimation(skinId, enable);
            else
                enable();
            return;
        }
    }
    // Reached when no task is waiting to be paid. Only the mask is hidden; the panel keeps the
    // state its caller gave it.
    SetShown(mask, false);
}

// Switches the panel at once under the shown mask, then fades the mask and hides it at the end.
// The button that closes the panel therefore sees it go off immediately, and only the mask takes
// the half second.
void LiveEventAutoClaimRewardPanel::FadeAnim(bool on) {
    SetShown(mask, true);
    sceneObject().setActive(on);
    engine::SceneObject* cover = mask.get();
    engine::CanvasGroup* group = cover ? cover->getComponent<engine::CanvasGroup>() : nullptr;
    // Copied into the callback so that hiding the mask does not depend on the panel still being
    // there.
    engine::Handle<engine::SceneObject> maskHandle = mask;
    AniamtionManager::FadeCanvasGroup(group, FADE_SECONDS, true, [maskHandle] { SetShown(maskHandle, false); });
}

void LiveEventAutoClaimRewardPanel::DisablePanelButtons() {
    SetInteractable(panelButton, false);
    SetInteractable(exitButton, false);
    ScreenParts::SetShownOf(equipButton, false);
    ScreenParts::SetShownOf(noThanksButton, false);
}

void LiveEventAutoClaimRewardPanel::EnablePanelButtons() {
    SetInteractable(panelButton, true);
    SetInteractable(exitButton, true);
    ScreenParts::SetShownOf(equipButton, true);
    ScreenParts::SetShownOf(noThanksButton, true);
}

// Looks the view up in the same order as TryAutoClaimReward, so the view that was shown is the one
// hidden.
void LiveEventAutoClaimRewardPanel::HideCageView() {
    LiveEventManager* events = LiveEventManager::instance();
    LiveEventSkinUnlockViewController* view = events ? events->liveEventSkinUnlockView_script.get() : nullptr;
    if (!view) view = LiveEventSkinUnlockViewController::instance();
    if (view) view->sceneObject().setActive(false);
}

void LiveEventAutoClaimRewardPanel::OnUseButtonClicked() {
    const int t = autoClaimRewardTaskNum;
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = Current();
    // The reward list can be shorter than the task list, so the index is checked against both.
    if (events && event && t >= 0 && t < event->TaskCount() && t < static_cast<int>(event->reward.size())) {
        // Does nothing for a task already paid, which is the usual case here, since the panel paid
        // it on opening.
        events->ClaimReward(t);
        const int skinId = event->reward[static_cast<std::size_t>(t)];
        if (EquipOwnedSkin(skinId)) {
            // Posted only after the skin is worn, so listeners that read the current skin find the
            // new one.
            Larkspan::EventCenter::PostEvent<OnSkinChangeEvent>();
            Larkspan::EventCenter::PostEvent<OnLiveEventPopupUseButtonClicked>();
            Localytics::Log_SkinChange(skinId);
        }
    }
    Log("Unlocked_Skin_Reward_" + std::to_string(t), "Equip Button");
    HideCageView();
    sceneObject().setActive(false);
}

void LiveEventAutoClaimRewardPanel::OnNoThanksButtonClicked() {
    // Declining gives up nothing: the skin was paid when the panel opened, and only wearing it is
    // skipped.
    Log("Unlocked_Skin_Reward_" + std::to_string(autoClaimRewardTaskNum), "No Thanks Button");
    HideCageView();
    FadeAnim(false);
}

void LiveEventAutoClaimRewardPanel::OnCloseButtonClicked() {
    Log("Unlocked_Skin_Reward_" + std::to_string(autoClaimRewardTaskNum), "Close Button");
    HideCageView();
    FadeAnim(false);
}
