#include "game/tower/ParticleDisabler.h"

#include "engine/render/ParticleSystem.h"

void ParticleDisabler::onEnable() {
    ps = getComponent<engine::ParticleSystem>();
    startRoutine(CheckIfAlive());
}

engine::Routine ParticleDisabler::CheckIfAlive() {
    while (ps) {
        co_await engine::waitSeconds(CHECK_DELAY);
        if (ps && !ps->isAlive(true)) {
            sceneObject().setActive(false);
            co_return;
        }
    }
}
