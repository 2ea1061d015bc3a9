/*
 * Builds the game's audio settings from generated tones, so no sound files have to be loaded.
 * CreateDefault makes a new, independent set on each call, while Shared builds one and hands it to
 * all its callers.
 */
#include "game/template/AudioSettings.h"

namespace Orchard {

std::shared_ptr<AudioSettings> AudioSettings::CreateDefault() {
    using engine::AudioClip;
    auto settings = std::make_shared<AudioSettings>();
    // Two loops of a few seconds stand for the music; each effect is a short tone of its own pitch.
    settings->musicAudioClips = {AudioClip::tone("Music_A", 220.0f, 4.0f, 0.2f), AudioClip::tone("Music_B", 247.0f, 4.0f, 0.2f)};
    settings->platformDestructAudioClip = AudioClip::tone("PlatformDestruct", 660.0f, 0.08f);
    settings->platformBounceAudioClip = AudioClip::tone("PlatformBounce", 440.0f, 0.06f);
    settings->playerHitAudioClip = AudioClip::tone("PlayerHit", 330.0f, 0.1f);
    settings->playerComboAudioClip = AudioClip::tone("PlayerCombo", 880.0f, 0.2f);
    settings->gameOverAudioClip = AudioClip::tone("GameOver", 196.0f, 0.6f);
    settings->gameWinAudioClip = AudioClip::tone("GameWin", 523.0f, 0.6f);
    settings->UIopenAudioClip = AudioClip::tone("UIopen", 740.0f, 0.05f);
    settings->UIcloseAudioClip = AudioClip::tone("UIclose", 587.0f, 0.05f);
    settings->RewardClaimAudioClip = AudioClip::tone("RewardClaim", 988.0f, 0.3f);
    return settings;
}

// Created on the first call and kept until the program ends. The pointer is const but the settings
// are not: turning off isMusicEnabled through it affects everyone holding the shared set.
const std::shared_ptr<AudioSettings>& AudioSettings::Shared() {
    static const std::shared_ptr<AudioSettings> shared = CreateDefault();
    return shared;
}

}  // namespace Orchard
