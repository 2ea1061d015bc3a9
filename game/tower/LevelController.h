#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "game/meta/LiveEvent.h"
#include "game/template/PoolSimple.h"

#include <array>
#include <memory>
#include <vector>

struct Level;
struct ProjectData;
class Platform;

namespace engine {
class Renderer;
}

// The tower: the queue of live rings, taken from a pool and placed at their height and twist,
// turned every frame, broken one at a time under the ball with the next ring spawned below the
// visible part. Rings are indexed from 0 at the bottom to TotalPlatformsCount() - 1 at the top;
// the ball starts on the top ring, so rings spawn and break in falling index order. It also keeps
// the schedules of the special rings (the colour challenge, key events) and the pools of the
// collectables shown on segments.
class LevelController : public engine::Component {
public:
    // One per scene, owning its pools; never on a template.
    static constexpr bool kCopyable = false;
    static constexpr float PLATFORM_ROTATE_VALUE = 5.0f;
    static constexpr float PLATFORM_POSITION_VALUE = 0.4f;

    static LevelController* instance;

    // The ring the ball stands on, and the one below it; null when there is none.
    Platform* CurrentPlatform() const;
    Platform* NextPlatform() const;
    int PlatformsQueueCount() const { return static_cast<int>(platformsQueue.size()); }
    int TotalPlatformsCount() const;
    bool isDailyChallenge() const;
    int dailyChallengeMode() const;
    bool isLiveEvent() const;
    const LiveEvent* currentLiveEvent() const;
    bool IsInit() const { return isInit; }
    // Whether the level built is the currency level, read from the save once per level: every
    // ring asks as it comes out of the pool.
    bool IsCurrencyLevelBuilt() const { return currencyLevelBuilt; }

    void Init(Orchard::PoolSimple* platformPool, Level* level);
    void SpawnPlatforms(int count);
    void SpawnAndInitializePlatform(int index);
    void DestructPlatform(Platform* platform);
    void ClearAllPlatform();
    void RotatePlatform();
    void ChangeRotateDirection() { isClockwise = !isClockwise; }
    void SetChallengeData(float multiplier) { speedMultiplier = multiplier; }
    void ActivateSpeedBoost() { isSpeedUp = true; }

    // Special rings.
    void InitializeKeyEvent();
    void ColorEventHandler();
    void KeyCollectEventHandler();
    void InitializeTripleColorEvent();
    void InitializeLiveEventAssets();
    void InitalizeEventCollectableAssets();
    void InitCurrenccyCollectableAssets();
    // Grows the gem pool of a currency level to the gems its rings hold at once.
    void ReserveGems();
    engine::SceneObject* GetEventCollectable(engine::Vector3 position);
    engine::SceneObject* GetCurrencyCollectable(engine::Vector3 position);
    Orchard::PoolSimple* GetEventCollectablePool() { return eventCollectablePool.get(); }
    Orchard::PoolSimple* GetCurrencyCollectablePool() { return currencyCollectablePool.get(); }

    std::shared_ptr<ProjectData> projectData;
    engine::Handle<engine::SceneObject> platformsContainer;
    engine::Handle<engine::SceneObject> pillarTransform;
    engine::Handle<engine::SceneObject> pillarParticleTransform;
    engine::MaterialPropertyBlock pillarMaterialProperty;
    engine::Handle<engine::Renderer> pillarRenderer;
    float speedMultiplier = 1;
    float speedAdjustment = 1;
    Orchard::PoolSimple* platformPool = nullptr;
    Level* level = nullptr;
    int lastSpawnedPlatformIndex = -1;
    int platformSpawnCount = 0;
    std::vector<Platform*> platformsQueue;
    bool isClockwise = true;
    bool isUsingLightPillar = false;
    bool isSpeedUp = false;

    engine::Handle<engine::SceneObject> eventObjectPoolParent;
    engine::Handle<engine::SceneObject> currencyModel;
    std::unique_ptr<Orchard::PoolSimple> eventCollectablePool;
    std::unique_ptr<Orchard::PoolSimple> currencyCollectablePool;

    // The colour challenge: runs of rings in a target colour, announced by a wide colour ring.
    std::array<engine::Color, 3> colorEventList{engine::Color(186 / 255.0f, 56 / 255.0f, 50 / 255.0f, 1),
                                                engine::Color(97 / 255.0f, 219 / 255.0f, 97 / 255.0f, 1),
                                                engine::Color(58 / 255.0f, 58 / 255.0f, 207 / 255.0f, 1)};
    int eventColorChangeThreshold = 0;
    int eventColorChangeThresholdMax = 10;
    int eventColorChangeThresholdMin = 10;
    int EventColorChangeCount = 0;
    int eventColorEmptyCountMax = 5;
    bool IsEmptyColor = false;
    int EventColorEmptyCount = 0;
    engine::Color TargetEventColor = engine::Color::white();
    std::vector<engine::Color> ObstacleEventColorList;

    // Key events: the spawn ordinals of the level that carry a key.
    int eventKeyCountMax = 5;
    int eventKeyCountMin = 3;
    int eventKeySpawnIntervalMin = 10;
    int eventKeySpawnStart = 20;
    std::vector<int> eventKeySpawnPosition;
    bool ShouldEnableKeyOnPlatform = false;
    engine::Color currentKeyEventColor = engine::Color::white();

    // The three-colour schedule (kept, though nothing runs it).
    int tcPlatformThresholdMin = 10;
    int tcPlatformThresholdMax = 40;
    engine::Color tcCurrentColor = engine::Color::white();
    std::vector<int> tcPlatformColorList;
    std::vector<engine::Color> tcColors;

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    bool IsColorChallenge() const;
    bool IsKeyEvent() const;
    // Remote values read on creation.
    void ReadFlightValues();

    bool isInit = false;
    bool currencyLevelBuilt = false;
};
