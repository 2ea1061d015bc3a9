/*
 * Drives a live event's menu popup and banner from the state held by LiveEventManager. The popup
 * picks its texts and sprite by type in SetupUI, and both a press and a close end in DestroyPopup,
 * which settles the remind-me property before the object goes. Its show and close events reach the
 * banner through EventCenter and turn the banner's input off and on. The banner fills itself in
 * SetupUI and, on an info or play press, checks again that the event is still open.
 */
#include "game/meta/LiveEventPopup.h"

#include "ads/manager/AdsManager.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "engine/core/ProcessRegistry.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/LiveEventScreenParts.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/UIController.h"
#include "game/tower/GameController.h"
#include "online/server/ServerTimeHelper.h"

using LiveEventScreenParts::Log;
using ScreenParts::SetText;

namespace {

void RemindMe(bool on) {
    Larkspan::HalcyonHelper::Instance().SetCustomDimension(engine::enumText(Localytics::customDimesion::LiveEvent_RemindMe),
                                                          engine::Value(std::string(on ? "True" : "False")));
}

void ShowNoAd() {
    if (UIController* hub = UIController::instance()) hub->ShowWarningPanel("NoAdAvailable", "", "", {}, "", {}, false);
}

// Without a game controller no game counts as running.
bool GameRunning() {
    GameController* game = GameController::instance;
    return game && game->IsGameStarted();
}

}  // namespace

// -- Shared actions --------------------------------------------------------------------------------

bool LiveEventPopupActions::PopupsOff() { return AdsManager::IsLED() || !LiveEventManager::EnableLiveEventPopup(); }

const char* LiveEventPopupActions::Source(bool preEvent) { return preEvent ? "PreEvent" : "OnGoing"; }

void LiveEventPopupActions::PressMain(bool preEvent) {
    if (!preEvent) {
        if (UIController* hub = UIController::instance()) hub->ShowLiveEventPanel();
        Log(Source(false), "Go Button");
        return;
    }
    // The registration is saved under the event's id before the popup closes, because Closing
    // reads it. Without it the "True" set below would be overwritten with "False" as soon as
    // OnBtnClicked calls DestroyPopup.
    if (LiveEventManager* events = LiveEventManager::instance(); events && events->upcomingLiveEvent)
        PlayerPrefsProperties::SetLiveEventPreReg(events->upcomingLiveEvent->eventId, true);
    RemindMe(true);
    Log(Source(true), "Remind Me Button");
}

void LiveEventPopupActions::Closing(bool preEvent) {
    if (!preEvent) return;
    // A registration saved on an earlier showing counts too: closing the popup again for the same
    // event leaves the property alone. With no upcoming event nothing is written.
    if (LiveEventManager* events = LiveEventManager::instance();
        events && events->upcomingLiveEvent && !PlayerPrefsProperties::IsLiveEventPreReg(events->upcomingLiveEvent->eventId))
        RemindMe(false);
}

// -- Popup -----------------------------------------------------------------------------------------

void LiveEventPopup::onEnable() { Larkspan::EventCenter::PostEvent<OnPopupShowEvent>(); }
// The banner listens to this event and to the one from onEnable as a pair: off at show, on again
// at close.
void LiveEventPopup::onDisable() { Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>(); }

void LiveEventPopup::SetupUI() {
    // Goes through DestroyPopup, not a bare destroy, so Closing runs on this path as well.
    if (LiveEventPopupActions::PopupsOff()) return DestroyPopup();
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* current = events ? events->CurrentLiveEvent() : nullptr;
    // The pre-event type takes its dates from the coming event, the other two from the current
    // one. When there is none, the date text stays as it was.
    const LiveEvent* dated = popupType == PopupType::PreEvent ? (events && events->upcomingLiveEvent ? &*events->upcomingLiveEvent : nullptr)
                                                             : current;
    if (dateText && dated) SetText(dateText, LiveEventScreenParts::DateRange(*dated));
    const char* description = "";
    // These defaults hold unless a case below replaces them: the ongoing and free-game types both
    // keep this button text and the ongoing sprite.
    const char* button = "UpdatePopup_Title_Accept";
    std::shared_ptr<const engine::Sprite> sprite = ongoingEventSprite;
    switch (popupType) {
        case PopupType::PreEvent:
            description = "LiveEvent_Description_PreEvent";
            button = "RemindMe";
            sprite = preEventSprite;
            Log(LiveEventPopupActions::Source(true), "show");
            break;
        case PopupType::OngoingEvent:
            // With every task done the popup is only hidden, and it returns before the log call,
            // so no "show" is recorded.
            if (events && events->allTasksCompleted) {
                sceneObject().setActive(false);
                return;
            }
            description = "CollectKeysWithFriends";
            Log(LiveEventPopupActions::Source(false), "show");
            break;
        case PopupType::FreeGame:
            description = "LiveEvent_Description_FreeGame";
            break;
    }
    SetText(descriptionText, LiveEventScreenParts::Text(description));
    SetText(buttonText, LiveEventScreenParts::Text(button));
    if (engine::Image* image = cahracterImage.get()) image->setSprite(sprite);
}

void LiveEventPopup::OnBtnClicked() {
    // A free-game popup opens the panel without a log line; Source has names only for the other
    // two types.
    if (popupType == PopupType::FreeGame) {
        if (UIController* hub = UIController::instance()) hub->ShowLiveEventPanel();
    } else {
        LiveEventPopupActions::PressMain(popupType == PopupType::PreEvent);
    }
    DestroyPopup();
}

void LiveEventPopup::OnCloseBtnClicked() {
    if (popupType != PopupType::FreeGame) Log(LiveEventPopupActions::Source(popupType == PopupType::PreEvent), "Close Button");
    DestroyPopup();
}

