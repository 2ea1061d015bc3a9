/*
 * Runs a tower game from the scene's creation to its win or loss. onCreate reads the saved scores,
 * and onStart has ChooseLevel pick a normal or a currency level once the level database is loaded;
 * challenge and event levels come in through their own setters. The setters share BuildTower,
 * which makes the ring pool and prepares tower and ball, and GameStart opens play only when rings
 * are waiting. DoWinGame and DoGameOver store the result and choose the panel, testing for a daily
 * challenge first, a live event second and normal play last. Static methods and late callbacks
 * reach the live controller through the instance pointer.
 */
#include "game/tower/GameController.h"

#include "ads/manager/AdsManager.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/localytics/Localytics.h"
#include "analytics/logs/LsLogs.h"
#include "analytics/sdk/FirebaseHelper.h"
#include "analytics/sdk/LoggingTcrHelper.h"
#include "analytics/sdk/TenjinHelper.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LiveEventManager.h"
#include "game/screens/GameMenu.h"
#include "game/screens/TransitionControl.h"
#include "game/screens/UIController.h"
#include "game/template/AudioController.h"
#include "game/template/AudioSettings.h"
#include "game/template/SceneLoader.h"
#include "game/tower/CameraFollow.h"
#include "game/tower/GradientBackground.h"
#include "game/tower/LevelController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/Platform.h"
#include "game/tower/PlayerController.h"
#include "game/tower/ProjectData.h"
#include "game/tower/TowerContent.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"
#include "online/leaderboard/LeaderboardManager.h"
#include "plugins/haptics/VibrationHelper.h"

#include <algorithm>
#include <cmath>

GameController* GameController::instance = nullptr;

namespace {

engine::ResetOnTestReset s_Reset{"GameController", [] { GameController::instance = nullptr; }};

Larkspan::SaveDataHelper& Save() { return Larkspan::SaveDataHelper::Instance(); }

// These strings are the keys of values already stored on players' devices. Changing one makes the
// stored value unreachable, and the reader falls back to its default.
constexpr const char* PLAYER_SCORE = "playerScore";
constexpr const char* CHALLENGE_SCORE = "challengeScore";
constexpr const char* PLAYER_BEST_SCORE = "playerBestScore";
constexpr const char* CHALLENGE_BEST_SCORE = "challengeBestScore";
constexpr const char* IS_CURRENCY_LEVEL = "IsCurrencyLevel";
constexpr const char* LAST_CURRENCY_LEVEL = "lastCurrencyLevel";
constexpr const char* LAST_LEVEL_BEFORE_CURRENCY = "LastLevelBeforeCurrency";
constexpr const char* LAST_TOTAL_PLATFORMS = "lastTotalPlatforms";
constexpr const char* LAST_EVENT_LEVEL = "lastEventLevel";
constexpr const char* LAST_CHALLENGE_LEVEL = "lastChallengeLevel";

// The transition overlay of the hub, or the end action at once when the scene has none.
void PlayTransition(bool in, std::function<void()> onEnd) {
    UIController* hub = UIController::instance();
    if (TransitionControl* transition = hub ? hub->TransitionControl() : nullptr)
        transition->PlayTransitionAnim(in, std::move(onEnd));
    else if (onEnd)
        onEnd();
}

// Without an ads manager this is false, so DoGameOver then offers no revive.
bool RewardedVideoReady() {
    AdsManager* ads = AdsManager::instance();
    return ads && ads->IsRVAvailable();
}

// Scores only count up from 0: a negative one is a damaged save, read as 0 and mended, so it is
// never shown or raised from.
int ReadScore(const char* key) {
    const int saved = Save().GetInt(key, 0);
    if (saved >= 0) return saved;
    engine::Log::error(std::string("saved ") + key + " " + std::to_string(saved) + " is negative: 0 is used");
    Save().SetInt(key, 0);
    return 0;
}

void PostMission(DailyMissionType type, int value) {
    Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(type, value));
}

}  // namespace

// Maps a level number, counted from 1, to an index, and repeats levels when the numbers run past
// the list. If there were 100 levels and the first repeated index were 10, level 100 would give
// 99, level 101 would give 1 % 90 + 10 = 11, level 189 would give 99 and level 190 would give 10.
// An empty list gives -1, which callers must not use as an index.
int GameController::NormalLevelIndexFor(int playerLevel, int levelCount) {
    if (levelCount <= 0) return -1;
    if (playerLevel < 1) return 0;
    const int index = playerLevel - 1;
    if (index < levelCount) return index;
    if (levelCount > FIRST_REPEATED_LEVEL_INDEX)
        return (playerLevel - levelCount) % (levelCount - FIRST_REPEATED_LEVEL_INDEX) + FIRST_REPEATED_LEVEL_INDEX;
    // A list too short to have a repeated part starts over as a whole: with 5 levels, level 6
    // gives 5 % 5 = 0.
    return index % levelCount;
}

