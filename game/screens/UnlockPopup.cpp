/*
 * Shows the name of a skin and, when the use button is pressed, makes that skin the current one.
 * ShowUnlockPopup stores the skin id and the callback, and the click handler reads both later, so
 * a show has to come before a click. Without a ProgressionManager the name stays blank and a click
 * changes no skin, yet the callback still runs and the popup still closes.
 */
#include "game/screens/UnlockPopup.h"

#include "engine/core/ComponentType.h"
#include "analytics/localytics/Localytics.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/ProgressionManager.h"
#include "game/tower/PlayerModelController.h"
#include "plugins/localization/LocalizationHelper.h"

namespace {

// The buttons of the screen reach these by name (ButtonBinding).
const bool s_Methods = [] {
    engine::ComponentTypes::method<UnlockPopup>("OnClickUseButton", &UnlockPopup::OnClickUseButton);
    return true;
}();

}  // namespace

void UnlockPopup::ShowUnlockPopup(int skinId, std::function<void()> clickUseCallback) {
    _skinId = skinId;
    _clickUseCallback = std::move(clickUseCallback);
    ProgressionManager* skins = ProgressionManager::Instance();
    if (engine::Text* text = unlockPopupNameText.get())
        text->setText(skins ? Larkspan::LocalizationHelper::GetText(skins->GetProgressInfo(skinId).NameKey) : std::string());
    if (engine::SceneObject* root = unlockPopup.get()) root->setActive(true);
}

void UnlockPopup::OnClickUseButton() {
    if (ProgressionManager* skins = ProgressionManager::Instance()) {
        // Set before the event and ChangeModel, because ChangeModel is handed the current skin's
        // setting and would otherwise get the previous one.
        skins->SetCurrentUsedSkinIndex(_skinId);
        Larkspan::EventCenter::PostEvent<OnSkinChangeEvent>();
        Localytics::Log_SkinChange(_skinId);
        if (PlayerModelController* model = PlayerModelController::Instance) model->ChangeModel(skins->CurrentUsedSkinProgressionSetting());
    }
    // Calls a copy, so a callback that stores a new _clickUseCallback does not destroy the
    // function still running.
    if (std::function<void()> callback = _clickUseCallback) callback();
    if (engine::SceneObject* root = unlockPopup.get()) root->setActive(false);
}
