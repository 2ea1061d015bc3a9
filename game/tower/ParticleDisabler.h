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