// -- Statics -----------------------------------------------------------------------------------

bool GameController::IsTripleColorEvent() const {
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr;
    return event && event->gameType == LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS;
}

// A daily challenge wins over a live event, and a live event of another type than triple color
// counts in the normal score. SetScore must keep the same tests in the same order, or a score
// would be read from one field and written to another.
int GameController::Score() {
    if (!instance) return 0;
    if (instance->IsDailyChallenge) return instance->challengeScore;
    if (instance->IsLiveEvent && instance->IsTripleColorEvent()) return instance->liveEventScore;
    return instance->score;
}

void GameController::SetScore(int value) {
    if (!instance) return;
    if (instance->IsDailyChallenge)
        instance->challengeScore = value;
    else if (instance->IsLiveEvent && instance->IsTripleColorEvent())
        instance->liveEventScore = value;
    else
        instance->score = value;
}

int GameController::BestScore() {
    if (!instance) return 0;
    return instance->IsDailyChallenge ? instance->challengeBestScore : instance->bestScore;
}

// The best score as it will stand once this game is counted, without storing anything. The event
// score is left out, because the normal best score is not raised by live events.
int GameController::BestScoreAfterThisGame() {
    if (!instance) return 0;
    if (instance->IsDailyChallenge) return std::max(instance->challengeBestScore, instance->challengeScore);
    if (instance->IsLiveEvent) return instance->bestScore;
    return std::max(instance->bestScore, instance->score);
}

// The instanced material needs both a device that supports instancing and an assigned material; if
// either is lacking, the plain one is used.
std::shared_ptr<engine::Material> GameController::DefaultPlatformMaterial() const {
    if (engine::Application::identity().supportsInstancing && defaultInstancedPlatformMaterial)
        return defaultInstancedPlatformMaterial;
    return defaultPlatformMaterial;
}

// Kept in the save and not in a member, so the mark outlives the scene. That is how ChooseLevel
// learns in the next scene that the currency level has had its turn.
bool GameController::IsCurrencyLevel() { return Save().GetBool(IS_CURRENCY_LEVEL, false); }

void GameController::SetIsCurrencyLevel(bool value) { Save().SetBool(IS_CURRENCY_LEVEL, value); }

bool GameController::ArePlatformsReady() const {
    return LevelController::instance && LevelController::instance->PlatformsQueueCount() > 0;
}

bool GameController::SkipInterstitialForStupidDeaths() const {
    // With a limit of 3 this holds for counts 0, 1 and 2. The remote switch is asked only when the
    // count passes, and it must be 1 as well.
    return StackBrokeCounterForStupidDeaths <= LimitForStupidDeaths - 1 &&
           Larkspan::FlightHelper::GetValue<int>("RevertConfig", "enableSkipInterstitialForStupidDeaths", "value", 0, false) == 1;
}

// -- Creation and the level choice ---------------------------------------------------------------

void GameController::onCreate() {
    engine::Application::setTargetFrameRate(60);
    engine::Application::setNeverSleep(true);
    InitializeInstance();
    Larkspan::LsLogs::LsAppFinishLoadingLog(engine::SceneManager::activeScene().name(), "success");
    score = ReadScore(PLAYER_SCORE);
    challengeScore = ReadScore(CHALLENGE_SCORE);
    bestScore = ReadScore(PLAYER_BEST_SCORE);
    challengeBestScore = ReadScore(CHALLENGE_BEST_SCORE);
    if (IsLiveEvent)
        if (LiveEventManager* events = LiveEventManager::instance())
            if (const LiveEvent* event = events->CurrentLiveEvent())
                liveEventScore = PlayerPrefsProperties::GetLiveEventScore(events->currentTaskNum, event->eventId);
    Larkspan::VibrationHelper::Instance().SetIsOn(Save().GetBool("Vibration_On", true));
    eventMaterialList = eventMaterialData;
}

void GameController::onStart() {
    Orchard::AudioController::PlayRandomMusic();
    TowerContent& content = TowerContent::Instance();
    if (content.IsLevelDatabaseLoaded()) {
        ChooseLevel();
    } else {
        // The start-up loads the database long before; a scene built without it waits for it.
        engine::Handle<GameController> self(this);
        // The load may finish after this scene is gone, so the callback holds a handle and checks
        // it instead of using a bare pointer. The level is chosen whether or not the load reports
        // success.
        content.LoadLevelDatabase([self](bool) {
            if (GameController* game = self.get()) game->ChooseLevel();
        });
    }
    if (AdsManager* ads = AdsManager::instance()) ads->StartShowingBannerAds();
    // If the ball has not given the rig a target yet, this sets only the pitch, and the rig's
    // update brings the height in later.
    if (CameraFollow* rig = cameraFollow.get()) rig->Init();
}

