/*
 * Asks the player to rate the game and thanks them afterwards; both popups fade through their
 * canvas group. Accepting saves the rated flag, opens the store page and starts a delayed swap to
 * the thank-you popup, whose button then fades it out and reloads the Game scene. Rejecting tells
 * the rate-me helper, fades out, destroys the popup and reloads. isInFade holds off the reject
 * button during a fade, and isShowingThankyou keeps the swap from starting twice.
 */
#include "game/screens/RateMePopup.h"

#include "engine/core/ComponentType.h"
#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "engine/loop/Application.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "game/widgets/AniamtionManager.h"
#include "game/screens/UIController.h"
#include "game/template/SceneLoader.h"
#include "plugins/rateme/RateMeHelper.h"

namespace {

// The buttons of the screen reach these by name (ButtonBinding).
const bool s_Methods = [] {
    engine::ComponentTypes::method<RateMePopup>("OnClickAcceptButton", &RateMePopup::OnClickAcceptButton);
    engine::ComponentTypes::method<RateMePopup>("OnClickRejectButton", &RateMePopup::OnClickRejectButton);
    engine::ComponentTypes::method<ThankYouPopup>("OnClickAcceptButton", &ThankYouPopup::OnClickAcceptButton);
    return true;
}();


void ReloadGame() { Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade); }

// On the global context: the popup that started it is destroyed on the way.
engine::Routine ThankYouAfterDelay(engine::Handle<engine::SceneObject> popup) {
    // The popup is held by handle because it can go away during the wait.
    co_await engine::waitSeconds(RateMePopup::THANK_YOU_DELAY);
    engine::Object::destroy(popup.get());
    if (UIController* hub = UIController::instance()) hub->ShowThankYouPopup();
}

}  // namespace

void RateMePopup::onEnable() {
    isInFade = true;
    engine::Handle<RateMePopup> self(this);
    // The handle lets the callback skip a popup that is gone before the fade ends.
    AniamtionManager::FadeCanvasGroup(getComponent<engine::CanvasGroup>(), FADE_SECONDS, false, [self] {
        if (RateMePopup* popup = self.get()) popup->isInFade = false;
    });
}

void RateMePopup::onDisable() {
    if (AdsManager* ads = AdsManager::instance()) ads->ResetInterstitialTimer();
}

void RateMePopup::OnClickAcceptButton() {
    Larkspan::SaveDataHelper::Instance().SetBool(Larkspan::RateMeHelper::HAS_RATED, true);
    engine::Application::openUrl(AndroidUrl);
    ShowThankYou();
}

void RateMePopup::ShowThankYou() {
    // A second accept tap gets this far and stops, so one popup logs one rating and starts one
    // swap.
    if (isShowingThankyou) return;
    isShowingThankyou = true;
    Localytics::Log_RateUs(Larkspan::SaveDataHelper::Instance().GetInt("Rate_Me_Attempt", 1), "false");
    if (Larkspan::GlobalContext* context = Larkspan::GlobalContext::Instance())
        context->startRoutine(ThankYouAfterDelay(engine::Handle<engine::SceneObject>(&sceneObject())));
}

void RateMePopup::OnClickRejectButton() {
    if (isInFade) return;
    Larkspan::RateMeHelper::Instance().OnReject();
    // Set before the fade starts, so further taps cannot call OnReject again; it stays set because
    // the popup is destroyed when the fade ends.
    isInFade = true;
    engine::Handle<engine::SceneObject> popup(&sceneObject());
    AniamtionManager::FadeCanvasGroup(getComponent<engine::CanvasGroup>(), FADE_SECONDS, true, [popup] {
        engine::Object::destroy(popup.get());
        ReloadGame();
    });
}

void ThankYouPopup::onEnable() { AniamtionManager::FadeCanvasGroup(getComponent<engine::CanvasGroup>(), FADE_IN_SECONDS, false); }

void ThankYouPopup::OnClickAcceptButton() {
    AniamtionManager::FadeCanvasGroup(getComponent<engine::CanvasGroup>(), FADE_OUT_SECONDS, true, [] { ReloadGame(); });
}