void LiveEventPopup::DestroyPopup() {
    // Closed once: a second press finds the popup on its way out.
    if (m_Closing) return;
    m_Closing = true;
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(false);
    LiveEventPopupActions::Closing(popupType == PopupType::PreEvent);
    engine::Object::destroy(&sceneObject());
}

// -- Banner ----------------------------------------------------------------------------------------

namespace {
// Set in onStart, so Instance finds no banner before then; a banner started later takes the place
// of the earlier one.
engine::Handle<LiveEventBanner> s_Banner;
engine::ResetOnTestReset s_BannerReset{"LiveEventBanner", [] { s_Banner = {}; }};
}  // namespace

const std::string& LiveEventBanner::RvFallbackSource() const { return LiveEventScreenParts::RvSource(); }

LiveEventBanner* LiveEventBanner::Instance() { return s_Banner.get(); }

void LiveEventBanner::SetInteractable(bool interactable) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(interactable);
}

void LiveEventBanner::onStart() {
    s_Banner = engine::Handle<LiveEventBanner>(this);
    SetupUI();
    using Larkspan::EventCenter;
    // Three events turn input off and two turn it on. A game start has no enabling partner of its
    // own here: input returns with one of the two events below or the callback given in
    // OnPlayButtonClick.
    EventCenter::RegisterEvent<OnGameStartEvent>(this, &LiveEventBanner::DisableButton);
    EventCenter::RegisterEvent<OnRvGameRequestEvent>(this, &LiveEventBanner::DisableButton);
    EventCenter::RegisterEvent<OnPopupShowEvent>(this, &LiveEventBanner::DisableButton);
    EventCenter::RegisterEvent<OnRvGameRVCloseEvent>(this, &LiveEventBanner::EnableButton);
    EventCenter::RegisterEvent<OnPopupCloseEvent>(this, &LiveEventBanner::EnableButton);
}

// The five registrations hold this banner's address, so they must go before the object does.
void LiveEventBanner::onDestroy() { Larkspan::EventCenter::UnregisterAll(this); }

void LiveEventBanner::SetupUI() {
    LiveEventManager* events = LiveEventManager::instance();
    // No open event only hides the banner, while the switches below destroy it. This test comes
    // first, so a low-end device without an open event keeps a hidden object.
    if (!events || !events->IsCurrentLiveEventOpened()) {
        sceneObject().setActive(false);
        return;
    }
    if (AdsManager::IsLED() || !LiveEventManager::EnableLiveEventBanner()) {
        engine::Object::destroy(&sceneObject());
        return;
    }
    for (std::size_t k = 0; k < skinImages.size(); ++k) {
        // The lock list may be shorter than the skin list; a skin without a partner is still
        // coloured.
        engine::Image* lock = k < lockImages.size() ? lockImages[k].get() : nullptr;
        if (lock) lock->sceneObject().setActive(true);
        engine::Image* skin = skinImages[k].get();
        if (!skin) continue;
        // Tasks up to the current one get full colour. With currentTaskNum 1, skins 0 and 1 turn
        // white and skin 2 keeps its colour unless its task is done.
        if (static_cast<int>(k) <= events->currentTaskNum) skin->setColor({1, 1, 1, 1});
        // Only a done task loses the lock shown above, so a current task still in progress is in
        // full colour but locked.
        if (events->CheckTaskDone(static_cast<int>(k))) {
            skin->setColor({1, 1, 1, 1});
            if (lock) lock->sceneObject().setActive(false);
        }
    }
    UpdateButtons();
    const bool popups = LiveEventManager::EnableLiveEventPopup();
    ScreenParts::SetShownOf(infoButton, popups);
    ScreenParts::SetButtonInteractable(bannerButton, popups);
}

void LiveEventBanner::UpdateButtons() {
    LiveEventManager* events = LiveEventManager::instance();
    // Exactly one of the two play buttons is meant to show; a missing manager counts as not free.
    const bool free = events && events->IsEntryFree();
    ScreenParts::SetShownOf(playButton, free);
    ScreenParts::SetShownOf(playButtonwithRV, !free);
}

void LiveEventBanner::OnInfoButtonClick() {
    LiveEventManager* events = LiveEventManager::instance();
    if (!events || !events->IsCurrentLiveEventOpened()) {
        sceneObject().setActive(false);
        return;
    }
    // While a game runs the press does nothing, so the panel does not open over it.
    if (!GameRunning())
        if (UIController* hub = UIController::instance()) hub->ShowLiveEventPanel();
}

void LiveEventBanner::OnPlayButtonClick() {
    LiveEventManager* events = LiveEventManager::instance();
    if (!events || !events->IsCurrentLiveEventOpened()) {
        sceneObject().setActive(false);
        return;
    }
    // Off before anything starts, so a second tap cannot start another entry. The callback or the
    // no-ad path below turns it on again.
    SetInteractable(false);
    const bool synced = Larkspan::ServerTimeHelper::Instance().IsServerTimeSynced();
    AdsManager* ads = AdsManager::instance();
    // An interstitial allowed as a fallback for this source counts as a video too.
    const bool video = ads && (ads->IsRVAvailable() || ads->IsRvIntFallbackEligible(LiveEventManager::RV_SOURCE));
    // Even a free entry needs the synchronised server clock; without it the press ends at the
    // no-ad panel.
    if (synced && (events->IsEntryFree() || video)) {
        // The callback holds a handle instead of this, since the banner may be gone by the time it
        // runs.
        engine::Handle<LiveEventBanner> self(this);
        events->StartLiveEvent([self] {
            if (LiveEventBanner* banner = self.get()) banner->SetInteractable(true);
        });
        return;
    }
    ShowNoAd();
    SetInteractable(true);
}