void GameController::ChooseLevel() {
    userLevel = PlayerPrefsProperties::UserCurrLevel();
    // Levels count from 1; anything below is a damaged save, not a level to subtract from.
    if (userLevel < 1) {
        engine::Log::error("saved level " + std::to_string(userLevel) + " is below 1: level 1 is played");
        userLevel = 1;
        PlayerPrefsProperties::SetUserCurrLevel(userLevel);
    }
    // A live event gets no level here: its tower comes from SetEventLevel, or from
    // TryEnsurePlatformsReady when the game is started without one.
    if (!IsLiveEvent && levelDatabase) {
        currentLevelIndex = userLevel - 1;
        currentCurrencyLevelIndex = Save().GetInt(LAST_CURRENCY_LEVEL, 0);
        // The currency level comes once before levels 6, 11, 16 and so on; a loss does not
        // repeat it, and the level after it is the normal one.
        if (IsCurrencyLevel()) {
            SetIsCurrencyLevel(false);
        } else if (userLevel >= 5 && (userLevel - 1) % 5 == 0 && !AdsManager::IsLED() &&
                   Save().GetInt(LAST_LEVEL_BEFORE_CURRENCY, 0) < userLevel) {
            SetIsCurrencyLevel(true);
            // Recording the level is what stops a repeat. At level 6, 5 % 5 is 0 and an older
            // record is below 6, so the currency level is played and 6 is stored. The next choice
            // finds the flag set, clears it and plays the normal level 6. If that is lost, the
            // flag is off and 6 < 6 fails, so the normal level comes again.
            Save().SetInt(LAST_LEVEL_BEFORE_CURRENCY, userLevel);
        } else {
            SetIsCurrencyLevel(false);
        }
        if (IsCurrencyLevel()) {
            currentCurrencyLevelIndex = 0;
            level = levelDatabase->GetCurrencyLevel(0);
            SetCurrencyLevel(level);
        } else {
            // If this yields null, SetLevel picks a level itself through NormalLevelIndexFor.
            level = levelDatabase->GetLevel(currentLevelIndex);
            SetLevel(level);
        }
    }
}

// -- Building levels -------------------------------------------------------------------------------

bool GameController::BuildTower(Level* toBuild) {
    LevelController* tower = LevelController::instance;
    if (!tower || !toBuild) return false;
    // A level can arrive before its platform type is linked; the database's Init gets a chance to
    // supply it, and the type is read only afterwards.
    if (!toBuild->levelPlatformType && levelDatabase) levelDatabase->Init();
    const LevelPlatformType* type = toBuild->levelPlatformType.get();
    if (!type || !type->ringTemplate) {
        engine::Log::error("level has no ring template to build from");
        return false;
    }
    // A level of fewer rings than the standing and flying ones together spawns each ring once
    // and never more than it has: copies beyond its ring count would never leave the pool.
    const int copies = std::clamp(toBuild->RingCount(), 0, PLATFORMS_ON_START + RingsInFlight());
    // The controller owns the pool and the tower gets a bare pointer, so Init must follow at once
    // to replace the tower's pointer to the old pool. The copy count never exceeds the level's
    // rings: 12 rings with room for 30 copies make 12.
    platformPool = std::make_unique<Orchard::PoolSimple>("Platform", type->ringTemplate.get(), copies, true);
    tower->Init(platformPool.get(), toBuild);
    tower->SpawnPlatforms(PLATFORMS_ON_START);
    if (PlayerController* ball = PlayerController::instance) ball->Init();
    return true;
}

int GameController::RingsInFlight() const {
    // A broken ring flies apart for its destruct time before it is free again, while the ball
    // goes on breaking one ring per fall time: the pool is made with those copies on top, so a
    // quick fall does not grow it mid-level. A fall time that is not positive counts as the default.
    const float fallTime = projectData && projectData->playerFallTime > 0 ? projectData->playerFallTime : ProjectData{}.playerFallTime;
    // With a destruct time of 0.9 seconds and a fall time of 0.25, the quotient 3.6 is rounded up
    // to 4, and one more makes 5 copies.
    const float inFlight = std::ceil(Platform::DestructTime / fallTime) + 1;
    // The comparison is made in floating point before the cast, so the huge quotient of a tiny
    // fall time never reaches the integer conversion. The cap limits the whole pool to twice the
    // starting rings.
    return inFlight < PLATFORMS_ON_START ? static_cast<int>(inFlight) : PLATFORMS_ON_START;
}

