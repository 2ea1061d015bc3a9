/*
 * Gives the win screens their reward amounts, the test for offering a multiplier, the button sound
 * and the share call. Missing singletons are tolerated: without a player the level reward is 0,
 * and without a game controller the shared time is 0.
 */
#include "game/screens/WinScreenActions.h"

#include "analytics/localytics/Localytics.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "game/screens/UIController.h"
#include "game/template/AudioController.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerController.h"

int LevelEndReward() { return PlayerController::instance ? PlayerController::instance->normalLevelEndReward : 0; }

bool CanOfferMultiplier() {
    AdsManager* ads = AdsManager::instance();
    return !AdsManager::IsLED() && ads && ads->IsRVAvailable();
}

int ChallengeReward(const std::string& progressString) {
    constexpr int kDefault = 100;
    constexpr int kLost = 25;
    // The text must match exactly: "100%" earns the full reward, while "99%" earns 25.
    if (progressString != "100%") return kLost;
    const int remote = Larkspan::FlightHelper::GetValue<int>("GameConfig", "challengeRewardAmount", "value", kDefault, false);
    // Zero counts as a valid amount, so a remote 0 pays nothing, while -5 is logged and replaced
    // by 100.
    if (remote >= 0) return remote;
    Larkspan::LsDebug::LogWarning("Flight", "challengeRewardAmount " + std::to_string(remote) + " is no reward; " +
                                                std::to_string(kDefault) + " is paid");
    return kDefault;
}

void PlayRewardButtonSound() {
    Orchard::AudioController* audio = Orchard::AudioController::instance();
    if (audio && audio->audioSettings)
        Orchard::AudioController::PlaySound(audio->audioSettings->UIopenAudioClip, Orchard::AudioController::AudioType::Sound, 0.6f);
}

void ShareLevelTime() {
    Orchard::AudioController::TmpCloseSoundEffect();
    Localytics::Log_Share();
    const float levelTimer = GameController::instance ? GameController::instance->levelTimer : 0.0f;
    // The false marks this as a level time and not a high score.
    if (UIController* hub = UIController::instance()) hub->Share(false, levelTimer);
}
