/*
 * Runs an event popup from show to close: SetupUI picks the pre-event or the ongoing layout from
 * the popup's state, and the close and confirm buttons both end in DestroyPopup. The fruit variant
 * switches between two layout objects and hands its confirm press to the shared popup actions. The
 * event state has to be set before SetupUI, since the layout, the log source and the closing
 * action all read it.
 */
#include "game/meta/LiveEventBase.h"

#include "game/meta/LiveEventManager.h"
#include "game/meta/LiveEventPopup.h"
#include "game/meta/LiveEventScreenParts.h"
#include "game/widgets/ScreenParts.h"
#include "plugins/localization/LocalizationHelper.h"

namespace Actions = LiveEventPopupActions;

// -- Base ------------------------------------------------------------------------------------------

void LiveEventBase::SetupUI() {
    if (Actions::PopupsOff()) return DestroyPopup();
    if (IsPreEvent()) {
        SetupUI_PreEvent();
    } else {
        LiveEventManager* events = LiveEventManager::instance();
        // With all tasks done the popup is hidden but not destroyed, and no show is logged.
        if (events && events->allTasksCompleted) {
            sceneObject().setActive(false);
            return;
        }
        SetupUI_OngoingEvent();
    }
    LiveEventScreenParts::Log(Actions::Source(IsPreEvent()), "show");
}

void LiveEventBase::OnCloseBtnClicked() {
    if (m_Closing) return;
    LiveEventScreenParts::Log(Actions::Source(IsPreEvent()), "Close Button");
    DestroyPopup();
}

void LiveEventBase::DestroyPopup() {
    // Closed once: a second press finds the popup on its way out.
    if (m_Closing) return;
    m_Closing = true;
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(false);
    Actions::Closing(IsPreEvent());
    engine::Object::destroy(&sceneObject());
}

// -- Fruit event -----------------------------------------------------------------------------------

void FruitFrenzyEvent::ShowLayout(bool preEvent) {
    ScreenParts::SetShown(preEventObj, preEvent);
    ScreenParts::SetShown(ongoingEventObj, !preEvent);
    ScreenParts::SetText(confirmBtnText, LiveEventScreenParts::Text("UpdatePopup_Title_Accept"));
}

void FruitFrenzyEvent::SetupUI_PreEvent() {
    ShowLayout(true);
    ScreenParts::SetText(dateText, Larkspan::LocalizationHelper::FormatText("LiveEvent_PreEvent_Date", {1}));
}

void FruitFrenzyEvent::SetupUI_OngoingEvent() { ShowLayout(false); }

void FruitFrenzyEvent::OnConfirmBtnClicked() {
    // The press is acted on while the popup still stands; closing comes after it.
    Actions::PressMain(IsPreEvent());
    DestroyPopup();
}
