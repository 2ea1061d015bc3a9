#pragma once

#include "engine/assets/AssetHandle.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "framework/core/Singleton.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class LevelDatabase;
struct ProjectData;

// The tower game's own content, made in code (no art exists here): the materials, the ring
// templates and the gem model, the builders of the templates the game loads by key (the ball's
// skin model, its trail and combo effects, the shatter and hit bursts), and the level database,
// loaded once from the content catalogue.
class TowerContent : public Larkspan::Singleton<TowerContent> {
public:
    static constexpr const char* TAG = "TowerContent";
    // Keys of the templates made here.
    static constexpr const char* DEFAULT_SKIN = "Skin_Ball";
    static constexpr const char* DEFAULT_TRAIL = "Trail_Default";
    static constexpr const char* DEFAULT_COMBO = "Combo_Default";
    static constexpr const char* RING_SHATTER = "RingShatter";
    static constexpr const char* HIT_PARTICLE = "HitParticle";
    static constexpr const char* CURRENCY_MODEL = "CurrencyModel";
    // The key a key event puts on its rings.
    static constexpr const char* EVENT_KEY_MODEL = "EventKeyModel";
    // Geometry the ball and the bot rely on: segments span these radii around the pillar, and
    // the ball rides at the middle one, in front of the pillar (towards the camera).
    static constexpr float RING_INNER_RADIUS = 0.5f;
    static constexpr float RING_OUTER_RADIUS = 1.5f;
    static constexpr float SEGMENT_HEIGHT = 0.3f;
    // Seconds a ring's shatter burst plays.
    static constexpr float RING_SHATTER_LIFETIME = 0.6f;
    // Seconds the ball's burst plays when it dies.
    static constexpr float DEATH_LIFETIME = 1.0f;
    static constexpr float BALL_RADIUS = 0.15f;
    static constexpr float BALL_Z = -1.0f;
    // The ball's centre above its ring's origin: resting on the segment (scaled to 0.75 high).
    static constexpr float PLAYER_OFFSET = SEGMENT_HEIGHT * 0.75f + BALL_RADIUS;

    // Loads the level database from the catalogue (once per run); `done` runs when it is there
    // or has failed (then the database is empty and the failure logged).
    void LoadLevelDatabase(std::function<void(bool)> done = {});
    bool IsLevelDatabaseLoaded() const { return m_DatabaseState == State::Loaded; }
    const std::shared_ptr<LevelDatabase>& Database() const { return levelDatabase; }
    // For tests and tools: a database given directly; its ring types get the ring templates.
    void UseLevelDatabase(std::shared_ptr<LevelDatabase> database);

    // A template by key from the content catalogue, handed to `done` when loaded (none when it
    // cannot be had). Every load is paired with one ReleaseTemplate of the same key.
    void LoadTemplate(const std::string& key, std::function<void(engine::SceneObject*)> done);
    void ReleaseTemplate(const std::string& key);
    int TemplateReferences(const std::string& key) const;
    // The game's own templates, made on first use (the scene references them directly): the
    // rings of the ring types ("Ring12", "Ring10") and the gem model; null for another key.
    engine::SceneObject* TemplateNow(const std::string& key);

    // The builders of the keyed templates.
    static void BuildSkin(engine::SceneObject& root);
    static void BuildBurst(engine::SceneObject& root, int burst, float lifetime, bool loop);
    // The ball's death: it bursts into a cloud of its own colour.
    static void BuildDeath(engine::SceneObject& root);

    std::shared_ptr<ProjectData> projectData;
    std::shared_ptr<LevelDatabase> levelDatabase;
    std::shared_ptr<engine::Material> defaultPlatformMaterial;
    std::shared_ptr<engine::Material> defaultInstancedPlatformMaterial;
    std::shared_ptr<engine::Material> obstaclePlatformMaterial;
    std::shared_ptr<engine::Material> diamondPlatformMaterial;
    std::shared_ptr<engine::Material> eventKeyMaterial;
    std::shared_ptr<engine::Material> boostPlatformMaterial;
    std::shared_ptr<engine::Material> ringShatterMaterial;
    std::shared_ptr<engine::Material> pillarMaterial;
    std::shared_ptr<engine::Material> ballMaterial;

    void Initialize() override;

private:
    enum class State { None, Loading, Loaded, Failed };
    engine::SceneObject* BuildRing(const std::string& key, int segments);
    engine::SceneObject* BuildGem(const std::string& key);
    engine::SceneObject* BuildKey(const std::string& key);
    void GiveRingTemplates();

    State m_DatabaseState = State::None;
    std::vector<std::function<void(bool)>> m_DatabaseWaiters;
    std::map<std::string, engine::Handle<engine::SceneObject>> m_Templates;
    std::multimap<std::string, engine::AssetHandle<engine::Handle<engine::SceneObject>>> m_Loads;
};
