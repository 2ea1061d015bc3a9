#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"

#include <memory>
#include <string>
#include <vector>

struct OnRingShatter;

namespace engine {
class ParticleSystem;
}

// The shatter burst of every broken ring, in the ring's colour: copies of a particle template
// loaded by key, reused as soon as they stop playing. Skipped on low-end devices.
class ShatterEffectControl : public engine::Component {
public:
    void TriggerShatterEffect(OnRingShatter& eventData);

    std::string shatterRefKey;
    int initPoolSize = 3;
    std::shared_ptr<engine::Material> ringShatterMaterial;
    std::vector<engine::Handle<engine::ParticleSystem>> shatterParticles;
    engine::Handle<engine::ParticleSystem> ringShatter;

protected:
    void onStart() override;
    void onDestroy() override;

private:
    engine::ParticleSystem* AddCopy();
    bool m_Loaded = false;
};
