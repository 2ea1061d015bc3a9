/*
 * Fills a dialog with localized texts and runs one of two stored actions when a button is pressed.
 * Init sets the texts, the actions and the visible buttons but does not activate the panel; its
 * being enabled or disabled is what posts the show and close events.
 */
#include "game/screens/WarningPanel.h"

#include "engine/core/ComponentType.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/widgets/ScreenParts.h"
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

void SetLocalizedText(const engine::Handle<engine::Text>& text, const std::string& key) {
    ScreenParts::SetText(text, Larkspan::LocalizationHelper::GetText(key));
}

}  // namespace

void WarningPanel::Init(const std::string& contentLocalizationKey, const std::string& titleLocalizationKey,
                        const std::string& yes, Action yesAction, const std::string& no, Action noAction,
                        bool enableNoButton) {
    // An empty title or yes key falls back to "WarningText" or "Ok", while an empty no key leaves
    // the label's present text in place.
    SetLocalizedText(titleText, titleLocalizationKey.empty() ? "WarningText" : titleLocalizationKey);
    SetLocalizedText(yesText, yes.empty() ? "Ok" : yes);
    if (!no.empty()) SetLocalizedText(noText, no);
    SetLocalizedText(contentText, contentLocalizationKey);
    // Read before the move below, since a moved-from std::function is in an unspecified state and
    // could no longer tell whether an action was given.
    const bool hasNoAction = static_cast<bool>(noAction);
    if (yesAction) yesCallback = std::move(yesAction);
    if (noAction) noCallback = std::move(noAction);
    // A reject action is enough to bring up the yes and no pair, even with enableNoButton false.
    if (hasNoAction || enableNoButton) {
        ScreenParts::SetShownOf(yesButton, true);
        ScreenParts::SetShownOf(noButton, true);
        ScreenParts::SetShownOf(okButton, false);
    } else {
        ScreenParts::SetShownOf(noButton, false);
    }
}

void WarningPanel::OnOkBtnClicked() {
    // Hidden before the action runs, so an action that opens this same panel for a further
    // question is not undone by the hide.
    sceneObject().setActive(false);
    if (Action action = yesCallback) action();
}

void WarningPanel::OnRejectButtonClick() {
    sceneObject().setActive(false);
    if (Action action = noCallback) action();
}

void WarningPanel::onEnable() { Larkspan::EventCenter::PostEvent<OnShowWarning>(); }

void WarningPanel::onDisable() { Larkspan::EventCenter::PostEvent<OnCloseWarning>(); }
