#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"

namespace engine {
class ParticleSystem;
}

// Deactivates its object once its particle system and the ones below it have no live particle,
// checking every 0.1 s of scaled time.
class ParticleDisabler : public engine::Component {
public:
    static constexpr float CHECK_DELAY = 0.1f;

    engine::Handle<engine::ParticleSystem> ps;

protected:
    void onEnable() override;

private:
    engine::Routine CheckIfAlive();
};

// Plays one of its particle systems by index, for animation events.
class Fx_Trigger : public engine::Component {
public:
    void playFX(int fxnum);
    std::vector<engine::Handle<engine::ParticleSystem>> VFX;
};

namespace engine {
class AudioSource;
}

// Plays one of its audio sources by index, for animation events, while sounds are at full volume.
class Sfx_Trigger : public engine::Component {
public:
    void playSFX(int sfxnum);
    std::vector<engine::Handle<engine::AudioSource>> audioSources;
    bool isSoundActive = true;
};
