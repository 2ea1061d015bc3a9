#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/widgets/RvButtonUI.h"

#include <memory>
#include <vector>

// What every event popup does, whatever its layout: when it may open, the pre-event popup's
// remind-me and the ongoing one's way to the event panel, their logs, and what a closing
// pre-event popup leaves.
namespace LiveEventPopupActions {
// Popups are switched off or the device is low-end: a popup closes before it shows.
bool PopupsOff();
// The log source of a pre-event or an ongoing popup.
const char* Source(bool preEvent);
// The main button: remind me of the coming event, or open the event panel.
void PressMain(bool preEvent);
// A pre-event popup closing without the player's remind-me sets the property to "False".
void Closing(bool preEvent);
}  // namespace LiveEventPopupActions

// An event's announcement on the menu: before it starts (remind me), while it runs (to the
// event panel), or a free game.
class LiveEventPopup : public engine::Component {
public:
    enum class PopupType : int { PreEvent = 0, OngoingEvent = 1, FreeGame = 2 };

    void SetupUI();
    void OnBtnClicked();
    void OnCloseBtnClicked();
    void DestroyPopup();
    void SetPopupType(PopupType type) { popupType = type; }

    PopupType popupType = PopupType::PreEvent;
    engine::Handle<engine::Text> dateText;
    engine::Handle<engine::Text> descriptionText;
    engine::Handle<engine::Text> buttonText;
    engine::Handle<engine::Image> cahracterImage;
    engine::Handle<engine::CanvasGroup> canvasGroup;
    std::shared_ptr<const engine::Sprite> preEventSprite;
    std::shared_ptr<const engine::Sprite> ongoingEventSprite;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    bool m_Closing = false;
};

// The running event's strip on the menu: its reward skins with locks, a play button (free or
// behind a video) and the way to the event panel.
class LiveEventBanner : public engine::Component, public IRvFallbackSourceProvider {
public:
    const std::string& RvFallbackSource() const override;
    static LiveEventBanner* Instance();

    void SetupUI();
    void UpdateButtons();
    void EnableButton() { SetInteractable(true); }
    void DisableButton() { SetInteractable(false); }
    void OnInfoButtonClick();
    void OnPlayButtonClick();
    void OnCloseBtnClicked() { sceneObject().setActive(false); }

    engine::Handle<engine::CanvasGroup> canvasGroup;
    // One pair a task, in task order.
    std::vector<engine::Handle<engine::Image>> skinImages;
    std::vector<engine::Handle<engine::Image>> lockImages;
    engine::Handle<engine::Button> bannerButton;
    engine::Handle<engine::Button> infoButton;
    engine::Handle<engine::Button> playButton;
    engine::Handle<engine::Button> playButtonwithRV;

protected:
    void onStart() override;
    void onDestroy() override;

private:
    void SetInteractable(bool interactable);
};
