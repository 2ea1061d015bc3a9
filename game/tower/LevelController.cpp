/*
 * Fills, turns and empties the tower through one shared queue. Init stores the pool and the level
 * and has to run first; SpawnPlatforms then fills the queue from the top ring down, and
 * DestructPlatform drops its front and adds one ring at the low end. Before a ring is spawned, the
 * handler of the special rings in play runs, so that the ring comes up with the state meant for
 * it. platformSpawnCount and lastSpawnedPlatformIndex link these steps: the first counts the rings
 * spawned so far, the second names the next ring to spawn.
 */
#include "game/tower/LevelController.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/random/Random.h"
#include "engine/loop/Time.h"
#include "engine/render/MeshRenderer.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "game/core/GameEvents.h"
#include "game/meta/BoosterConfig.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/LiveEventManager.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/Platform.h"
#include "game/tower/ProjectData.h"

#include <algorithm>
#include <string>

LevelController* LevelController::instance = nullptr;

namespace {
engine::ResetOnTestReset s_Reset{"LevelController", [] { LevelController::instance = nullptr; }};

// T comes from the default, so 10 asks for an int and 1.0f for a float; a changed literal changes
// the type requested.
template <class T>
T GameConfig(const char* key, T defaultValue) {
    return Larkspan::FlightHelper::GetValue<T>("GameConfig", key, "value", defaultValue, false);
}
}  // namespace

void LevelController::ReadFlightValues() {
    eventColorChangeThresholdMax = GameConfig("ColorEventThresholdMax", 10);
    eventColorChangeThresholdMin = GameConfig("ColorEventThresholdMin", 10);
    eventColorEmptyCountMax = GameConfig("ColorEventEmptyCount", 5);
    eventKeyCountMin = GameConfig("KeyEventLevelCountMin", 3);
    eventKeyCountMax = GameConfig("KeyEventLevelCountMax", 5);
    eventKeySpawnStart = GameConfig("KeyEventSpawnStart", 20);
    eventKeySpawnIntervalMin = GameConfig("KeyEventSpawnIntervalMin", 10);
    tcPlatformThresholdMin = GameConfig("TripleColorEventThresholdMin", 10);
    tcPlatformThresholdMax = GameConfig("TripleColorEventThresholdMax", 40);
    speedAdjustment = GameConfig("stackSpeedAdjustment", 1.0f);
}

// The remote values are read here because onStart draws the first colour threshold from them.
void LevelController::onCreate() {
    if (pillarParticleTransform) pillarParticleTransform->setActive(isUsingLightPillar);
    ReadFlightValues();
    instance = this;
    if (isUsingLightPillar) pillarMaterialProperty = {};
    platformSpawnCount = 0;
    // The 34 rings of a normal start fit without the queue growing, and DestructPlatform removes a
    // ring before it adds one.
    platformsQueue.reserve(64);
    // With IsLED() true no currency pool is made and the live event is not listened for; the
    // collectable getters return null while their pool is missing.
    if (!AdsManager::IsLED()) {
        InitCurrenccyCollectableAssets();
        Larkspan::EventCenter::RegisterEvent<OnLiveEventInitialize>(this, &LevelController::InitializeLiveEventAssets);
    }
}

void LevelController::onStart() {
    // Primed so that the first colour-ring step picks a colour at once.
    eventColorChangeThreshold = engine::Random::range(eventColorChangeThresholdMin, eventColorChangeThresholdMax + 1);
    // ColorEventHandler tests with >, so a threshold of 10 needs a count of 11 here.
    EventColorChangeCount = eventColorChangeThreshold + 1;
}

// The instance is still set while OnLevelDestroyedEvent is posted, so listeners can reach it. The
// comparison keeps the pointer of another controller that has since taken its place.
void LevelController::onDestroy() {
    Larkspan::EventCenter::UnregisterAll(this);
    Larkspan::EventCenter::PostEvent<OnLevelDestroyedEvent>();
    if (instance == this) instance = nullptr;
}

Platform* LevelController::CurrentPlatform() const { return platformsQueue.empty() ? nullptr : platformsQueue[0]; }