void GameController::ApplyOrthographicCamera() {
    // This only ever switches the orthographic view on; a project without the flag keeps whatever
    // the scene's camera uses.
    if (!projectData || !projectData->isOrthographicCamera) return;
    if (engine::Camera* camera = engine::Camera::main()) camera->setOrthographic(true);
}

void GameController::SaveTotalPlatforms() { Save().SetInt(LAST_TOTAL_PLATFORMS, currentTotalPlatforms); }

void GameController::SetLevel(Level* toBuild) {
    currentLevelMode = LevelMode::Normal;
    if (!toBuild && levelDatabase) {
        const int n = static_cast<int>(levelDatabase->levels.size());
        // The index is worked out from the player's level again, because the plain index the
        // caller tried led to no level.
        currentLevelIndex = NormalLevelIndexFor(userLevel, n);
        toBuild = levelDatabase->GetLevel(currentLevelIndex);
        engine::Log::error("level count " + std::to_string(n) + " currentlevelindex " + std::to_string(currentLevelIndex) +
                           " user level " + std::to_string(userLevel));
        level = toBuild;
    }
    // Normal levels use their index as the id, while currency and challenge levels add an offset
    // of their own to tell the kinds apart.
    currentLevelId = currentLevelIndex;
    if (!BuildTower(toBuild)) return;
    ApplyOrthographicCamera();
    SetLevelBackgroundColor(toBuild);
    currentTotalPlatforms = toBuild->RingCount();
    SaveTotalPlatforms();
    if (UIController* hub = UIController::instance()) hub->Init(currentTotalPlatforms, score);
}

void GameController::SetCurrencyLevel(Level* toBuild) {
    // All three are required before anything changes, as the hub is used below without another
    // check.
    if (!LevelController::instance || !PlayerController::instance || !UIController::instance()) return;
    currentLevelMode = LevelMode::Currency;
    if (!toBuild) {
        currentCurrencyLevelIndex = 0;
        toBuild = levelDatabase ? levelDatabase->GetCurrencyLevel(0) : nullptr;
        Save().SetInt(LAST_CURRENCY_LEVEL, 0);
        if (!toBuild) return;
        level = toBuild;
    }
    currentLevelId = currentCurrencyLevelIndex + CURRENCY_LEVEL_ID_OFFSET;
    if (!BuildTower(toBuild)) return;
    UIController::instance()->Init(toBuild->RingCount(), score);
    ApplyOrthographicCamera();
    SetLevelBackgroundColor(toBuild);
    currentTotalPlatforms = toBuild->RingCount();
    SaveTotalPlatforms();
}

// Replaces whatever tower stands and starts play at once. ChooseLevel does not leave out daily
// challenges, so a normal tower may already be there, and its rings are cleared before the new
// pool is made.
void GameController::SetChallengeLevel(Level* toBuild, int levelId) {
    currentLevelId = levelId + CHALLENGE_LEVEL_ID_OFFSET;
    currentLevelMode = LevelMode::Challenge;
    if (LevelController::instance) LevelController::instance->ClearAllPlatform();
    if (!toBuild) {
        toBuild = levelDatabase ? levelDatabase->GetLevel(0) : nullptr;
        currentLevelId = CHALLENGE_LEVEL_ID_OFFSET;
    }
    level = toBuild;
    if (!BuildTower(toBuild)) return;
    if (UIController* hub = UIController::instance()) hub->Init(toBuild->RingCount(), challengeScore);
    ApplyOrthographicCamera();
    SetLevelBackgroundColor(toBuild);
    currentTotalPlatforms = toBuild->RingCount();
    SaveTotalPlatforms();
    Localytics::Log_GameStart();
    GameStart();
}

// Unlike the challenge setter, this has no substitute for a null level: the old rings are cleared,
// BuildTower refuses and no game starts.
void GameController::SetEventLevel(Level* toBuild, int levelId) {
    currentLevelMode = LevelMode::LiveEvent;
    if (LevelController::instance) LevelController::instance->ClearAllPlatform();
    currentLevelId = levelId;
    level = toBuild;
    if (!BuildTower(toBuild)) return;
    LiveEventManager* events = LiveEventManager::instance();
    // The color is set after BuildTower because that runs the ball's Init; the index is the number
    // of the current event task.
    if (PlayerController* ball = PlayerController::instance) ball->SwapToColorIndex(events ? events->currentTaskNum : 0);
    if (UIController* hub = UIController::instance()) hub->Init(toBuild->RingCount(), IsTripleColorEvent() ? liveEventScore : score);
    ApplyOrthographicCamera();
    SetLevelBackgroundColor(toBuild);
    currentTotalPlatforms = toBuild->RingCount();
    // The flag is used up by a single game. A game started by it does not log a game start here,
    // while other event games do.
    if (LiveEventManager::shouldAutoStartLiveEventGame)
        LiveEventManager::shouldAutoStartLiveEventGame = false;
    else
        Localytics::Log_GameStart();
    if (events)
        if (const LiveEvent* event = events->CurrentLiveEvent())
            if (PlayerPrefsProperties::GetLiveEventTaskGameCount(events->currentTaskNum, event->eventId) == 0)
                Localytics::Log_Live_Ops_Step("StepStart");
    GameStart();
}

