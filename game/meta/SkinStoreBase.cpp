/*
 * Builds a skin grid from the manager's ordered list and carries out the actions on the selected
 * skin. Initialize filters the skins and fills two parallel lists, so that one index names a skin
 * in progressionSettings and its cell in skinElements; reordering moves cells between rows but
 * leaves both lists alone. The button handlers change the manager or the save first, then redraw
 * the cells and call the derived store's ShowSkinInfo. Initialize only appends, so a rebuild needs
 * ClearGrid before it.
 */
#include "game/meta/SkinStoreBase.h"

#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "engine/core/SceneObject.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/UIController.h"
#include "game/screens/UnlockPopup.h"
#include "game/template/AudioController.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerModelController.h"

#include <string>

using Larkspan::EventCenter;
using Larkspan::SaveDataHelper;

// -- Cells ---------------------------------------------------------------------------------------

void SkinStoreCell::StoreSetting(std::shared_ptr<const ::ProgressionSetting> setting) {
    ProgressionSetting = std::move(setting);
    // Reads the member, because the parameter is empty after the move. A null setting gives Id 0,
    // which is also the id of the plain ball.
    Id = ProgressionSetting ? ProgressionSetting->Id : 0;
}

void SkinStoreCell::PlaySelectSound() {
    GameController* game = GameController::instance;
    if (game && game->audioSettings)
        Orchard::AudioController::PlaySound(game->audioSettings->UIopenAudioClip, Orchard::AudioController::AudioType::UIButton, 0.6f);
}

// -- Store ---------------------------------------------------------------------------------------

std::string SkinStoreBase::AdsWatchKey(int id) { return std::string(ProgressionManager::ADS_WATCH_KEY) + std::to_string(id); }

void SkinStoreBase::UpdateAllReadyState() {
    if (ProgressionManager* skins = ProgressionManager::Instance()) skins->UpdateAllReadyState();
}

int SkinStoreBase::SelectedSkin() {
    ProgressionManager* skins = ProgressionManager::Instance();
    return skins ? skins->CurrentSelectedSkinIndex() : 0;
}

int SkinStoreBase::EquippedSkin() {
    ProgressionManager* skins = ProgressionManager::Instance();
    return skins ? skins->CurrentUsedSkinIndex() : 0;
}

// Gives null for an index past the end, a handle that no longer resolves or an object without a
// cell component, so callers test the result.
SkinStoreCell* SkinStoreBase::CellAt(std::size_t i) const {
    engine::SceneObject* cell = i < skinElements.size() ? skinElements[i].get() : nullptr;
    return cell ? cell->getComponent<SkinStoreCell>() : nullptr;
}

void SkinStoreBase::ShowUnlockPopup(const engine::Handle<UnlockPopup>& popup, int id) {
    if (UnlockPopup* p = popup.get()) p->ShowUnlockPopup(id, nullptr);
}

void SkinStoreBase::WriteCurrency() {
    if (engine::Text* text = currentCurrencyText.get()) text->setText(std::to_string(GameCurrencyManager::CurrencyAmount()));
}

void SkinStoreBase::Initialize() {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (skins) {
        // Event and level-count skins are shown once owned; disabled skins never.
        for (const std::shared_ptr<ProgressionSetting>& skin : skins->orderedProgressionSettings) {
            const int id = skin->Id;
            if (!skins->CheckSkinEnabled(id)) continue;
            const bool earnedOnly = skins->CheckIsEventSkin(id) || skins->CheckIsLevelCountSkin(id);
            if (earnedOnly && !skins->CheckUnlockState(id)) continue;
            progressionSettings.push_back(skin);
        }
    }
    engine::SceneObject* content = scrollContent.get();
    engine::SceneObject* rowTemplate = skinElementContainer.get();
    engine::SceneObject* cellTemplate = skinElement.get();
    const std::size_t shown = progressionSettings.size();
    // Rounds up to whole rows: 7 skins give 7 / 3 = 2 and a remainder, so 3 rows; 6 give 2, and
    // none give 0.
    const std::size_t rows = shown / CELLS_PER_ROW + (shown % CELLS_PER_ROW != 0 ? 1 : 0);
    if (content && rowTemplate) {
        for (std::size_t r = 0; r < rows; ++r) containerList.emplace_back(engine::SceneObject::instantiate(*rowTemplate, content));
        // One more row after the last, made even for an empty grid. It stays out of containerList,
        // so ReOrderStoreElements never places a cell in it.
        bottomContainer = engine::SceneObject::instantiate(*rowTemplate, content);
    }
    // The size test makes the row index below valid. If the content or the row template is
    // missing, no rows exist and no cells are made. With all rows present, cell 6 goes to row 6 /
    // 3 = 2.
    if (cellTemplate && containerList.size() == rows) {
        for (std::size_t i = 0; i < shown; ++i) {
            engine::SceneObject* cell = engine::SceneObject::instantiate(*cellTemplate, containerList[i / CELLS_PER_ROW].get());
            cell->setActive(true);
            // Named by its place in the filtered list, which can differ from the skin's Id.
            cell->setName("Skin" + std::to_string(i));
            skinElements.emplace_back(cell);
            if (SkinStoreCell* c = cell->getComponent<SkinStoreCell>()) c->ApplySettings(progressionSettings[i]);
        }
    }
    // Cells start in list order; this puts them in group order before the grid is first shown.
    ReOrderStoreElements();
    if (SelectsEquippedOnBuild() && skins) skins->SetCurrentSelectedSkinIndex(skins->CurrentUsedSkinIndex());
    const int selected = SelectedSkin();
    SetPreviewModel(selected);
    ShowSkinInfo(selected);
    WriteCurrency();
}

