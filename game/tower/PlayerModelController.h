#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

#include <functional>
#include <string>

struct ProgressionSetting;

namespace engine {
class Animator;
class ParticleSystem;
}  // namespace engine

enum class PlayerParticleType : int { TRAIL = 0, COMBO = 1, DEATH = 2, EVENT = 3 };

// The ball the player sees: the worn skin's model with its trail and combo particles, loaded by
// key and kept under one object that survives scene loads, so a skin loads only when it changes.
// The ball logic moves this object, shows and hides the model, plays its particles and switches
// its press animation. Made once per run, before the first game scene.
class PlayerModelController : public engine::Component {
public:
    static constexpr const char* TAG = "PlayerModel";
    static constexpr bool kCopyable = false;
    // The layer of the model and its effects: the skin camera draws it, over the tower.
    static constexpr int MODEL_LAYER = 8;

    static PlayerModelController* Instance;
    // The persistent object and its controller, for the start-up.
    static PlayerModelController* Create();

    void ChangeModel(const ProgressionSetting* setting);
    bool IsLoading() const { return isLoadingModel || isLoadingTrailParticle || isLoadingComboParticle; }
    void SetModelActive(bool active);
    void SetPosition(engine::Transform& t);
    void SetParticle(PlayerParticleType type, bool isPlay);
    void SetModelMoveAnimation(bool isDown);

    engine::Handle<engine::SceneObject> particleParent;
    engine::Handle<engine::ParticleSystem> deathParticle;
    // The worn record (a copy: the catalogue may reload its list).
    bool hasSetting = false;
    std::string modelKey;
    std::string strikeEffectKey;
    std::string comboEffectKey;
    const ProgressionSetting* currentSetting = nullptr;
    engine::Handle<engine::SceneObject> model;
    engine::Handle<engine::Animator> modelAnimator;
    engine::Handle<engine::ParticleSystem> trailParticle;
    engine::Handle<engine::ParticleSystem> comboParticle;
    engine::Handle<engine::ParticleSystem> eventParticle;
    bool isLoadingModel = false;
    bool isLoadingTrailParticle = false;
    bool isLoadingComboParticle = false;

protected:
    void onStart() override;
    void onDestroy() override;

private:
    void LoadModel(const std::string& key);
    void LoadParticle(const std::string& key, bool isTrail);
    void ReleaseModel();
    void ReleaseParticle(bool isTrail);
    void OnLevelInitialized();
    void OnLevelDestroyed();
    void SetEventParticleEffect();
};