// Makes a last attempt to build the tower that the current mode needs and reports whether rings
// are waiting. The challenge and event setters call GameStart, which comes back here if there are
// still no rings; the flag ends that circle by returning false on the inner call.
bool GameController::TryEnsurePlatformsReady() {
    if (ArePlatformsReady()) return true;
    if (isEnsuringPlatforms) return false;
    isEnsuringPlatforms = true;
    // The destructor lowers the flag on each way out, early returns and exceptions included. A
    // flag left standing would block later rebuilds.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{isEnsuringPlatforms};
    if (!levelDatabase) return ArePlatformsReady();
    if (IsLiveEvent) {
        int id = Save().GetInt(LAST_EVENT_LEVEL, 0);
        if (Level* found = levelDatabase->GetEventLevel(id)) SetEventLevel(found, id);
    } else if (IsDailyChallenge) {
        int id = Save().GetInt(LAST_CHALLENGE_LEVEL, 0);
        if (Level* found = levelDatabase->GetChallengeLevel(id)) SetChallengeLevel(found, id);
    } else if (currentLevelMode == LevelMode::Currency) {
        // A null level is allowed here, as SetCurrencyLevel then looks one up itself.
        SetCurrencyLevel(levelDatabase->GetCurrencyLevel(0));
    } else {
        // The index is negative after NormalLevelIndexFor found an empty list; it is rebuilt from
        // the player's level and held at 0 or above.
        if (currentLevelIndex < 0) currentLevelIndex = std::max(0, userLevel - 1);
        level = levelDatabase->GetLevel(currentLevelIndex);
        SetLevel(level);
    }
    return ArePlatformsReady();
}

void GameController::SetLevelBackgroundColor(Level* shown) {
    const LevelColorPreset* preset = shown ? shown->levelColorPreset.get() : nullptr;
    // Without a preset the background stays as it was.
    if (!preset) return;
    if (preset->cameraBackgroundMode == CameraBackgroundMode::SetByColor) {
        if (GradientBackground* background = gradientBackground.get())
            background->SetColor(preset->cameraStartColor, preset->cameraEndColor);
        // The camera's clear color is set along with the gradient and takes the gradient's start
        // color.
        if (engine::Camera* camera = engine::Camera::main()) camera->setBackgroundColor(preset->cameraStartColor);
    } else if (GradientBackground* background = gradientBackground.get()) {
        background->SetTexture(preset->backgroundTexture);
    }
}

// -- Playing -----------------------------------------------------------------------------------------

void GameController::RegisterDestructListener() {
    using Larkspan::EventCenter;
    // The test keeps this method from adding the same listener twice when it is called again
    // before the listener was removed.
    if (!EventCenter::IsRegistered<::OnPlayerDestructPlatform>(this, &GameController::OnPlayerDestructPlatform))
        EventCenter::RegisterEvent<::OnPlayerDestructPlatform>(this, &GameController::OnPlayerDestructPlatform);
}

void GameController::UnregisterDestructListener() {
    Larkspan::EventCenter::UnregisterEvent<::OnPlayerDestructPlatform>(this, &GameController::OnPlayerDestructPlatform);
}

// Can be called repeatedly: a game that runs already, or a tower that cannot be built, makes it
// return before any count, time or event is touched.
void GameController::GameStart() {
    if (isGameStarted) return;
    if (!ArePlatformsReady() && !TryEnsurePlatformsReady()) return;
    // The rebuild may have started the game itself.
    if (isGameStarted) return;
    const int games = GameCurrencyManager::SaturatedAdd(PlayerPrefsProperties::GameCount(), 1);
    PlayerPrefsProperties::SetGameCount(games);
    Larkspan::HalcyonHelper::Instance().SetCustomDimension(engine::enumText(Localytics::customDimesion::Game_Count),
                                                          engine::Value(games));
    Localytics::pressGameStartDateTime() = engine::DateTime::utcNow();
    RegisterDestructListener();
    GameCurrencyManager::SetCurrencyGainInGame(0);
    Larkspan::EventCenter::PostEvent<OnGameStartEvent>();
    isGameStarted = true;
}

