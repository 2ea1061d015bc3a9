/*
 * Plays a burst in the ring's colour when a ring shatters. Once the template has loaded, the
 * completion in onStart fills shatterParticles and listens for OnRingShatter; the handler reuses
 * the first copy that is not playing and adds another when all are busy. When IsLED is true
 * nothing is loaded or registered, so the effect stays off.
 */
#include "game/tower/ShatterEffectControl.h"

#include "ads/manager/AdsManager.h"
#include "engine/render/ParticleSystem.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/tower/TowerContent.h"

void ShatterEffectControl::onStart() {
    if (AdsManager::IsLED()) return;
    engine::Handle<ShatterEffectControl> self(this);
    const std::string key = shatterRefKey;
    TowerContent::Instance().LoadTemplate(key, [self, key](engine::SceneObject* loaded) {
        ShatterEffectControl* effect = self.get();
        if (!effect) {
            // Destroyed while loading: onDestroy saw m_Loaded false, so the reference is returned
            // here.
            TowerContent::Instance().ReleaseTemplate(key);
            return;
        }
        effect->m_Loaded = true;
        auto* system = loaded ? loaded->getComponentInChildren<engine::ParticleSystem>(true) : nullptr;
        // A template without a particle system leaves the effect silent.
        if (!system) return;
        effect->ringShatter = system;
        Larkspan::EventCenter::RegisterEvent<OnRingShatter>(effect, &ShatterEffectControl::TriggerShatterEffect);
        // Room for the first copies and eight more: with initPoolSize 4 that is 12 entries before
        // the vector has to grow.
        effect->shatterParticles.reserve(static_cast<std::size_t>(effect->initPoolSize) + 8);
        for (int i = 0; i < effect->initPoolSize; ++i) effect->AddCopy();
    });
}

void ShatterEffectControl::onDestroy() {
    Larkspan::EventCenter::UnregisterAll(this);
    if (m_Loaded) TowerContent::Instance().ReleaseTemplate(shatterRefKey);
}

engine::ParticleSystem* ShatterEffectControl::AddCopy() {
    engine::ParticleSystem* original = ringShatter.get();
    if (!original) return nullptr;
    engine::SceneObject* copy = engine::SceneObject::instantiate(original->sceneObject(), &sceneObject());
    copy->setActive(true);
    // The object copied is the one that holds ringShatter itself, so the system sits on the copy's
    // root and no child search is needed.
    auto* system = copy->getComponent<engine::ParticleSystem>();
    shatterParticles.emplace_back(system);
    return system;
}

void ShatterEffectControl::TriggerShatterEffect(OnRingShatter& eventData) {
    engine::ParticleSystem* burst = nullptr;
    for (auto& particle : shatterParticles)
        if (particle && !particle->isPlaying()) {
            burst = particle.get();
            break;
        }
    // Rings broken faster than a burst lasts get extra copies, which stay for reuse.
    if (!burst) burst = AddCopy();
    if (!burst) return;
    // The material is shared, so bursts still playing take the new colour too.
    if (ringShatterMaterial) ringShatterMaterial->setColor("_EmissionColor", eventData.ringColor);
    burst->play();
}
