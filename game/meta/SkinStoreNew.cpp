/*
 * Draws the second skin store and answers taps on its cells. A tapped cell marks itself, has the
 * store clear the other cells, saves its id in ProgressionManager as the selected skin and then
 * asks the store for the details. That order matters, because the buttons are chosen from the
 * saved selection and not from the id passed along. The static instance is how a cell reaches its
 * store. Events registered on enable redraw or rebuild the store and are dropped together on
 * disable.
 */
#include "game/meta/SkinStoreNew.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/widgets/ScreenParts.h"
#include "game/template/AudioController.h"
#include "plugins/localization/LocalizationHelper.h"

#include <string>

using Larkspan::EventCenter;
using Larkspan::LocalizationHelper;

SkinStore_new* SkinStore_new::instance = nullptr;

namespace {

engine::ResetOnTestReset s_Reset{"SkinStore_new", [] { SkinStore_new::instance = nullptr; }};
const bool s_Methods = RegisterSkinStoreMethods<SkinStore_new, SkinStoreElement_new>();

using ScreenParts::SetShown;
using ScreenParts::SetShownOf;

// A price text read as a whole number; anything else is no price the balance can cover.
bool ParsePrice(const std::string& text, int& price) {
    // On failure price keeps what the caller put in it, so the result has to be tested before the
    // number is used.
    const engine::Parsed<std::int32_t> parsed = engine::parseInt32(text);
    if (!parsed) return false;
    price = parsed.value;
    return true;
}

}  // namespace


// -- Cell ----------------------------------------------------------------------------------------

void SkinStoreElement_new::ApplySettings(std::shared_ptr<const ::ProgressionSetting> setting) {
    // The setting is moved away here, so the lines below read the stored member, along with Id,
    // and not the parameter.
    StoreSetting(std::move(setting));
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!ProgressionSetting || !skins) return;
    if (engine::Image* icon = previewIcon.get()) icon->setSprite(ProgressionSetting->Icon);
    const bool owned = skins->CheckUnlockState(Id);
    const bool selected = Id == skins->CurrentSelectedSkinIndex();
    SetShown(lockedObj, !owned);
    SetShown(selectLockedObj, !owned);
    SetShown(lockedIcon, !owned);
    SetShown(baseObj, !selected);
    SetShown(select, selected);
    SetShown(useObj, Id == skins->CurrentUsedSkinIndex());
    sceneObject().transform().setLocalScale(selected ? enlargedScale : engine::Vector3{1, 1, 1});
}

// The false branch just redraws: it plays no sound, saves no selection and calls no store, so
// clearing a cell cannot start another round of selection.
void SkinStoreElement_new::SelectSkin(bool active) {
    SetShown(select, active);
    SetShown(baseObj, !active);
    if (!active) {
        sceneObject().transform().setLocalScale({1, 1, 1});
        return;
    }
    sceneObject().transform().setLocalScale(enlargedScale);
    PlaySelectSound();
    SkinStore_new* store = SkinStore_new::instance;
    if (store) store->UnSelectOtherButtons(Id);
    // Saved before ShowSkinInfo, which ends in UiActivateHandler reading this index back; the
    // other way round the buttons would belong to the skin selected before.
    if (ProgressionManager* skins = ProgressionManager::Instance()) skins->SetCurrentSelectedSkinIndex(Id);
    if (store) store->ShowSkinInfo(Id);
}

// -- Store ---------------------------------------------------------------------------------------

void SkinStore_new::onCreate() { instance = this; }

void SkinStore_new::onEnable() {
    // UiActivateHandler picks its branch by CheckReadyState, so the ready states are brought up to
    // date before the details are drawn.
    UpdateAllReadyState();
    ShowSkinInfo(SelectedSkin());
    EventCenter::RegisterEvent<CurrencyAmountChangeEvent>(this, &SkinStore_new::RefreshStoreEvent);
    EventCenter::RegisterEvent<OnSkinChangeEvent>(this, &SkinStore_new::RefreshStore);
    EventCenter::RegisterEvent<OnProgressionSettingsUpdatedEvent>(this, &SkinStore_new::ReInitialize);
}

void SkinStore_new::onStart() { Initialize(); }

void SkinStore_new::onDisable() {
    Orchard::AudioController::TmpOpenSoundEffect();
    EventCenter::UnregisterAll(this);
}