void GameController::OnPlayerDestructPlatform(::OnPlayerDestructPlatform& eventData) {
    if (eventData.Platform && currentTotalPlatforms > 0)
        currentProgress = 1.0f - static_cast<float>(eventData.Platform->platformIndex) / static_cast<float>(currentTotalPlatforms);
    Larkspan::VibrationHelper::Instance().Light();
}

void GameController::StartTimer() { timerCoro = startRoutine(LevelTimer()); }

void GameController::StopTimeCoro() {
    timerCoro.stop();
    timerCoro = {};
}

// Starts from 0 and counts fixed steps, so the time follows the simulation and not the frame rate.
// The loop has no end of its own; StopTimeCoro ends it. During a pause the menu is still updated,
// with the value held.
engine::Routine GameController::LevelTimer() {
    GameMenu::isTimerPause = false;
    levelTimer = 0;
    for (;;) {
        co_await engine::nextFixedStep();
        if (!GameMenu::isTimerPause) levelTimer += engine::Time::fixedDeltaTime();
        if (GameMenu* menu = GameMenu::instance()) menu->UpdateTimer(levelTimer);
    }
}

// -- Losing and reviving -------------------------------------------------------------------------------

void GameController::GameOver() {
    if (instance) instance->DoGameOver();
}

// Stores what the loss means for the current mode and decides whether a revive is offered. A
// rewarded video must be ready in each mode for that offer.
void GameController::DoGameOver() {
    engine::Time::setTimeScale(1);
    Larkspan::EventCenter::PostEvent<OnGameEndEvent>();
    LevelMode mode = LevelMode::Normal;
    bool showRevive = false;
    if (IsDailyChallenge) {
        // With no video to offer there is nothing to ask the player, so the challenge is closed
        // right away and no panel is shown.
        if (!AdsManager::IsMediationInitialized() || !RewardedVideoReady()) {
            SetDailyChallengeLose();
            return;
        }
        mode = LevelMode::Challenge;
        showRevive = true;
    } else if (IsLiveEvent) {
        Save().Save();
        showRevive = !revived && AdsManager::IsMediationInitialized() && RewardedVideoReady();
        SaveLiveEventData(false);
        mode = LevelMode::LiveEvent;
    } else {
        if (score > bestScore) {
            bestScore = score;
            Save().SetInt(PLAYER_BEST_SCORE, bestScore);
        }
        PlayerPrefsProperties::ResetWinStreak();
        // The running score starts again with the next game.
        Save().SetInt(PLAYER_SCORE, 0);
        // Only the saved score was set to 0 above. The member keeps its points, so a revived game
        // goes on with them and a later win writes them back to the save. The offer needs a
        // minimum score and is made once per game.
        showRevive = score >= minReviveScore && !revived && RewardedVideoReady();
        Save().Save();
        mode = LevelMode::Normal;
    }
    if (UIController* hub = UIController::instance()) startRoutine(hub->ShowGameOverPanel(mode, showRevive, 0.45f));
}

// With ads running, the revive depends on the video's outcome, which arrives in
// OnRewardedVideoFinished. Without them the ball is revived at once and for free.
void GameController::ReviveButton(std::function<void()> callback) {
    if (audioSettings) Orchard::AudioController::PlaySound(audioSettings->UIopenAudioClip, Orchard::AudioController::AudioType::Sound, 0.6f);
    if (AdsManager::IsMediationInitialized() && AdsManager::instance()) {
        // The video can outlast the scene, so the result is delivered through a handle and dropped
        // if the controller is gone.
        engine::Handle<GameController> self(this);
        AdsManager::instance()->ShowRV(
            "revive",
            [self](bool success) {
                if (GameController* game = self.get()) game->OnRewardedVideoFinished(success);
            },
            [callback] {
                if (callback) callback();
            });
        return;
    }
    if (PlayerController* ball = PlayerController::instance) ball->Revive();
    if (UIController* hub = UIController::instance()) hub->DisableReviveCoroutine();
    if (callback) callback();
}

void GameController::OnRewardedVideoFinished(bool isSuccess) {
    UIController* hub = UIController::instance();
    // A video that did not succeed turns the revive into a loss: the best score goes to the
    // leaderboard and the game-over steps run, which may offer the revive again if their
    // conditions still hold.
    if (!isSuccess) {
        if (hub) hub->DisableReviveCoroutine();
        Larkspan::LeaderboardManager::Instance().UpdateLeaderboard(BestScore());
        GameOver();
        return;
    }
    if (PlayerController* ball = PlayerController::instance) ball->Revive();
    if (hub) hub->DisableReviveCoroutine();
    // The count of broken rings starts over, so a quick death after the revive is judged like one
    // at the start of a game.
    StackBrokeCounterForStupidDeaths = 0;
}

