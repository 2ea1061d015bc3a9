/*
 * Builds and updates the daily missions popup. When it is enabled, MissionPanel makes a
 * QuestElement for each saved mission key, or only redraws the rows it already has, and then sets
 * the claim button and the red dot. The rows keep no progress of their own: they read the saved
 * lists at their index on each redraw. Rows fetch their icons through MissionPanel::instance, so
 * the panel must be registered in onCreate before a row gets its content.
 */
#include "game/meta/MissionPanel.h"

#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "framework/core/EventCenter.h"
#include "game/meta/DailyMissionManager.h"
#include "game/meta/LiveEventManager.h"
#include "game/template/AudioController.h"
#include "plugins/localization/LocalizationHelper.h"

#include <string>

using Larkspan::EventCenter;

namespace {

MissionPanel* s_Instance = nullptr;
engine::ResetOnTestReset s_Reset{"MissionPanel", [] { s_Instance = nullptr; }};

// The bool exists only so that the lambda runs during static initialisation and registers both
// button handlers under these names.
const bool s_Methods = [] {
    engine::ComponentTypes::method<MissionPanel>("OnclickCloseBtn", &MissionPanel::OnclickCloseBtn);
    engine::ComponentTypes::method<MissionPanel>("OnClaimBtnClick", &MissionPanel::OnClaimBtnClick);
    return true;
}();

}  // namespace

// -- Row -----------------------------------------------------------------------------------------

void QuestElement::SetContent(const DailyMissionData* data, int index) {
    // Index and data are stored before the checks, so a row that stops at a missing icon still has
    // what UpdateContent needs on a later refresh.
    questIndex = index;
    if (data) questData = *data;
    MissionPanel* panel = MissionPanel::instance();
    if (!panel) return engine::Log::error("MissionPanel.instance is null");
    if (!data) return engine::Log::error("data is null");
    if (!typeIcon) return engine::Log::error("typeIcon is null, check Inspector if value assigned");
    std::shared_ptr<const engine::Sprite> icon = panel->GetTypeIcon(data->questType);
    if (!icon) return engine::Log::error("GetTypeIcon returns null");
    typeIcon->setSprite(icon);
    std::string argument = std::to_string(data->requirement);
    // A live event mission puts the event's name in its text in place of the required number; with
    // no current event the argument is empty.
    if (data->questType == DailyMissionType::PlayLiveEvent) {
        const LiveEventManager* events = LiveEventManager::instance();
        const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr;
        argument = event ? event->eventName : std::string();
    }
    if (engine::Text* t = questContent.get()) t->setText(Larkspan::LocalizationHelper::FormatText(data->localizationName, {argument}));
    if (engine::Text* t = rewardAmountText.get()) t->setText(std::to_string(data->rewardAmount));
    UpdateContent();
}

// The index is the mission's slot in both saved lists. They are read separately and may differ in
// length, so a slot missing from either leaves the row as it is.
void QuestElement::UpdateContent() {
    const std::vector<MissionState> states = PlayerPrefsProperties::DailyMissionState();
    const std::vector<int> progress = PlayerPrefsProperties::DailyMissionProgress();
    const auto at = static_cast<std::size_t>(questIndex);
    if (questIndex < 0 || at >= states.size() || at >= progress.size()) return;
    SetProgressUI(progress[at], questData.requirement, states[at]);
}

// While a mission is open, 3 of 5 gives "3/5" and a bar at 0.6, and 7 of 5 gives "7/5" with the
// bar held at 1. In the other states the text is "5/5" and the bar full, whatever the saved
// progress says.
void QuestElement::SetProgressUI(int progress, int requirement, MissionState state) {
    const bool open = state == MissionState::NotCompleted;
    if (engine::Text* t = progressText.get())
        t->setText(std::to_string(open ? progress : requirement) + "/" + std::to_string(requirement));
    // A requirement of 0 or less is met by any progress: a full bar, not a division by zero.
    float fill = 1;
    if (open && requirement > 0) fill = std::min(1.0f, static_cast<float>(progress) / static_cast<float>(requirement));
    if (engine::Image* bar = progressBar.get()) bar->setFillAmount(fill);
    if (state == MissionState::Claimed)
        if (engine::Image* icon = rewardIcon.get())
            if (MissionPanel* panel = MissionPanel::instance()) icon->setSprite(panel->GetFinishIcon());
}

