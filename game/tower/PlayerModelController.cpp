/*
 * Swaps the worn skin's model and effects, and passes the ball logic's requests on to the copies
 * that are present. ChangeModel records a new key and then starts its load; the completion
 * compares its key with the recorded one and either instantiates a copy or gives the template
 * back. A kept copy stands for one template reference, which the Release methods return under the
 * stored key, so they must run before that key is overwritten. Level events switch the model's
 * animator on and off.
 */
#include "game/tower/PlayerModelController.h"

#include "ads/manager/AdsManager.h"
#include "engine/anim/Animator.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/render/ParticleSystem.h"
#include "framework/core/EventCenter.h"
#include "framework/core/LsDebug.h"
#include "game/core/GameEvents.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/ProgressionSetting.h"
#include "game/tower/LevelController.h"
#include "game/tower/TowerContent.h"

PlayerModelController* PlayerModelController::Instance = nullptr;

namespace {
engine::ResetOnTestReset s_Reset{"PlayerModelController", [] { PlayerModelController::Instance = nullptr; }};

// The copy takes the parent's position, rotation and layer, so an offset saved in the template is
// dropped. The parent must not be null.
engine::SceneObject* CopyUnder(const engine::SceneObject& original, engine::SceneObject* parent) {
    engine::SceneObject* copy = engine::SceneObject::instantiate(original, parent);
    copy->transform().setPosition(parent->transform().position());
    copy->transform().setRotation(parent->transform().rotation());
    ModelPreviewController::SetLayer(*copy, parent->layer());
    copy->setActive(true);
    return copy;
}
}  // namespace

PlayerModelController* PlayerModelController::Create() {
    engine::SceneObject* object = engine::SceneObject::create("PlayerModel");
    engine::Object::dontDestroyOnLoad(object);
    object->setLayer(MODEL_LAYER);
    engine::SceneObject* particles = engine::SceneObject::create("Particles", object);
    particles->setLayer(MODEL_LAYER);
    engine::SceneObject* death = engine::SceneObject::create("DeathParticle", particles);
    death->setLayer(MODEL_LAYER);
    TowerContent::BuildDeath(*death);
    auto* controller = object->addComponent<PlayerModelController>();
    controller->particleParent = particles;
    controller->deathParticle = death->getComponent<engine::ParticleSystem>();
    // Set here as well as in onStart, so callers find the controller before it has started.
    Instance = controller;
    return controller;
}

void PlayerModelController::onStart() {
    Instance = this;
    Larkspan::EventCenter::RegisterEvent<OnLiveEventInitialize>(this, &PlayerModelController::SetEventParticleEffect);
    Larkspan::EventCenter::RegisterEvent<OnLevelInitializedEvent>(this, &PlayerModelController::OnLevelInitialized);
    Larkspan::EventCenter::RegisterEvent<OnLevelDestroyedEvent>(this, &PlayerModelController::OnLevelDestroyed);
}

// Loads still running are not touched here: their completions find the handle empty and release
// their own templates.
void PlayerModelController::onDestroy() {
    ReleaseModel();
    ReleaseParticle(false);
    ReleaseParticle(true);
    Larkspan::EventCenter::UnregisterAll(this);
    if (Instance == this) Instance = nullptr;
}

void PlayerModelController::ChangeModel(const ProgressionSetting* setting) {
    // Records are compared by address, so choosing the worn one again costs no reload; a null
    // record leaves the current skin on.
    if (!setting || setting == currentSetting) return;
    // Runs while modelKey still names the old skin, because the release uses that key.
    ReleaseModel();
    const bool first = !hasSetting;
    const std::string oldStrike = strikeEffectKey;
    const std::string oldCombo = comboEffectKey;
    // The record is worn at once, before any load completes.
    currentSetting = setting;
    hasSetting = true;
    modelKey = setting->NameKey;
    LoadModel(modelKey);
    // An effect is reloaded only if its key differs: going from a skin with strike "A" and combo
    // "B" to one with "A" and "C" keeps the trail and replaces just the combo. The first skin
    // loads both, as there is nothing worn to compare with.
    if (first || oldStrike != setting->StrikeEffectKey()) {
        ReleaseParticle(true);
        strikeEffectKey = setting->StrikeEffectKey();
        LoadParticle(strikeEffectKey, true);
    }
    if (first || oldCombo != setting->ComboEffectKey()) {
        ReleaseParticle(false);
        comboEffectKey = setting->ComboEffectKey();
        LoadParticle(comboEffectKey, false);
    }
}