// If a newer store was created before this one goes, onCreate has already moved instance to it,
// and the comparison keeps that pointer.
void SkinStore_new::onDestroy() {
    // Gone with its scene: a caller must not reach a store that no longer exists.
    if (instance == this) instance = nullptr;
    Orchard::AudioController::TmpOpenSoundEffect();
}

void SkinStore_new::RefreshStoreEvent(CurrencyAmountChangeEvent&) { RefreshStore(); }

void SkinStore_new::ReInitialize() {
    ClearGrid(false);
    Initialize();
}

// Texts, icon and model follow id, while the buttons follow the manager's selected skin. Callers
// therefore pass the selected skin, or the two halves describe different ones.
void SkinStore_new::ShowSkinInfo(int id) {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return;
    const ProgressionInfo info = skins->GetProgressInfo(id);
    if (engine::Text* t = previewName.get()) t->setText(LocalizationHelper::GetText(info.NameKey));
    if (engine::Image* icon = skinIcon.get()) {
        const ::ProgressionSetting* setting = skins->GetProgressionSetting(id);
        icon->setSprite(setting ? setting->Icon : nullptr);
    }
    if (info.Requirement == UnlockRequirement::AdsCount) {
        if (engine::Text* t = adRequirementDescription.get())
            t->setText(LocalizationHelper::FormatText(info.RequirementDescriptionKey, {info.ProgressionText}));
    } else if (engine::Text* t = progressRequirementDescription.get()) {
        t->setText(LocalizationHelper::FormatText(info.RequirementDescriptionKey, {info.RequirementValue}));
    }
    if (engine::Text* t = watchAdButtonText.get()) {
        const float watched = Larkspan::SaveDataHelper::Instance().GetFloat(AdsWatchKey(id), 0.0f);
        t->setText(engine::formatComposite("{0} / {1}", {watched, info.RequirementValue}).value_or(""));
    }
    if (engine::Text* t = progressText.get()) t->setText(info.ProgressionText);
    if (engine::Text* t = priceText.get()) t->setText(info.PriceText);
    if (engine::Image* bar = progressBar.get()) bar->setFillAmount(info.Progression);
    UiActivateHandler(info);
    SetPreviewModel(id);
}

// Hides what an earlier skin may have left on, then shows what this one needs. progressObject is
// not in that first list, so each branch sets it itself, and a new branch has to do so too.
void SkinStore_new::UiActivateHandler(const ProgressionInfo& info) {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return;
    const int id = skins->CurrentSelectedSkinIndex();
    SetShownOf(adRequirementDescription, false);
    SetShown(lockedObj, false);
    SetShown(equippedObj, false);
    SetShownOf(rvButton, false);
    SetShownOf(useButton, false);
    SetShownOf(buyButton, false);
    auto showBuy = [&](bool enabled) {
        if (engine::Button* b = buyButton.get()) {
            b->sceneObject().setActive(true);
            b->setInteractable(enabled);
        }
    };
    if (skins->CheckReadyState(id)) {
        SetShown(progressObject, false);
        if (skins->CheckUnlockState(id)) {
            const bool equipped = id == skins->CurrentUsedSkinIndex();
            SetShownOf(useButton, !equipped);
            SetShown(equippedObj, equipped);
        } else {
            int price = 0;
            // Ready but not owned: Buy shows either way and can be pressed once the balance covers
            // the price. With a price of 300, a balance of 250 leaves it disabled and 300 enables
            // it; a text that is no number disables it as well.
            showBuy(ParsePrice(info.PriceText, price) && GameCurrencyManager::CurrencyAmount() >= price);
        }
        return;
    }
    switch (info.Requirement) {
        case UnlockRequirement::AdsCount:
            if (AdsManager::IsLED()) {
                SetShown(progressObject, true);
            } else {
                SetShownOf(rvButton, true);
                SetShown(progressObject, false);
                SetShownOf(adRequirementDescription, true);
            }
            break;
        case UnlockRequirement::Price:
            showBuy(true);
            SetShown(progressObject, false);
            break;
        case UnlockRequirement::Event:
            SetShown(progressObject, false);
            SetShown(lockedObj, true);
            break;
        default: SetShown(progressObject, true); break;
    }
}
