#pragma once

#include "engine/audio/AudioClip.h"

#include <memory>
#include <vector>

namespace Orchard {

// The game's clips and the two master switches. The game's sounds are made by the project itself
// (CreateDefault): short tones, one per use.
struct AudioSettings {
    bool isMusicEnabled = true;
    bool isAudioEnabled = true;
    std::vector<std::shared_ptr<engine::AudioClip>> musicAudioClips;
    // Template data the game does not read.
    int shortVibration = 0;
    int longVibration = 0;
    std::shared_ptr<engine::AudioClip> platformDestructAudioClip;
    std::shared_ptr<engine::AudioClip> platformBounceAudioClip;
    std::shared_ptr<engine::AudioClip> playerHitAudioClip;
    std::shared_ptr<engine::AudioClip> playerComboAudioClip;
    std::shared_ptr<engine::AudioClip> gameOverAudioClip;
    std::shared_ptr<engine::AudioClip> gameWinAudioClip;
    std::shared_ptr<engine::AudioClip> UIopenAudioClip;
    std::shared_ptr<engine::AudioClip> UIcloseAudioClip;
    std::shared_ptr<engine::AudioClip> RewardClaimAudioClip;

    static std::shared_ptr<AudioSettings> CreateDefault();
    // The one asset the game's scenes share (the controller, and the game's objects that play
    // their own clips).
    static const std::shared_ptr<AudioSettings>& Shared();
};

}  // namespace Orchard