void GameController::Revive() {
    PostMission(DailyMissionType::ReviveTimes, 1);
    if (UIController* hub = UIController::instance()) hub->DisableGameOverPanel();
    // This mark is what makes DoGameOver refuse a second revive in normal play and live events.
    if (instance) instance->revived = true;
}

// The result is stored and the challenge stopped in the transition's end action, so with an
// overlay this happens only after its closing animation. A scene without one runs it immediately.
void GameController::SetDailyChallengeLose() {
    PlayTransition(true, [] {
        // The controller is looked up again because it may be gone by the time the transition
        // ends. Its best score is then skipped, but the saved running score is still cleared.
        if (GameController* game = instance) {
            if (game->challengeScore > game->challengeBestScore) {
                game->challengeBestScore = game->challengeScore;
                Save().SetInt(CHALLENGE_BEST_SCORE, game->challengeBestScore);
            }
        }
        Save().SetInt(CHALLENGE_SCORE, 0);
        if (DailyChallengeManager* challenge = DailyChallengeManager::instance()) challenge->StopDailyChallenge(false);
        // The delay hangs on the global context and not on this controller, so the overlay opens
        // again even if the controller is destroyed in the meantime.
        Larkspan::SceneObjectApi::DelayCallback(engine::Handle<engine::Component>(Larkspan::GlobalContext::Instance()), 0.1f,
                                                [] { PlayTransition(false, {}); });
    });
}

// -- Winning ---------------------------------------------------------------------------------------------

void GameController::WinGame() {
    if (instance) instance->DoWinGame();
}

// Stores a win for the current mode, shows the panel where the mode has one here, and then asks
// for a cloud upload. A challenge is handed over to its manager, an event adds to its task, and
// normal play moves the level and scores on.
void GameController::DoWinGame() {
    engine::Time::setTimeScale(1);
    Larkspan::EventCenter::PostEvent<OnGameEndEvent>();
    const int savedLevel = Save().GetInt("User_Level", 1);
    if (savedLevel == 7 || savedLevel == 14) Larkspan::LoggingTcrHelper::Instance().LogLevelComplete(savedLevel);
    if (audioSettings) Orchard::AudioController::PlaySound(audioSettings->gameWinAudioClip, Orchard::AudioController::AudioType::Sound, 1.0f);

    if (IsDailyChallenge) {
        if (DailyChallengeManager* challenge = DailyChallengeManager::instance()) challenge->StopDailyChallenge(true);
        DailyChallengeManager::SetIsDailyChallengeCompleted(true);
    } else if (IsLiveEvent) {
        SaveLiveEventData(false);
        LiveEventManager* events = LiveEventManager::instance();
        if (events) {
            // These totals are static, so they add up over the levels of a task even though each
            // level has its own controller.
            LiveEventManager::keysCollectedPerGame =
                GameCurrencyManager::SaturatedAdd(LiveEventManager::keysCollectedPerGame, events->keysCollectedThisLevel);
            LiveEventManager::keysGenearatedPerGame += events->keysGenearatedThisLevel;
        }
        LiveEventManager::time_sec += (engine::DateTime::utcNow() - Localytics::gameStartDateTime()).totalSeconds();
        if (revived) LiveEventManager::revived = true;
        const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr;
        if (events && event && events->CheckTaskDone(events->currentTaskNum)) {
            // Logged before the totals are cleared below, so they still cover the whole task while
            // this call runs.
            Localytics::Log_GameComplete(true);
            const int task = events->currentTaskNum;
            PlayerPrefsProperties::SetLiveEventTaskGameCount(task, event->eventId,
                                                             GameCurrencyManager::SaturatedAdd(PlayerPrefsProperties::GetLiveEventTaskGameCount(task, event->eventId), 1));
            // A finished task must not pass its totals on to the next one. When the task is not
            // done they are kept, and the win streak grows instead.
            LiveEventManager::boostCount = 0;
            LiveEventManager::keysCollectedPerGame = 0;
            LiveEventManager::keysGenearatedPerGame = 0;
            LiveEventManager::time_sec = 0;
            LiveEventManager::revived = false;
        } else {
            PlayerPrefsProperties::IncreaseWinStreak();
        }
        if (UIController* hub = UIController::instance()) hub->ShowWinPanel(LevelMode::LiveEvent, "", "");
    } else {
        PostMission(DailyMissionType::CompleteLevels, 1);
        PostMission(DailyMissionType::DestroyStacks, levelScore);
        // Must come before the level number is raised below, because it compares the configured
        // level with the player's current one.
        Log_GameXComplete();
        if (score > bestScore) {
            bestScore = score;
            Save().SetInt(PLAYER_BEST_SCORE, bestScore);
        }
        // The running score is carried over: onCreate of the next scene reads it back, so points
        // add up from level to level until a loss sets the saved value to 0.
        Save().SetInt(PLAYER_SCORE, score);
        Localytics::Log_GameComplete(true);
        LevelMode mode = LevelMode::Currency;
        // A currency level does not advance the level number (but on a low-end device, which
        // never plays one, it does).
        if (!IsCurrencyLevel() || AdsManager::IsLED()) {
            PlayerPrefsProperties::SetUserCurrLevel(GameCurrencyManager::SaturatedAdd(PlayerPrefsProperties::UserCurrLevel(), 1));
            mode = LevelMode::Normal;
        }
        // Written out only after score and level number are both set, so this write holds the two
        // together.
        Save().Save();
        if (!AdsManager::IsLED())
            if (engine::ParticleSystem* particle = winParticle.get()) particle->play();
        if (UIController* hub = UIController::instance()) hub->ShowWinPanel(mode, "", "");
    }
    // Asked for in every mode, after the branches above have stored their results.
    Larkspan::GoogleCloudSaveManager::Instance().UploadCloudSave(3);
}