void SkinStoreBase::ClearGrid(bool everyChild) {
    if (everyChild) {
        if (engine::SceneObject* content = scrollContent.get()) {
            // Copied first, since destroying a child changes the list being walked.
            const std::vector<engine::SceneObject*> children(content->children().begin(), content->children().end());
            for (engine::SceneObject* child : children) engine::Object::destroyImmediate(child);
        }
    } else {
        // Destroys just the rows this store made, and their cells go with them as children. Other
        // content under the scroll area stays.
        for (const auto& row : containerList) engine::Object::destroyImmediate(row.get());
        if (bottomContainer) engine::Object::destroyImmediate(bottomContainer.get());
    }
    bottomContainer = {};
    // The lists are emptied together, because cells and settings are paired by index.
    containerList.clear();
    skinElements.clear();
    progressionSettings.clear();
}

// Walks the list once per group, so skins keep their list order within a group, while position
// runs on across groups. For A locked, B owned, C an owned event skin and D locked, the order
// becomes B, C, A in row 0 and D in row 1.
void SkinStoreBase::ReOrderStoreElements() {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return;
    // Owned plain skins, owned event skins, plain skins to get, event skins to get (hidden).
    enum Group { OwnedPlain, OwnedEvent, LockedPlain, LockedEvent };
    auto groupOf = [&](int id) {
        const bool owned = skins->CheckUnlockState(id);
        const bool event = skins->CheckIsEventSkin(id);
        return owned ? (event ? OwnedEvent : OwnedPlain) : (event ? LockedEvent : LockedPlain);
    };
    std::size_t position = 0;
    for (int group = OwnedPlain; group <= LockedEvent; ++group) {
        for (std::size_t i = 0; i < progressionSettings.size() && i < skinElements.size(); ++i) {
            if (groupOf(progressionSettings[i]->Id) != group) continue;
            engine::SceneObject* cell = skinElements[i].get();
            engine::SceneObject* row = position / CELLS_PER_ROW < containerList.size() ? containerList[position / CELLS_PER_ROW].get() : nullptr;
            if (cell && row) {
                cell->setParent(row, false);
                // Moves the cell to the end even if it was already in this row. As cells are
                // placed in order, each row ends up in that order too.
                cell->setSiblingIndex(row->childCount() - 1);
                if (group == OwnedEvent) cell->setActive(true);
                // Hidden cells come last in the order, so they leave no gaps between visible ones.
                if (group == LockedEvent) cell->setActive(false);
            }
            // Counts even when a cell or row is missing, so the later cells keep their places.
            ++position;
        }
    }
}

void SkinStoreBase::UpdateSkinStoreElements() {
    ReOrderStoreElements();
    // The index still pairs cell and setting after the reorder, which changes only parents and
    // sibling order.
    for (std::size_t i = 0; i < skinElements.size() && i < progressionSettings.size(); ++i)
        if (SkinStoreCell* cell = CellAt(i)) cell->ApplySettings(progressionSettings[i]);
}

void SkinStoreBase::RefreshStore() {
    // Ready states come first, since the cells and the action buttons are drawn from them.
    UpdateAllReadyState();
    UpdateSkinStoreElements();
    ShowSkinInfo(SelectedSkin());
    WriteCurrency();
}

void SkinStoreBase::SetPreviewModel(int id) {
    if (ModelPreviewController* preview = ModelPreviewController::instance()) preview->ChangeModel(id);
}

