/*
 * Fills the share card, asks ShareHelper for the share screen and holds the card open for a moment
 * afterwards. SetContent raises isSharing, and a delayed callback lowers it after SHARING_SECONDS;
 * OnCloseClick reads the same flag and ignores taps while it is up. An empty text or image handle
 * leaves out just that part of the card.
 */
#include "game/screens/SharePanel.h"

#include "engine/core/ComponentType.h"
#include "engine/settings/Settings.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/GameEvents.h"
#include "game/meta/ProgressionManager.h"
#include "game/template/AudioController.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "plugins/localization/LocalizationHelper.h"
#include "plugins/share/ShareHelper.h"

namespace {

// The buttons of the screen reach these by name (ButtonBinding).
const bool s_Methods = [] {
    engine::ComponentTypes::method<SharePanel>("OnCloseClick", &SharePanel::OnCloseClick);
    return true;
}();

}  // namespace

void SharePanel::SetContent(bool isHighScore, float value) {
    sceneObject().setActive(true);
    isSharing = true;
    if (engine::Text* text = shareTypeText.get())
        text->setText(Larkspan::LocalizationHelper::GetText(isHighScore ? "SHARE_TYPE_HIGHEST_SCORE" : "SHARE_TYPE_BEST_TIME"));
    if (engine::Text* text = playerNameText.get())
        text->setText(engine::Settings::getString(Larkspan::ForceChangeNamePopup::PROFILE_NAME_KEY, ""));
    // A high score is written in the general format, a time with two decimals: 7.5 becomes 7.50.
    if (engine::Text* text = valueText.get())
        text->setText(isHighScore ? engine::formatNumber(static_cast<double>(value), "G") : engine::formatNumber(value, "0.00"));
    if (engine::Image* image = skinImg.get())
        if (ProgressionManager* skins = ProgressionManager::Instance()) image->setSprite(skins->GetSkinIcon(skins->CurrentUsedSkinIndex()));
    Larkspan::ShareHelper::Instance().ShowShareScreen("", {});
    // The callback keeps a handle instead of a bare pointer, so a card destroyed within the second
    // is simply not found.
    engine::Handle<SharePanel> self(this);
    Larkspan::SceneObjectApi::DelayCallback(engine::Handle<engine::Component>(this), SHARING_SECONDS, [self] {
        if (SharePanel* panel = self.get()) panel->isSharing = false;
    });
}

void SharePanel::OnCloseClick() {
    if (isSharing) return;
    Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>();
    Orchard::AudioController::TmpOpenSoundEffect();
    sceneObject().setActive(false);
}