// Logs the completion of one configured level, such as "level_20_complete" for level 20. The
// player must be on that level with no higher one reached, so replaying it after getting further
// logs nothing, and neither does a completion already marked as logged.
void GameController::Log_GameXComplete() {
    const int level = Larkspan::LoggingEventConfig::Instance().GameCompleteLevel();
    if (level != PlayerPrefsProperties::UserCurrLevel() || level != PlayerPrefsProperties::UserHighestLevel() ||
        PlayerPrefsProperties::HadLogGameComplete())
        return;
    const std::string event = "level_" + std::to_string(level) + "_complete";
    Larkspan::TenjinHelper::Instance().LogEvent(event);
    Larkspan::FirebaseHelper::Instance().LogEvent(event);
}

// Counts one more game for the current task, raises the event's best score if it was beaten and
// stores the running score under task and event. Wins and losses both pass through here; without a
// current event nothing is stored.
void GameController::SaveLiveEventData(bool isWin) {
    (void)isWin;
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr;
    if (!event) return;
    const int task = events->currentTaskNum;
    const int id = event->eventId;
    PlayerPrefsProperties::SetLiveEventGameCount(task, id, GameCurrencyManager::SaturatedAdd(PlayerPrefsProperties::GetLiveEventGameCount(task, id), 1));
    if (liveEventScore > PlayerPrefsProperties::GetLiveEventBestScore(id)) PlayerPrefsProperties::SetLiveEventBestScore(id, liveEventScore);
    PlayerPrefsProperties::SetLiveEventScore(task, id, liveEventScore);
}

void GameController::ReplayLevelButton(std::function<void(bool)> intCallback, std::function<void()> onCloseCallback) {
    (void)intCallback;
    (void)onCloseCallback;
    // LoadScene is used and not ReloadScene, so a replay also applies a waiting flight and may
    // open Game_newUI in place of Game.
    Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade);
}

// Of 40 rings, index 10 gives a progress of 0.75, stored as 75, and 40 - 10 = 30 as the rings
// passed. The percentage is cut and not rounded: index 1 of 3 rings is stored as 66.
void GameController::SavePlatformProgress(Platform* platform) {
    if (!platform || currentTotalPlatforms <= 0) return;
    currentProgress = 1.0f - static_cast<float>(platform->platformIndex) / static_cast<float>(currentTotalPlatforms);
    Save().SetInt("lastLevelProgress", static_cast<int>(currentProgress * 100));
    Save().SetInt("lastPlatformIndex", currentTotalPlatforms - platform->platformIndex);
}

// Moves the event score into the task's sum and sets the stored score to 0, so the next scene
// starts from nothing. The member keeps its value, so call this once per result or the same points
// are added again.
void GameController::SaveLiveEventAccumulateScore() {
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr;
    if (!event) return;
    const int task = events->currentTaskNum;
    PlayerPrefsProperties::SetLiveEventTaskAccumulateScore(
        task, event->eventId, PlayerPrefsProperties::GetLiveEventTaskAccumulateScore(task, event->eventId) + liveEventScore);
    PlayerPrefsProperties::SetLiveEventScore(task, event->eventId, 0);
}

// -- Lifecycle -----------------------------------------------------------------------------------------------

void GameController::onDisable() { UnregisterDestructListener(); }

void GameController::onDestroy() {
    isGameStarted = false;
    // A controller created for the next scene may have taken the pointer already; only its current
    // owner clears it.
    if (instance == this) instance = nullptr;
}

void GameController::onQuit() { Larkspan::LsLogs::LsAppExitLog(); }
