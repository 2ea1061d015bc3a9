#pragma once

#include "ads/manager/AdsManager.h"
#include "engine/core/Object.h"

#include <string>

// What both win screens do alike with their reward and share buttons.

// The ball's gems for finishing a level (0 without a ball).
int LevelEndReward();

// The multiplier is offered on a device that is not low-end while a rewarded video is ready.
bool CanOfferMultiplier();

// A finished daily challenge's gems: the remote "challengeRewardAmount" (100 by default) at
// "100%", else 25. A negative remote amount is taken as the default, with a log line: the
// multiplier would otherwise charge the wallet.
int ChallengeReward(const std::string& progressString);

// The opening click of a reward button: the UI-open clip as a sound effect at 0.6.
void PlayRewardButtonSound();

// The rewarded video for a multiplied reward ("double_coin"): the screen stops taking input;
// without ad mediation it takes input again at once and nothing is paid; otherwise the video's
// result goes to the screen's OnRewardVideoFinished and its close gives the input back.
template <class Screen>
void RequestMultiplierVideo(Screen& screen, int multiplier) {
    PlayRewardButtonSound();
    screen.SetInteractable(false);
    AdsManager* ads = AdsManager::instance();
    if (!AdsManager::IsMediationInitialized() || !ads) {
        screen.isProcessingAds = false;
        screen.SetInteractable(true);
        return;
    }
    engine::Handle<Screen> self(&screen);
    ads->ShowRV(
        Screen::DOUBLE_COIN_SOURCE,
        [self, multiplier](bool success) {
            if (Screen* s = self.get()) s->OnRewardVideoFinished(success, multiplier);
        },
        [self] {
            if (Screen* s = self.get()) {
                s->isProcessingAds = false;
                s->SetInteractable(true);
            }
        });
}

// The share card with the level's completion time, sounds muted while it is open.
void ShareLevelTime();
