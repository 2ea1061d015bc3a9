#include "game/screens/WarningPanel.h"

#include "engine/core/ComponentType.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "plugins/localization/LocalizationHelper.h"

namespace {
// The panel's buttons reach these by name (ButtonBinding).
const bool s_Methods = [] {
    engine::ComponentTypes::method<WarningPanel>("OnOkBtnClicked", &WarningPanel::OnOkBtnClicked);
    engine::ComponentTypes::method<WarningPanel>("OnRejectButtonClick", &WarningPanel::OnRejectButtonClick);
    return true;
}();
}  // namespace

namespace {

void SetText(const engine::Handle<engine::Text>& text, const std::string& key) {
    if (engine::Text* t = text.get()) t->setText(Larkspan::LocalizationHelper::GetText(key));
}

void Show(const engine::Handle<engine::Button>& button, bool shown) {
    if (engine::Button* b = button.get()) b->sceneObject().setActive(shown);
}

}  // namespace

void WarningPanel::Init(const std::string& contentLocalizationKey, const std::string& titleLocalizationKey,
                        const std::string& yes, Action yesAction, const std::string& no, Action noAction,
                        bool enableNoButton) {
    SetText(titleText, titleLocalizationKey.empty() ? "WarningText" : titleLocalizationKey);
    SetText(yesText, yes.empty() ? "Ok" : yes);
    if (!no.empty()) SetText(noText, no);
    SetText(contentText, contentLocalizationKey);
    const bool hasNoAction = static_cast<bool>(noAction);
    if (yesAction) yesCallback = std::move(yesAction);
    if (noAction) noCallback = std::move(noAction);
    if (hasNoAction || enableNoButton) {
        Show(yesButton, true);
        Show(noButton, true);
        Show(okButton, false);
    } else {
        Show(noButton, false);
    }
}

void WarningPanel::OnOkBtnClicked() {
    sceneObject().setActive(false);
    if (Action action = yesCallback) action();
}

void WarningPanel::OnRejectButtonClick() {
    sceneObject().setActive(false);
    if (Action action = noCallback) action();
}

void WarningPanel::onEnable() { Larkspan::EventCenter::PostEvent<OnShowWarning>(); }

void WarningPanel::onDisable() { Larkspan::EventCenter::PostEvent<OnCloseWarning>(); }
