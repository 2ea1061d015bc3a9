/*
 * Fills a skin store's cells and info area from the skin manager and shows at most one action
 * button for the selected skin. A click on a cell clears the other cells through the static
 * instance, records the selection in the manager and then has the store show it, which ends in
 * UiActivateHandler. Each opening starts from the equipped skin, while the grid is built at start
 * and later refreshed or rebuilt by events.
 */
#include "game/meta/SkinStore.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/ProgressionManager.h"
#include "game/widgets/ScreenParts.h"
#include "game/template/AudioController.h"
#include "plugins/localization/LocalizationHelper.h"

#include <string>

using Larkspan::EventCenter;
using Larkspan::LocalizationHelper;

SkinStore* SkinStore::instance = nullptr;

namespace {

engine::ResetOnTestReset s_Reset{"SkinStore", [] { SkinStore::instance = nullptr; }};
// Initialising this constant runs the registration as a side effect, and its value is not read
// here.
const bool s_Methods = RegisterSkinStoreMethods<SkinStore, SkinStoreElement>();

using ScreenParts::SetShown;
using ScreenParts::SetShownOf;

const engine::Color kWhite{1, 1, 1, 1};
const engine::Color kRed{1, 0, 0, 1};

}  // namespace


// -- Cell ----------------------------------------------------------------------------------------

void SkinStoreElement::ApplySettings(std::shared_ptr<const ::ProgressionSetting> setting) {
    // Must come first, since it sets the Id that the checks below use. Without a setting or a
    // manager the marks then stay as they were.
    StoreSetting(std::move(setting));
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!ProgressionSetting || !skins) return;
    if (engine::Image* icon = previewIcon.get()) icon->setSprite(ProgressionSetting->Icon);
    const bool ready = skins->CheckReadyState(Id);
    const bool owned = skins->CheckUnlockState(Id);
    engine::Log::info(ProgressionSetting->NameKey + " " + (owned ? "True" : "False"));
    // The padlock and the unlock frame are opposites. A skin that is ready but not owned shows the
    // padlock and the claim frame together.
    SetShown(padLockIcon, !owned);
    SetShown(unlockFrame, owned);
    SetShown(ProgressingFrame, ready && !owned);
    SetShown(Select, Id == skins->CurrentSelectedSkinIndex());
    SetShown(usedIcon, Id == skins->CurrentUsedSkinIndex());
}

// The early return for false ends the recursion: a selected cell calls UnSelectOtherButtons, which
// calls SelectSkin(false) on the others.
void SkinStoreElement::SelectSkin(bool active) {
    SetShown(Select, active);
    if (!active) return;
    PlaySelectSound();
    SkinStore* store = SkinStore::instance;
    if (store) store->UnSelectOtherButtons(Id);
    // Recorded before ShowSkinInfo, because UiActivateHandler takes the skin from the manager's
    // selection and not from an argument.
    if (ProgressionManager* skins = ProgressionManager::Instance()) skins->SetCurrentSelectedSkinIndex(Id);
    if (store) store->ShowSkinInfo(Id);
}

// -- Store ---------------------------------------------------------------------------------------

void SkinStore::onCreate() { instance = this; }

void SkinStore::onEnable() {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (skins) skins->SetCurrentSelectedSkinIndex(skins->CurrentUsedSkinIndex());
    // Falls back to 0 without a manager. ShowSkinInfo then returns at once, so the direct preview
    // call is the one that still takes effect.
    const int selected = SelectedSkin();
    SetPreviewModel(selected);
    ShowSkinInfo(selected);
    UpdateAllReadyState();
}

void SkinStore::onStart() {
    Initialize();
    // Equipping from this store posts the same event, so its own use button also leads to a
    // RefreshStore.
    EventCenter::RegisterEvent<OnSkinChangeEvent>(this, &SkinStore::RefreshStore);
    EventCenter::RegisterEvent<OnProgressionSettingsUpdatedEvent>(this, &SkinStore::ReInitialize);
}

