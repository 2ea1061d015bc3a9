/*
 * Answers the ball's landings with a burst and a sound, and ring breaks with a light vibration.
 * The load started in onStart builds the pool and only then registers the events, so the handlers
 * find a pool ready. A landing takes a copy out of the pool; a broken ring or a destroyed level
 * sends the copies back. onDestroy returns the template and drops the registrations.
 */
#include "game/tower/PlayerHitParticle.h"

#include "ads/manager/AdsManager.h"
#include "engine/render/ParticleSystem.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/template/AudioController.h"
#include "game/template/AudioSettings.h"
#include "game/tower/LevelController.h"
#include "game/tower/Platform.h"
#include "game/tower/TowerContent.h"
#include "plugins/haptics/VibrationHelper.h"

void PlayerHitParticle::onStart() {
    engine::Handle<PlayerHitParticle> self(this);
    const std::string key = hitParticleRefKey;
    TowerContent::Instance().LoadTemplate(key, [self, key](engine::SceneObject* loaded) {
        PlayerHitParticle* hit = self.get();
        if (!hit) {
            // The component died while the load ran, so onDestroy saw m_Loaded false and left the
            // release to this branch.
            TowerContent::Instance().ReleaseTemplate(key);
            return;
        }
        // Set before the particle check, so a template without a particle system is still released
        // in onDestroy.
        hit->m_Loaded = true;
        auto* system = loaded ? loaded->getComponentInChildren<engine::ParticleSystem>(true) : nullptr;
        if (!system) return;
        hit->hitParticleTemplate = system;
        hit->hitParticlePool = std::make_unique<Orchard::PoolSimpleComponent<engine::ParticleSystem>>(
            "hitParticlePool", &system->sceneObject(), 5, true, hit->objectContainer.get());
        using Larkspan::EventCenter;
        EventCenter::RegisterEvent<OnLevelDestroyedEvent>(hit, &PlayerHitParticle::ReturnParticleToPool);
        EventCenter::RegisterEvent<::OnPlayerDestructPlatform>(hit, &PlayerHitParticle::OnPlayerDestructPlatform);
        EventCenter::RegisterEvent<OnModelHitGround>(hit, &PlayerHitParticle::OnHit);
    });
}

void PlayerHitParticle::onDestroy() {
    if (m_Loaded) TowerContent::Instance().ReleaseTemplate(hitParticleRefKey);
    Larkspan::EventCenter::UnregisterAll(this);
}

void PlayerHitParticle::OnHit() {
    LevelController* tower = LevelController::instance;
    if (AdsManager::IsLED() || !alive() || !sceneObject().alive() || !tower || !tower->IsInit()) return;
    if (hitParticlePool)
        if (engine::ParticleSystem* particle = hitParticlePool->GetPooledComponent(true)) {
            engine::SceneObject& object = particle->sceneObject();
            object.setActive(true);
            // Hung on the current ring, the burst moves along with it; with no ring it stays under
            // this object. The position is set after the parent, so the burst starts at this
            // component's place either way.
            Platform* head = tower->CurrentPlatform();
            object.setParent(head ? &head->sceneObject() : &sceneObject());
            object.transform().setPosition(transform().position());
            particle->play();
        }
    if (audioSettings)
        Orchard::AudioController::PlaySound(audioSettings->playerHitAudioClip, Orchard::AudioController::AudioType::Sound, 0.5f);
}

void PlayerHitParticle::OnPlayerDestructPlatform(::OnPlayerDestructPlatform& eventData) {
    (void)eventData;
    ReturnParticleToPool();
    Larkspan::VibrationHelper::Instance().Light();
}

void PlayerHitParticle::ReturnParticleToPool() {
    if (hitParticlePool) hitParticlePool->ReturnToPoolEverything();
}