// -- Panel ---------------------------------------------------------------------------------------

MissionPanel* MissionPanel::instance() { return s_Instance; }

void MissionPanel::onCreate() { s_Instance = this; }

void MissionPanel::onDestroy() {
    // Only the registered panel clears the pointer, so a late destroy cannot unregister a panel
    // created after it.
    if (s_Instance == this) s_Instance = nullptr;
}

void MissionPanel::onEnable() {
    if (isInited)
        RefreshDailyQuestElements();
    else
        InstantiateElements();
    UpdateClaimBtn();
}

void MissionPanel::OnclickCloseBtn() {
    Orchard::AudioController::TmpOpenSoundEffect();
    EventCenter::PostEvent<OnPopupCloseEvent>();
    sceneObject().setActive(false);
}

std::shared_ptr<const engine::Sprite> MissionPanel::GetTypeIcon(DailyMissionType type) const {
    for (const DailyQuestIcons& entry : missionIcons)
        if (entry.type == type) return entry.icon;
    return nullptr;
}

void MissionPanel::InstantiateElements() {
    // This has to come before the keys are read below, so that the rows are made from the
    // refreshed list.
    if (static_cast<int>(PlayerPrefsProperties::DailyMissionState().size()) < DailyMissionManager::MissionCount)
        DailyMissionManager::RefreshMissions();
    if (!dailyQuestElements.empty()) ClearElements();
    engine::SceneObject* rowTemplate = elementPrefab.get();
    engine::SceneObject* parent = missionContentTrans.get();
    // The haveUnclaimedQuest read drops slots whose row is gone before the rows are made.
    DailyMissionManager::haveUnclaimedQuest();
    const std::vector<int> keys = PlayerPrefsProperties::DailyMissionKeys();
    const DailyQuestConfig& config = DailyQuestConfig::Instance();
    // A day with fewer missions (no special row, a difficulty without a candidate) shows fewer rows.
    const int rows = std::min(DailyMissionManager::MissionCount, static_cast<int>(keys.size()));
    for (int i = 0; rowTemplate && i < rows; ++i) {
        engine::SceneObject* row = engine::SceneObject::instantiate(*rowTemplate, parent);
        row->setActive(true);
        QuestElement* element = row->getComponent<QuestElement>();
        // A copy without a QuestElement is passed over, yet i moves on, so the rows after it keep
        // the slot that matches their key, state and progress.
        if (!element) continue;
        dailyQuestElements.emplace_back(element);
        element->SetContent(config.GetDataByKey(keys[static_cast<std::size_t>(i)]), i);
    }
    isInited = true;
}

void MissionPanel::RefreshDailyQuestElements() {
    for (const auto& element : dailyQuestElements)
        if (QuestElement* e = element.get()) e->UpdateContent();
}

void MissionPanel::UpdateClaimBtn() {
    const bool waiting = DailyMissionManager::haveUnclaimedQuest();
    if (engine::Button* b = claimBtn.get()) b->setInteractable(waiting);
    if (engine::SceneObject* dot = claimRedDot.get()) dot->setActive(waiting);
    EventCenter::PostEvent<OnCheckMissionRedDot>();
}

void MissionPanel::OnClaimBtnClick() {
    Orchard::AudioController::PlayClaimRewardSound();
    DailyMissionManager::ClaimReward();
    RefreshDailyQuestElements();
    UpdateClaimBtn();
}

void MissionPanel::ClearElements() {
    // Rows are destroyed at once and not later, so old rows do not stand under the content parent
    // while InstantiateElements adds new ones.
    for (const auto& element : dailyQuestElements)
        if (QuestElement* e = element.get()) engine::Object::destroyImmediate(&e->sceneObject());
    dailyQuestElements.clear();
}