Platform* LevelController::NextPlatform() const { return platformsQueue.size() > 1 ? platformsQueue[1] : nullptr; }

// Without a level the count is 0, which makes the spawning loops do nothing.
int LevelController::TotalPlatformsCount() const { return level ? level->RingCount() : 0; }

bool LevelController::isDailyChallenge() const { return GameController::instance && GameController::instance->IsDailyChallenge; }

int LevelController::dailyChallengeMode() const {
    return DailyChallengeManager::instance() ? DailyChallengeManager::instance()->DailyChallengeMode : 0;
}

bool LevelController::isLiveEvent() const { return GameController::instance && GameController::instance->IsLiveEvent; }

const LiveEvent* LevelController::currentLiveEvent() const {
    return LiveEventManager::instance() ? LiveEventManager::instance()->CurrentLiveEvent() : nullptr;
}

bool LevelController::IsColorChallenge() const { return isDailyChallenge() && dailyChallengeMode() == 1; }

// A current event alone is not enough: the game also has to be running as a live event.
bool LevelController::IsKeyEvent() const {
    const LiveEvent* event = currentLiveEvent();
    return isLiveEvent() && event && event->gameType == LiveEvent_GameType::COLLECTKEYS;
}

// Needs to run before SpawnPlatforms. The level is stored first because the pillar size, the key
// schedule and the gem reserve are all worked out from its rings.
void LevelController::Init(Orchard::PoolSimple* pool, Level* newLevel) {
    platformPool = pool;
    level = newLevel;
    const float n = static_cast<float>(TotalPlatformsCount());
    engine::SceneObject* pillar = isUsingLightPillar ? pillarParticleTransform.get() : pillarTransform.get();
    if (pillar) {
        // Scale and height grow together: a mesh point at y -1 lands at (n - 1) - n = -1 for every
        // n, so a taller tower lengthens the pillar upwards only.
        pillar->transform().setLocalScale({1, n, 1});
        pillar->transform().setLocalPosition({0, n - 1, 0});
    }
    // Has to be set before ReserveGems, which returns at once when it is false.
    currencyLevelBuilt = GameController::IsCurrencyLevel();
    if (IsKeyEvent()) InitializeKeyEvent();
    ReserveGems();
    // Set before the event is posted, so listeners already see IsInit() as true.
    isInit = true;
    Larkspan::EventCenter::PostEvent<OnLevelInitializedEvent>();
}

void LevelController::SpawnPlatforms(int count) {
    platformSpawnCount = 0;
    const int n = TotalPlatformsCount();
    // A level of 100 rings with a count of 35 gives a lowest index of 66: rings 99 to 66 are
    // spawned and this ends at 65, the ring DestructPlatform adds next. A level of 20 rings is
    // spawned whole and ends at -1.
    lastSpawnedPlatformIndex = n - 1;
    // With the 35 the game asks for, 34 rings stand at the start of a longer level.
    const int lowest = n < count ? 0 : n - count + 1;
    for (int index = n - 1; index >= lowest; --index) {
        if (IsColorChallenge()) {
            ColorEventHandler();
        } else if (IsKeyEvent()) {
            const LiveEvent* event = currentLiveEvent();
            // IsKeyEvent() has just found an event through the manager, so neither pointer is null
            // here. A task outside LevelColors keeps the colour already set.
            int task = LiveEventManager::instance()->currentTaskNum;
            if (task >= 0 && task < static_cast<int>(event->LevelColors.size()))
                currentKeyEventColor = event->LevelColors[static_cast<std::size_t>(task)];
            KeyCollectEventHandler();
        }
        SpawnAndInitializePlatform(index);
    }
}

