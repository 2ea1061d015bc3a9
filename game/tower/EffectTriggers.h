#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

#include <vector>

namespace engine {
class AudioSource;
class ParticleSystem;
}  // namespace engine

// Plays one of its particle systems by index, for animation events.
class Fx_Trigger : public engine::Component {
public:
    void playFX(int fxnum);
    std::vector<engine::Handle<engine::ParticleSystem>> VFX;
};

// Plays one of its audio sources by index, for animation events, while sounds are at full volume.
class Sfx_Trigger : public engine::Component {
public:
    void playSFX(int sfxnum);
    std::vector<engine::Handle<engine::AudioSource>> audioSources;
    bool isSoundActive = true;
};