void SkinStoreBase::UnSelectOtherButtons(int myId) {
    for (std::size_t i = 0; i < skinElements.size(); ++i)
        if (SkinStoreCell* cell = CellAt(i); cell && cell->Id != myId) cell->SelectSkin(false);
}

void SkinStoreBase::OnClickRvButton() {
    if (engine::Button* button = rvButton.get()) button->setInteractable(false);
    AdsManager* ads = AdsManager::instance();
    // The callbacks hold a handle and not a bare pointer, as the store may be destroyed before the
    // video ends.
    engine::Handle<SkinStoreBase> self(this);
    auto onSuccess = [self](bool ok) {
        if (SkinStoreBase* store = self.get()) store->OnRewardedVideoFinished(ok);
    };
    auto onClosed = [self] {
        if (SkinStoreBase* store = self.get())
            if (engine::Button* button = store->rvButton.get()) button->setInteractable(true);
    };
    if (!ads) {
        // Without an ads manager both callbacks are run here, so the player gets the warning and
        // the button disabled above works again.
        onSuccess(false);
        onClosed();
        return;
    }
    ads->ShowRV(RV_SOURCE, onSuccess, onClosed);
}

void SkinStoreBase::OnRewardedVideoFinished(bool isSuccess) {
    if (!isSuccess) {
        if (UIController* hub = UIController::instance()) hub->ShowWarningPanel("NoAdAvailable", "", "", nullptr, "", nullptr, false);
        return;
    }
    const int id = SelectedSkin();
    SaveDataHelper& save = SaveDataHelper::Instance();
    // A skin without a stored count reads as 0, so its first video stores 1.
    save.SetInt(AdsWatchKey(id), GameCurrencyManager::SaturatedAdd(save.GetInt(AdsWatchKey(id), 0), 1));
    // Checks the new count against the requirement, so that the redraw below can offer the unlock
    // button once it is met.
    if (ProgressionManager* skins = ProgressionManager::Instance()) skins->UpdateReadyState(id);
    UpdateSkinStoreElements();
    ShowSkinInfo(id);
}

void SkinStoreBase::OnClickUnlockButton() {
    ProgressionManager* skins = ProgressionManager::Instance();
    const int id = SelectedSkin();
    // The handler can be called by name whatever the button shows, so readiness is checked again
    // here.
    if (!skins || !skins->CheckReadyState(id)) return;
    skins->UnlockSkin(id);
    ShowUnlockPopup(unlockPopup, id);
    UpdateSkinStoreElements();
    ShowSkinInfo(id);
}

void SkinStoreBase::OnClickBuyButton() {
    ProgressionManager* skins = ProgressionManager::Instance();
    const int id = SelectedSkin();
    if (!skins || !skins->CheckReadyState(id)) return;
    engine::Handle<SkinStoreBase> self(this);
    skins->BuySkin(
        id,
        [self, id](bool bought) {
            SkinStoreBase* store = self.get();
            // A failed purchase leaves the store as it is, and a store destroyed meanwhile is not
            // touched.
            if (!bought || !store) return;
            ShowUnlockPopup(store->unlockPopup, id);
            // The currency spent can put other priced skins out of reach, so every ready state is
            // renewed before the cells are redrawn.
            UpdateAllReadyState();
            store->UpdateSkinStoreElements();
            store->ShowSkinInfo(id);
            store->WriteCurrency();
        },
        0);
}

void SkinStoreBase::OnClickUseButton() {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return;
    const int selected = skins->CurrentSelectedSkinIndex();
    // Set before the redraw, because the use button and the equipped mark both compare against it.
    skins->SetCurrentUsedSkinIndex(selected);
    ShowSkinInfo(selected);
    UpdateSkinStoreElements();
    // Posted after the change, so listeners that read the manager find the new skin.
    EventCenter::PostEvent<OnSkinChangeEvent>();
    Localytics::Log_SkinChange(selected);
}

void SkinStoreBase::OnExitButtonClick() {
    ProgressionManager* skins = ProgressionManager::Instance();
    // The ball takes the equipped skin, so one that was only selected for preview is not carried
    // into the game.
    if (PlayerModelController* ball = PlayerModelController::Instance; ball && skins)
        ball->ChangeModel(skins->CurrentUsedSkinProgressionSetting());
    // Closed before the event goes out, so its listeners find the store already inactive.
    sceneObject().setActive(false);
    EventCenter::PostEvent<OnPopupCloseEvent>();
}