// An early return before the ring is queued leaves both counters as they were, so a failed spawn
// does not use up an index.
void LevelController::SpawnAndInitializePlatform(int index) {
    if (!platformPool || !level || index < 0 || index >= TotalPlatformsCount()) return;
    engine::SceneObject* ring = platformPool->GetPooledObject(true);
    if (!ring) return;
    Platform* platform = ring->getComponent<Platform>();
    if (!platform) return;
    ring->setParent(platformsContainer.get(), true);
    ring->transform().setPosition({0, PLATFORM_POSITION_VALUE * static_cast<float>(index), 0});
    // The twist is local because the container has usually turned by the time a ring is added; a
    // world angle would break the spiral. Ring 10 stands at height 4 with a twist of 50 degrees.
    ring->transform().setLocalEulerAngles({0, PLATFORM_ROTATE_VALUE * static_cast<float>(index), 0});
    ring->setActive(true);
    ring->setName(std::to_string(index));

    // Runs from 0 at the bottom to just under 1 at the top. Ring 25 of 100 gets 0.25, a quarter of
    // the way from endColor to startColor.
    const float pitchValue = static_cast<float>(index) / static_cast<float>(TotalPlatformsCount());
    engine::Color color = engine::Color::white();
    if (const LevelColorPreset* preset = level->levelColorPreset.get())
        color = engine::Color::lerp(preset->endColor, preset->startColor, std::clamp(pitchValue, 0.0f, 1.0f));
    if (IsKeyEvent()) color = currentKeyEventColor;

    GameController* game = GameController::instance;
    std::shared_ptr<engine::Material> none;
    platform->Init(index, level->levelPlatformsData[static_cast<std::size_t>(index)].data, color, pitchValue,
                   game ? game->DefaultPlatformMaterial() : none, game ? game->obstaclePlatformMaterial : none,
                   game ? game->diamondPlatformMaterial : none);

    if (isUsingLightPillar)
        if (engine::Renderer* renderer = pillarRenderer.get()) {
            // The pillar takes the colour of the newest ring, so it follows the gradient down as
            // the ball falls.
            renderer->getPropertyBlock(pillarMaterialProperty);
            pillarMaterialProperty.setColor("_Color", color);
            renderer->setPropertyBlock(pillarMaterialProperty);
        }
    platformsQueue.push_back(platform);
    // Steps by one instead of being derived from index, so it stays right only while callers spawn
    // in falling order without gaps.
    --lastSpawnedPlatformIndex;
    ++platformSpawnCount;
}

// The front of the queue is removed whichever ring is passed, so the argument has to be
// CurrentPlatform() for the two to agree.
void LevelController::DestructPlatform(Platform* platform) {
    if (platform) platform->DestructObject(!AdsManager::IsLED());
    if (!platformsQueue.empty()) platformsQueue.erase(platformsQueue.begin());
    // Below 0 the bottom ring is already out: the queue just shrinks and the schedules stop.
    if (lastSpawnedPlatformIndex < 0) return;
    if (IsColorChallenge()) {
        ColorEventHandler();
    } else if (const LiveEvent* event = currentLiveEvent(); isLiveEvent() && event &&
                                                             (event->gameType == LiveEvent_GameType::COLLECTKEYS ||
                                                              event->gameType == LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS)) {
        KeyCollectEventHandler();
    }
    SpawnAndInitializePlatform(lastSpawnedPlatformIndex);
}

// Adds no rings in place of the old ones. Both counters keep their values until SpawnPlatforms
// sets them again.
void LevelController::ClearAllPlatform() {
    for (Platform* platform : platformsQueue)
        if (platform) platform->DestructObject(false);
    platformsQueue.clear();
}

void LevelController::onUpdate() { RotatePlatform(); }

void LevelController::RotatePlatform() {
    engine::SceneObject* container = platformsContainer.get();
    if (!container) return;
    const float rotationSpeed = projectData ? projectData->platformsRotationSpeed : 60.0f;
    // At 60 degrees a second, a frame of 0.02 s turns the tower 1.2 degrees when the other factors
    // are 1. Turning the container carries all its rings along without touching their own twist.
    float angle = engine::Time::deltaTime() * rotationSpeed * speedMultiplier * speedAdjustment *
                  (isSpeedUp ? BoosterConfig::Instance().SpeedUpBoost() : 1.0f);
    if (!isClockwise) angle = -angle;
    container->transform().rotate({0, angle, 0});
}