void PlayerModelController::LoadModel(const std::string& key) {
    isLoadingModel = true;
    // The load can finish after this object is gone, so the completion holds a handle, which then
    // gives null, and its own copy of the key.
    engine::Handle<PlayerModelController> self(this);
    TowerContent::Instance().LoadTemplate(key, [self, key](engine::SceneObject* loaded) {
        PlayerModelController* controller = self.get();
        if (controller) controller->isLoadingModel = false;
        // A completion for a key no longer worn (a later change overtook it) is dropped too.
        if (!controller || !loaded || controller->modelKey != key || controller->model) {
            // The model check covers a change from A to B and back to A before anything has
            // loaded: both loads of A match modelKey, the first makes the copy and the second only
            // returns its reference.
            TowerContent::Instance().ReleaseTemplate(key);
            return;
        }
        engine::SceneObject* copy = CopyUnder(*loaded, &controller->sceneObject());
        copy->setActive(true);
        controller->model = copy;
        if (auto* animator = copy->getComponentInChildren<engine::Animator>(true)) {
            controller->modelAnimator = animator;
            // A level already running sent its OnLevelInitializedEvent before this animator
            // existed, so the state is read from the tower here; otherwise the event switches the
            // animator on later.
            LevelController* tower = LevelController::instance;
            animator->setEnabled(tower && tower->IsInit());
        } else {
            Larkspan::LsDebug::LogErrorFormat(TAG, "Cannot Get Animator! Key:{0}", key);
        }
    });
}

void PlayerModelController::LoadParticle(const std::string& key, bool isTrail) {
    (isTrail ? isLoadingTrailParticle : isLoadingComboParticle) = true;
    engine::Handle<PlayerModelController> self(this);
    TowerContent::Instance().LoadTemplate(key, [self, key, isTrail](engine::SceneObject* loaded) {
        PlayerModelController* controller = self.get();
        if (controller) (isTrail ? controller->isLoadingTrailParticle : controller->isLoadingComboParticle) = false;
        const std::string* worn = controller ? (isTrail ? &controller->strikeEffectKey : &controller->comboEffectKey) : nullptr;
        engine::SceneObject* parent = controller ? controller->particleParent.get() : nullptr;
        if (!controller || !loaded || !parent || *worn != key) {
            TowerContent::Instance().ReleaseTemplate(key);
            return;
        }
        engine::SceneObject* copy = CopyUnder(*loaded, parent);
        auto* particle = copy->getComponentInChildren<engine::ParticleSystem>(true);
        (isTrail ? controller->trailParticle : controller->comboParticle) = particle;
    });
}

// A pending load has no copy yet, so nothing is released for it here; its completion returns the
// reference if the key has changed.
void PlayerModelController::ReleaseModel() {
    if (engine::SceneObject* current = model.get()) {
        engine::Object::destroy(current);
        model.reset();
        modelAnimator.reset();
        TowerContent::Instance().ReleaseTemplate(modelKey);
    }
}

void PlayerModelController::ReleaseParticle(bool isTrail) {
    engine::Handle<engine::ParticleSystem>& particle = isTrail ? trailParticle : comboParticle;
    if (engine::ParticleSystem* current = particle.get()) {
        engine::Object::destroy(&current->sceneObject());
        particle.reset();
        TowerContent::Instance().ReleaseTemplate(isTrail ? strikeEffectKey : comboEffectKey);
    }
}

void PlayerModelController::SetModelActive(bool active) {
    if (engine::SceneObject* current = model.get()) current->setActive(active);
}

void PlayerModelController::SetPosition(engine::Transform& t) {
    transform().setPosition(t.position());
    t.setRotation(engine::Quaternion::identity());
}

// A request for a particle that is not there is dropped and not repeated once it loads. With IsLED
// true nothing is started or stopped.
void PlayerModelController::SetParticle(PlayerParticleType type, bool isPlay) {
    if (AdsManager::IsLED()) return;
    engine::ParticleSystem* particle = nullptr;
    switch (type) {
        case PlayerParticleType::TRAIL: particle = trailParticle.get(); break;
        case PlayerParticleType::COMBO: particle = comboParticle.get(); break;
        case PlayerParticleType::DEATH: particle = deathParticle.get(); break;
        case PlayerParticleType::EVENT: particle = eventParticle.get(); break;
    }
    if (!particle) return;
    if (isPlay)
        particle->play();
    else
        particle->stop();
}

void PlayerModelController::SetModelMoveAnimation(bool isDown) {
    if (engine::Animator* animator = modelAnimator.get()) animator->setBool("Down", isDown);
}

void PlayerModelController::OnLevelInitialized() {
    if (engine::Animator* animator = modelAnimator.get()) animator->setEnabled(true);
}

void PlayerModelController::OnLevelDestroyed() {
    if (engine::Animator* animator = modelAnimator.get()) animator->setEnabled(false);
}

void PlayerModelController::SetEventParticleEffect() {
    // Built once: a later OnLiveEventInitialize finds the particle and returns. If the assets or
    // the parent are missing nothing is stored, so the next event tries again.
    if (eventParticle) return;
    LiveEventManager* events = LiveEventManager::instance();
    const EventAssetGroup* assets = events ? events->GetCurrentEventAssets() : nullptr;
    engine::SceneObject* parent = particleParent.get();
    if (!assets || !assets->CollectableEffectPrefeb || !parent) return;
    // This original comes from the event's assets and not from LoadTemplate, so there is no key to
    // release for it.
    engine::SceneObject* copy = CopyUnder(*assets->CollectableEffectPrefeb, parent);
    eventParticle = copy->getComponentInChildren<engine::ParticleSystem>(true);
}
