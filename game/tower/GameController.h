#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/routine/Routine.h"
#include "game/template/PoolSimple.h"
#include "game/tower/LevelMode.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Level;
class Platform;
struct ProjectData;
struct OnPlayerDestructPlatform;
class LevelDatabase;
class CameraFollow;
class GradientBackground;

namespace Orchard {
struct AudioSettings;
}
namespace engine {
class ParticleSystem;
}

// The game scene's owner of one game: it chooses and builds the level (ring pool, tower, ball,
// HUD, background), starts the game at the first touch, keeps the level timer, decides at a loss
// whether a revive is offered and performs it, and after a win does the level's bookkeeping
// (bests, level number, missions, analytics, saving) and opens the win screen. Every game ends by
// reloading the game scene, so each game starts from a fresh controller.
class GameController : public engine::Component {
public:
    // One per scene, owning its pools; never on a template.
    static constexpr bool kCopyable = false;
    static constexpr int PLATFORMS_ON_START = 35;
    static constexpr int minReviveScore = 10;
    static constexpr int LimitForStupidDeaths = 5;
    static constexpr int CURRENCY_LEVEL_ID_OFFSET = 1000;
    static constexpr int CHALLENGE_LEVEL_ID_OFFSET = 2000;
    // Past the end of the normal levels the game cycles through the list from this index on.
    static constexpr int FIRST_REPEATED_LEVEL_INDEX = 50;

    static GameController* instance;

    // The list index a player level plays among `levelCount` normal levels: its own index while
    // the list holds it, then the indexes from 50 to the end over and over. A list of 50 levels
    // or fewer cycles through all of it (the cycle from 50 on would divide by zero or index
    // outside the list); -1 when there is no level at all.
    static int NormalLevelIndexFor(int userLevel, int levelCount);

    // The score of the running mode: the challenge's, a three-colour event's, else the normal one.
    static int Score();
    static void SetScore(int value);
    static int BestScore();
    // The best of the running mode once this game's score counts: the ball asks for the upload
    // before the game's end keeps the best, so a new best would otherwise wait for the next game.
    static int BestScoreAfterThisGame();
    static LevelMode CurrentLevelMode() { return instance ? instance->currentLevelMode : LevelMode::Normal; }
    static int CurrentLevelId() { return instance ? instance->currentLevelId : 0; }
    static int CurrentLevelIndex() { return instance ? instance->currentLevelIndex : 0; }
    static int UserLevel() { return instance ? instance->userLevel : 0; }
    static int CurrentCurrencyLevelIndex() { return instance ? instance->currentCurrencyLevelIndex : 0; }
    // The instanced material when the device draws instanced, else the plain one.
    std::shared_ptr<engine::Material> DefaultPlatformMaterial() const;
    std::shared_ptr<engine::Material> ObstaclePlatformMaterial() const { return obstaclePlatformMaterial; }

    bool IsGameStarted() const { return isGameStarted; }
    static bool IsCurrencyLevel();
    static void SetIsCurrencyLevel(bool value);
    float CurrentProgress() const { return currentProgress; }
    int CurrentTotalPlatforms() const { return currentTotalPlatforms; }
    bool ArePlatformsReady() const;
    bool SkipInterstitialForStupidDeaths() const;

    void SetLevel(Level* level);
    void SetCurrencyLevel(Level* level);
    void SetChallengeLevel(Level* level, int levelId);
    void SetEventLevel(Level* level, int levelId);
    bool TryEnsurePlatformsReady();
    void GameStart();
    void SetLevelBackgroundColor(Level* level);
    void StartTimer();
    void StopTimeCoro();
    static void GameOver();
    void ReviveButton(std::function<void()> callback);
    void OnRewardedVideoFinished(bool isSuccess);
    static void Revive();
    static void SetDailyChallengeLose();
    static void WinGame();
    void SaveLiveEventData(bool isWin);
    static void Log_GameXComplete();
    void ReplayLevelButton(std::function<void(bool)> intCallback, std::function<void()> onCloseCallback);
    void InitializeInstance() { instance = this; }
    void SavePlatformProgress(Platform* platform);
    void SaveLiveEventAccumulateScore();
    void OnPlayerDestructPlatform(::OnPlayerDestructPlatform& eventData);

    // Editor references.
    engine::Handle<CameraFollow> cameraFollow;
    engine::Handle<GradientBackground> gradientBackground;
    std::shared_ptr<ProjectData> projectData;
    std::shared_ptr<Orchard::AudioSettings> audioSettings;
    std::shared_ptr<LevelDatabase> levelDatabase;
    std::shared_ptr<engine::Material> defaultPlatformMaterial;
    std::shared_ptr<engine::Material> defaultInstancedPlatformMaterial;
    std::shared_ptr<engine::Material> obstaclePlatformMaterial;
    std::shared_ptr<engine::Material> diamondPlatformMaterial;
    std::shared_ptr<engine::Material> boostPlatformMaterial;
    std::vector<std::shared_ptr<engine::Material>> eventMaterialList;
    std::vector<std::shared_ptr<engine::Material>> eventMaterialData;
    engine::Handle<engine::ParticleSystem> winParticle;

    bool isGameStarted = false;
    float levelTimer = 0;
    engine::RoutineHandle timerCoro;
    bool revived = false;
    bool IsDailyChallenge = false;
    bool IsLiveEvent = false;
    int levelScore = 0;
    int score = 0;
    int challengeScore = 0;
    int liveEventScore = 0;
    float currentProgress = 0;
    int currentTotalPlatforms = 0;
    int bestScore = 0;
    int challengeBestScore = 0;
    LevelMode currentLevelMode = LevelMode::Normal;
    int currentLevelId = 0;
    int currentLevelIndex = 0;
    int userLevel = 0;
    int currentCurrencyLevelIndex = 0;
    int StackBrokeCounterForStupidDeaths = 0;
    Level* level = nullptr;
    bool isEnsuringPlatforms = false;

protected:
    void onCreate() override;
    void onStart() override;
    void onDisable() override;
    void onDestroy() override;
    void onQuit() override;

private:
    // The level choice of the first frame: a normal or a currency level for the player's level.
    void ChooseLevel();
    // The ring pool, tower, rings and ball of a level; false when the level cannot be built.
    bool BuildTower(Level* level);

public:
    // Spare ring copies for the rings still flying apart while the ball breaks the next ones.
    int RingsInFlight() const;

private:
    void ApplyOrthographicCamera();
    void SaveTotalPlatforms();
    // The score a three-colour live event keeps.
    bool IsTripleColorEvent() const;
    engine::Routine LevelTimer();
    void DoGameOver();
    void DoWinGame();
    void RegisterDestructListener();
    void UnregisterDestructListener();

    std::unique_ptr<Orchard::PoolSimple> platformPool;
};