void SkinStore::onDisable() { Orchard::AudioController::TmpOpenSoundEffect(); }

void SkinStore::onDestroy() {
    // Gone with its scene: a caller must not reach a store that no longer exists.
    if (instance == this) instance = nullptr;
    Orchard::AudioController::TmpOpenSoundEffect();
    // Both handlers from onStart are bound to this object, so they have to go before it does.
    EventCenter::UnregisterAll(this);
}

void SkinStore::ReInitialize() {
    // Initialize appends to the lists and the content, so without clearing first every skin would
    // appear twice.
    ClearGrid(true);
    Initialize();
}

void SkinStore::ShowSkinInfo(int id) {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return;
    const ProgressionInfo info = skins->GetProgressInfo(id);
    if (engine::Text* t = previewName.get()) t->setText(LocalizationHelper::GetText(info.NameKey));
    if (engine::Text* t = requirementDescription.get()) {
        // Ad-count skins fill the sentence with their progress text, the others with the value
        // they require.
        t->setText(info.Requirement == UnlockRequirement::AdsCount
                       ? LocalizationHelper::FormatText(info.RequirementDescriptionKey, {info.ProgressionText})
                       : LocalizationHelper::FormatText(info.RequirementDescriptionKey, {info.RequirementValue}));
    }
    // The total is the manager's whole ordered list, before the filter that Initialize applies to
    // the grid.
    if (engine::Text* t = unlockAmountText.get())
        t->setText(LocalizationHelper::FormatText(
            "Unlock_Count", {skins->GetCurrentUnlockCount(), static_cast<int>(skins->orderedProgressionSettings.size())}));
    if (engine::Text* t = progressText.get()) t->setText(info.ProgressionText);
    if (engine::Text* t = priceText.get()) t->setText(info.PriceText);
    if (engine::Image* bar = progressBar.get()) bar->setFillAmount(info.Progression);
    UiActivateHandler(info);
    SetPreviewModel(id);
}

// Resets the padlock, sentence, price and buttons, then turns on what the state calls for. The
// info passed in must belong to the selected skin, as its requirement is combined with that skin's
// ready and owned states.
void SkinStore::UiActivateHandler(const ProgressionInfo& info) {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return;
    const int id = skins->CurrentSelectedSkinIndex();
    SetShownOf(requirementDescription, true);
    SetShown(padLockIcon, true);
    SetShown(priceObject, false);
    SetShownOf(rvButton, false);
    SetShownOf(unlockButton, false);
    SetShownOf(useButton, false);
    SetShownOf(buyButton, false);
    // The buy button appears either way; when the price is out of reach it is inert and the price
    // is red.
    auto setPrice = [&](bool affordable) {
        SetShown(priceObject, true);
        if (engine::Text* t = priceText.get()) t->setColor(affordable ? kWhite : kRed);
        if (engine::Button* b = buyButton.get()) {
            b->sceneObject().setActive(true);
            b->setInteractable(affordable);
        }
    };
    const bool ready = skins->CheckReadyState(id);
    const bool owned = skins->CheckUnlockState(id);
    if (ready) {
        SetShown(progressObject, false);
        SetShownOf(requirementDescription, false);
        if (owned) {
            SetShown(padLockIcon, false);
            // The equipped skin gets no button at all.
            SetShownOf(useButton, id != skins->CurrentUsedSkinIndex());
        } else if (info.Requirement == UnlockRequirement::Price) {
            setPrice(true);
        } else {
            SetShownOf(unlockButton, true);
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
            }
            break;
        case UnlockRequirement::Level:
        case UnlockRequirement::Event: SetShown(progressObject, false); break;
        case UnlockRequirement::Price:
            // A priced skin that is not ready shows its price in place of a requirement sentence.
            SetShownOf(requirementDescription, false);
            SetShown(progressObject, false);
            setPrice(false);
            break;
        default: SetShown(progressObject, true); break;
    }
}
