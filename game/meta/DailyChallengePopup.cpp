/*
 * Fills and fades the challenge popup and turns its play button into a challenge start. Each
 * opening refreshes the panels and unlocks the buttons, while the remote texts are read once. The
 * flag isInfade is shared by the opening and both ways out: clicks are dropped while a fade runs,
 * and the fade's callback lowers it. Play passes the completed, enabled and clock checks before
 * the popup closes and the manager takes over.
 */
#include "game/meta/DailyChallengePopup.h"

#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "game/core/GameEvents.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/widgets/AniamtionManager.h"
#include "game/widgets/ScreenParts.h"
#include "online/server/ServerTimeHelper.h"
#include "plugins/localization/LocalizationHelper.h"

#include <exception>
#include <functional>
#include <utility>

namespace {

using ScreenParts::SetText;

}  // namespace

// Returned by reference, so the string has to outlive the call; a static one does.
const std::string& DailyChallengePopup::RvFallbackSource() const {
    static const std::string source = "daily_challenge";
    return source;
}

void DailyChallengePopup::ReadTexts() {
    if (textsRead) return;
    // Set before the reading, so a failed read keeps the fallback texts and is not tried again.
    textsRead = true;
    const std::string seconds = " " + Larkspan::LocalizationHelper::GetText("Seconds");
    try {
        SetText(rewardedAmountText,
                Larkspan::FlightHelper::GetValue<std::string>("GameConfig", "challengeRewardAmount", "value", "100"));
        SetText(timeLimitAmountText,
                Larkspan::FlightHelper::GetValue<std::string>("GameConfig", "challengeTimeLimit", "value", "60") + seconds);
    } catch (const std::exception&) {
        // Both texts are rewritten, since the first may already hold a remote value when the
        // second read throws.
        SetText(rewardedAmountText, "100");
        SetText(timeLimitAmountText, "60" + seconds);
    }
}

void DailyChallengePopup::onEnable() {
    ReadTexts();
    SetChallengeInfoUI();
    // An accepted play click leaves the group locked when the popup hides, so each opening must
    // unlock it.
    SetInteractable(true);
    isInfade = true;
    DailyChallengePopup* self = this;
    AniamtionManager::FadeCanvasGroup(canvasGroup.get(), FADE_SECONDS, false, [self] { self->isInfade = false; });
}

// Hides both variants first, so nothing of an earlier mode stays visible. Without a manager the
// default panel with the time limit is shown.
void DailyChallengePopup::SetChallengeInfoUI() {
    ScreenParts::SetShown(defaultInfoPanel, false);
    ScreenParts::SetShown(colorEventInfoPanel, false);
    ScreenParts::SetShownOf(timeLabelText, false);
    ScreenParts::SetShownOf(timeLimitAmountText, false);
    const DailyChallengeManager* manager = DailyChallengeManager::instance();
    if (manager && manager->DailyChallengeMode == 1) {
        ScreenParts::SetShown(colorEventInfoPanel, true);
    } else {
        ScreenParts::SetShown(defaultInfoPanel, true);
        ScreenParts::SetShownOf(timeLabelText, true);
        ScreenParts::SetShownOf(timeLimitAmountText, true);
    }
    UpdateButtons();
}

void DailyChallengePopup::UpdateButtons() { ScreenParts::SetShownOf(acceptBtn, true); }

void DailyChallengePopup::SetInteractable(bool interactable) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(interactable);
}

void DailyChallengePopup::OnPlayButtonClick() {
    if (isInfade) return;
    SetInteractable(false);
    // Asked before CheckChallengeEnable, which is also false for a challenge completed before the
    // mark and would lead to the wrong message. Both refusals unlock the buttons again.
    if (DailyChallengeManager::IsDailyChallengeCompleted()) {
        if (screens) screens->ShowWarningPanel("CompleteChallenge");
        return SetInteractable(true);
    }
    if (!DailyChallengeManager::CheckChallengeEnable() || !Larkspan::ServerTimeHelper::Instance().IsServerTimeSynced()) {
        if (screens) screens->ShowWarningPanel("NoAdAvailable");
        return SetInteractable(true);
    }
    isInfade = true;
    DailyChallengePopup* self = this;
    AniamtionManager::FadeCanvasGroup(canvasGroup.get(), FADE_SECONDS, true, [self] {
        self->sceneObject().setActive(false);
        Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>();
        // Looked up when the fade ends rather than at the click, because the manager may have
        // changed or gone in that second.
        if (DailyChallengeManager* manager = DailyChallengeManager::instance()) manager->StartDailyChallenge();
        self->isInfade = false;
    });
}

void DailyChallengePopup::OnCloseButtonCLick() {
    if (isInfade) return;
    isInfade = true;
    DailyChallengePopup* self = this;
    AniamtionManager::FadeCanvasGroup(canvasGroup.get(), FADE_SECONDS, true, [self] {
        // The hub hides the popup itself; without a hub the popup has to do it.
        if (self->screens)
            self->screens->OnCloseDailyChallengePanel();
        else
            self->sceneObject().setActive(false);
        self->isInfade = false;
    });
}
