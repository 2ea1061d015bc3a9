#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "game/template/PoolSimple.h"

#include <memory>
#include <string>

struct ProjectData;
struct OnPlayerDestructPlatform;

namespace Orchard {
struct AudioSettings;
}
namespace engine {
class ParticleSystem;
}

// The bounce burst and sound when the ball's model touches a ring (its landing animation event):
// pooled copies of a particle template loaded by key, gathered back on every break.
class PlayerHitParticle : public engine::Component {
public:
    // One per scene, owning its pools; never on a template.
    static constexpr bool kCopyable = false;
    void OnHit();
    void OnPlayerDestructPlatform(::OnPlayerDestructPlatform& eventData);
    void ReturnParticleToPool();

    std::shared_ptr<ProjectData> projectData;
    std::shared_ptr<Orchard::AudioSettings> audioSettings;
    engine::Handle<engine::SceneObject> objectContainer;
    std::string hitParticleRefKey;
    engine::Handle<engine::ParticleSystem> hitParticleTemplate;
    std::unique_ptr<Orchard::PoolSimpleComponent<engine::ParticleSystem>> hitParticlePool;

protected:
    void onStart() override;
    void onDestroy() override;

private:
    bool m_Loaded = false;
};
