/*
 * Turns presses into the ball's fall through the tower and carries the run to its loss or win. A
 * press calls Jump, which reads the tag under the ball and either starts a fall, loses, or starts
 * the short safe timer. A landed fall breaks its ring and calls Jump again, so one held press runs
 * from ring to ring until release, an obstacle or an empty queue. The flags mouseDown and
 * isEnabled and the handle jumpCoroutine decide whether a new fall may start. A win passes through
 * optional panels, ads and transitions before GameController hears of it.
 */
#include "game/tower/PlayerController.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/physics/Physics.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/GameEvents.h"
#include "game/meta/BoosterConfig.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/GameMenu.h"
#include "game/screens/TransitionControl.h"
#include "game/screens/UIController.h"
#include "game/screens/WinScreenActions.h"
#include "game/template/AudioController.h"
#include "game/template/AudioSettings.h"
#include "game/tower/CameraFollow.h"
#include "game/tower/ComboTimer.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/Platform.h"
#include "game/tower/PlayerModelController.h"
#include "game/tower/ProjectData.h"
#include "game/tower/SkinModelCamera.h"
#include "online/leaderboard/LeaderboardManager.h"
#include "plugins/haptics/VibrationHelper.h"

#include <cmath>

PlayerController* PlayerController::instance = nullptr;

namespace {

engine::ResetOnTestReset s_Reset{"PlayerController", [] { PlayerController::instance = nullptr; }};

bool Flag(const char* table, const char* key, bool defaultValue) {
    return Larkspan::FlightHelper::GetValue<bool>(table, key, "value", defaultValue, false);
}

bool LevelCompleteRewardOn() { return Flag("RevertConfig", "enableLevelCompleteReward", false); }

bool InCombo() { return ComboTimer::Instance && ComboTimer::Instance->IsComboReached; }

// Without a transition control the callback runs at once, inside this call. The win flow hangs on
// that callback, so it must run even when there is nothing to animate.
void PlayTransition(bool in, std::function<void()> onEnd) {
    UIController* hub = UIController::instance();
    if (TransitionControl* transition = hub ? hub->TransitionControl() : nullptr)
        transition->PlayTransitionAnim(in, std::move(onEnd));
    else if (onEnd)
        onEnd();
}

// The clip is picked by member pointer, so the null test on the settings is made once here for its
// callers.
void PlaySound(const std::shared_ptr<Orchard::AudioSettings>& settings,
               std::shared_ptr<engine::AudioClip> Orchard::AudioSettings::*clip, float volume) {
    if (settings) Orchard::AudioController::PlaySound((*settings).*clip, Orchard::AudioController::AudioType::Sound, volume);
}

}  // namespace

// -- Creation --------------------------------------------------------------------------------------

void PlayerController::onCreate() {
    instance = this;
    // The fall's frame blocks, got from the pool here with the level rather than in the first fall.
    (void)C_MovePlayerToTargetPosition(0, nullptr);
    isPointDown = true;
    normalLevelEndReward = Larkspan::FlightHelper::GetValue<int>("GameConfig", "NormalLevelEndReward", "value", 50, false);
    // A reward pays gems: a negative remote one would take them at every win.
    if (normalLevelEndReward < 0) {
        engine::Log::warning("NormalLevelEndReward " + std::to_string(normalLevelEndReward) + " is negative; 50 is used");
        normalLevelEndReward = 50;
    }
    needColliderToCollectEventItem = Flag("EnableFeatures", "enabletEventItemCollider", false);
    // When IsLED is true neither handler is registered, so these events change neither the
    // character list nor canCollectEventItem.
    if (!AdsManager::IsLED()) {
        Larkspan::EventCenter::RegisterEvent<::OnLiveEventInitialize>(this, &PlayerController::OnLiveEventInitialize);
        Larkspan::EventCenter::RegisterEvent<::OnEventItemCollected>(this, &PlayerController::OnEventItemCollected);
    }
}

void PlayerController::onStart() {
    // From here on BallTransform gives the skin model's transform instead of this object's own.
    // The camera target and the key trigger are set after it for that reason.
    if (PlayerModelController* model = PlayerModelController::Instance) {
        model->SetPosition(transform());
        playerTransform = &model->sceneObject();
        if (!LiveEventManager::shouldAutoStartLiveEventGame) model->SetModelActive(true);
    }
    if (CameraFollow::Instance) CameraFollow::Instance->SetTarget(&BallTransform());
    // The key trigger has to ride with what falls, which is the skin model's object once found.
    if (engine::SceneObject* collector = eventItemCollector.get()) {
        // The false keeps the local values rather than the world place, and the zero position then
        // centres the trigger on the ball.
        collector->setParent(&BallTransform().sceneObject(), false);
        collector->transform().setLocalPosition({0, 0, 0});
    }
}

void PlayerController::onDestroy() {
    // Under the skin model's object it would outlive the scene.
    if (engine::SceneObject* collector = eventItemCollector.get(); collector && collector->parent() != &sceneObject())
        engine::Object::destroy(collector);
    Larkspan::EventCenter::UnregisterAll(this);
    // Cleared only while it still points here, so that a controller created in the meantime stays
    // registered.
    if (instance == this) instance = nullptr;
}

// The handle gives null both before the model is found and after it is destroyed; the ball then
// falls back on its own object.
engine::Transform& PlayerController::BallTransform() const {
    if (engine::SceneObject* model = playerTransform.get()) return model->transform();
    return transform();
}

// Needs the tower to have its first ring already; without one the ball stays where it is. With the
// ring at height 10 and an offset of 0.5, the ball is put at 10.5, and x and z are kept.
void PlayerController::Init() {
    LevelController* tower = LevelController::instance;
    Platform* head = tower ? tower->CurrentPlatform() : nullptr;
    if (!head) return;
    const float height = head->transform().position().y + playerOffset;
    // Before the first frame the skin model is not yet the moved transform; both get the height.
    for (engine::Transform* t : {&transform(), &BallTransform()}) {
        engine::Vector3 p = t->position();
        t->setPosition({p.x, height, p.z});
    }
}

// -- Input -----------------------------------------------------------------------------------------------

void PlayerController::MouseDown() {
    // A press while already pressed does nothing, which lets onUpdate call this every frame during
    // a boost without counting taps or resetting the streak.
    if (mouseDown || !isEnabled) return;
    mouseDown = true;
    ++tapCount;
    if (!InCombo()) SetParticle(0, true);
    SetModelMoveAnimation(true);
    // Has to come before Jump, which reads this count to tell an obstacle hit straight from the
    // press from one reached after a break.
    destructInARow = 0;
    if (sceneObject().activeInHierarchy()) Jump();
}

// A fall in progress is not stopped: it lands and breaks its ring, and the Jump that follows sees
// mouseDown false and goes no further. The combo timer and the particle are told only while the
// ball is enabled, so callers that disable it call this first.
void PlayerController::MouseUp() {
    if (!mouseDown) return;
    if (isEnabled) {
        if (ComboTimer::Instance) ComboTimer::Instance->OnMouseUp();
        SetParticle(0, false);
    }
    SetModelMoveAnimation(false);
    if (onPlayerDown) onPlayerDown(false);
    mouseDown = false;
}

void PlayerController::onUpdate() {
    // A boost ring keeps the ball pressed for its rings, finger or not.
    if (!isEnabled || !isBoost) return;
    // The boost ring itself is counted, so a limit of 5 covers it and the next four. The end is
    // noticed here and not by the fall, so rings reached before this update still pass as boosted.
    if (boostPlatformCount < boostItemPlatformCount) {
        MouseDown();
        return;
    }
    boostPlatformCount = 0;
    // Undoes the faster time scale that MoveToNextPlatform set for the boost.
    engine::Time::setTimeScale(1);
    isBoost = false;
    if (!isPointDown) MouseUp();
}

void PlayerController::onPause(bool paused) {
    if (paused) {
        // The state is saved before the release and the disabling, since the line that disables
        // would otherwise overwrite what has to be restored.
        m_EnabledBeforePause = isEnabled;
        MouseUp();
        isEnabled = false;
        return;
    }
    // Only a ball that was in play comes back: a lost or won ball stays disabled.
    isEnabled = m_EnabledBeforePause;
}

void PlayerController::DisableControl() {
    MouseUp();
    isEnabled = false;
}

// -- Falling -------------------------------------------------------------------------------------------------

void PlayerController::Jump() {
    // One fall at a time. A new press during a fall is turned away here but not lost: mouseDown
    // stays set, and the landing calls Jump again.
    if (!isEnabled || !mouseDown || jumpCoroutine.running()) return;
    if (InCombo()) Larkspan::VibrationHelper::Instance().Medium();
    LevelController* tower = LevelController::instance;
    currentPlatform = tower ? tower->CurrentPlatform() : nullptr;
    if (!currentPlatform) return;
    const std::string_view kind = CheckPlatformGround(currentPlatform);
    // The gem is only added to the gain of this game; WinGame turns that gain into a reward on a
    // currency level.
    if (kind == Platform::DIAMOND_TAG) {
        GameCurrencyManager::SetCurrencyGainInGame(GameCurrencyManager::CurrencyGainInGame() + 1);
    } else if ((canCollectEventItem && needColliderToCollectEventItem) ||
               (kind == Platform::COLLECTABLE_TAG && !needColliderToCollectEventItem)) {
        CheckIfHandleLiveEvent();
    }
    // An obstacle is broken like any other segment during a combo, a boost or invincibility. In
    // all other cases it falls through to the checks below.
    if (kind != Platform::OBSTACLE_TAG || InCombo() || isBoost || isActiveInvincible) {
        MoveToNextPlatform(currentPlatform, kind);
        return;
    }
    // An obstacle with nothing broken since the press loses at once; after a break the player
    // gets the safe time to lift the finger.
    if (destructInARow < 1) {
        LoseGame();
        return;
    }
    // The earlier timer is stopped first, so that two of them never run towards a loss side by
    // side.
    safeTimerCoroutine.stop();
    safeTimerCoroutine = startRoutine(C_SafeTimer());
}

std::string_view PlayerController::CheckPlatformGround(Platform* platform) {
    // The ball hovers above the ring, so the probe keeps its x and z but takes the ring's height;
    // a small sphere there meets the segment under the ball.
    engine::Vector3 probe = BallTransform().position();
    probe.y = platform->transform().position().y;
    // The buffer is reused between calls, so only the first found entries belong to this probe.
    // With no special tag among them the segment counts as normal.
    const int found = engine::Physics::overlapSphere(probe, PROBE_RADIUS, hitColliders);
    std::string_view kind = Platform::NORMAL_TAG;
    for (int i = 0; i < found; ++i) {
        engine::Collider* collider = hitColliders[static_cast<std::size_t>(i)].get();
        if (!collider) continue;
        // The last collider with a special tag decides.
        if (collider->compareTag(Platform::OBSTACLE_TAG))
            kind = Platform::OBSTACLE_TAG;
        else if (collider->compareTag(Platform::BOOST_TAG))
            kind = Platform::BOOST_TAG;
        else if (collider->compareTag(Platform::DIAMOND_TAG))
            kind = Platform::DIAMOND_TAG;
        else if (collider->compareTag(Platform::COLLECTABLE_TAG) && !needColliderToCollectEventItem)
            kind = Platform::COLLECTABLE_TAG;
    }
    return kind;
}

engine::Routine PlayerController::C_SafeTimer() {
    float timer = projectData ? projectData->playerSafeTime : 0.05f;
    for (;;) {
        if (timer <= 0) {
            LoseGame();
            co_return;
        }
        timer -= engine::Time::fixedDeltaTime();
        if (!mouseDown) co_return;
        co_await engine::nextFixedStep();
    }
}

void PlayerController::MoveToNextPlatform(Platform* tempPlatform, std::string_view platformType) {
    if (!tempPlatform || !alive()) return;
    // A boost ring met during a boost starts the count again, so the boost is prolonged rather
    // than added up. The remote switch is asked only for boost segments.
    if (platformType == Platform::BOOST_TAG && enableBoost()) {
        engine::Time::setTimeScale(boostItemAccelerate);
        boostPlatformCount = 0;
        isBoost = true;
        ++boostItemCount;
    }
    if (isBoost) ++boostPlatformCount;
    LevelController* tower = LevelController::instance;
    Platform* next = tower ? tower->NextPlatform() : nullptr;
    // With no ring left the ball still needs somewhere to land: 0.4 below the broken ring's level,
    // plus the offset. For a last ring at 2 and an offset of 0.5 that is 2.1.
    const float target = (next ? next->transform().position().y : tempPlatform->transform().position().y - 0.4f) + playerOffset;
    engine::RoutineHandle fall = Larkspan::SceneObjectApi::LsStartCoroutine(engine::Handle<engine::Component>(this),
                                                                             C_MovePlayerToTargetPosition(target, tempPlatform));
    // A fall that landed inside the start has already run its arrival, which may have started
    // the next fall: that one is the fall in progress.
    if (fall.running()) jumpCoroutine = std::move(fall);
}

engine::Routine PlayerController::C_MovePlayerToTargetPosition(float targetHeight, Platform* tempPlatform) {
    engine::Transform& ball = BallTransform();
    const float fallTime = projectData ? projectData->playerFallTime : 0.05f;
    // Speed comes from the distance, so any gap takes the same time unless speed-up is on. A gap
    // of 1 in 0.05 s gives a speed of 20; at a step of 0.02 the ball moves 0.4, 0.4 and then the
    // last 0.2, as moveTowards does not overshoot.
    float speed = std::fabs(targetHeight - ball.position().y) / fallTime;
    if (isSpeedUp) speed *= BoosterConfig::Instance().SpeedUpBoost();
    for (engine::Vector3 p = ball.position(); p.y > targetHeight; p = ball.position()) {
        ball.setPosition({p.x, engine::moveTowards(p.y, targetHeight, speed * engine::Time::fixedDeltaTime()), p.z});
        co_await engine::nextFixedStep();
    }
    // Emptied before the ring is broken: DestructPlatform calls Jump, which refuses while this
    // handle is running, and this routine has not ended yet. Without it the chain of falls would
    // stop after one ring.
    jumpCoroutine = {};
    DestructPlatform(tempPlatform);
}

void PlayerController::DestructPlatform(Platform* tempPlatform) {
    GameController* game = GameController::instance;
    // The saturating add keeps the score at its limit instead of letting it overflow.
    GameController::SetScore(GameCurrencyManager::SaturatedAdd(GameController::Score(), 1));
    if (game) {
        ++game->levelScore;
        ++game->StackBrokeCounterForStupidDeaths;
    }
    ++destructInARow;
    LevelController* tower = LevelController::instance;
    // The tower gets the ring before its queue is counted below, so that the win test sees the
    // state after this break. A missing tower counts as an empty one.
    if (tower) tower->DestructPlatform(tempPlatform);
    Larkspan::EventCenter::PostEvent(::OnPlayerDestructPlatform(tempPlatform));
    if (!tower || tower->PlatformsQueueCount() == 0) {
        WinGame();
        return;
    }
    if (ComboTimer::Instance) ComboTimer::Instance->OnDestructPlatform();
    // Carries the chain on: if the finger is still down the next ring is judged at once, otherwise
    // Jump returns without doing anything.
    Jump();
}

bool PlayerController::enableBoost() { return Flag("EnableFeatures", "enableBoost", false); }

// -- The end of the game --------------------------------------------------------------------------------

void PlayerController::LoseGame() {
    GameController* game = GameController::instance;
    if (LevelCompleteRewardOn() && game && game->IsDailyChallenge)
        GameCurrencyManager::SetCurrencyAmount(GameCurrencyManager::CurrencyAmount() + 25);
    DestructPlayer();
    PlaySound(audioSettings, &Orchard::AudioSettings::gameOverAudioClip, 1.0f);
    if (ComboTimer::Instance) ComboTimer::Instance->Reset();
    // Released while isEnabled is still true, so that the combo timer and the press particle are
    // told as well.
    MouseUp();
    Larkspan::LeaderboardManager::Instance().UpdateLeaderboard(GameController::BestScoreAfterThisGame());
    GameController::GameOver();
    isEnabled = false;
}

void PlayerController::WinGame() {
    SetParticle(0, false);
    SetParticle(1, false);
    if (ComboTimer::Instance) ComboTimer::Instance->Reset();
    GameController* game = GameController::instance;
    if (LevelCompleteRewardOn() && game) {
        // A currency level pays its gems on top of the normal reward: 12 gained and 50 normal give
        // 62. The currency test comes first, so a level that is also a challenge is paid as a
        // currency level.
        int reward = normalLevelEndReward;
        if (GameController::IsCurrencyLevel())
            reward = GameCurrencyManager::SaturatedAdd(GameCurrencyManager::CurrencyGainInGame(), normalLevelEndReward);
        else if (game->IsDailyChallenge)
            reward = ChallengeReward("100%");  // a won challenge; a negative remote amount pays the default
        GameCurrencyManager::AddCurrencyAmount(reward);
    }
    if (game) game->StopTimeCoro();
    SetModelShown(false);
    Larkspan::LeaderboardManager::Instance().UpdateLeaderboard(GameController::BestScoreAfterThisGame());
    // Kept in a member because the ad's closing callback asks for it again, long after this call
    // has returned.
    liteWinScreenMode = GetLiteWinScreenMode();
    UIController* hub = UIController::instance();
    // The panel is tried only outside live events. If it is not shown for whatever reason, the
    // plain transition takes over, so exactly one of the two paths starts.
    if (CanShowLiteWinScreen() && hub && hub->TryShowLiteWinPanel(liteWinScreenMode, game ? game->levelTimer : 0))
        startRoutine(WaitForLiteWinScreen());
    else
        PlayWinTransitionAndTryShowInt();
    MouseUp();
    isEnabled = false;
}

LevelMode PlayerController::GetLiteWinScreenMode() const {
    GameController* game = GameController::instance;
    if (game && game->IsDailyChallenge) return LevelMode::Challenge;
    if (GameController::IsCurrencyLevel()) return LevelMode::Currency;
    return LevelMode::Normal;
}

bool PlayerController::CanShowLiteWinScreen() const {
    return !(GameController::instance && GameController::instance->IsLiveEvent);
}

engine::Routine PlayerController::WaitForLiteWinScreen() {
    // Real seconds, so the wait does not stretch or shrink with the time scale.
    co_await engine::waitRealSeconds(LITE_WIN_SCREEN_DISPLAY_DELAY);
    TryShowLiteWinInterstitial();
}

void PlayerController::TryShowLiteWinInterstitial() {
    // The ad may close after the scene and the ball are gone, so the callback holds a handle and
    // checks it instead of capturing this. When no ad is shown the flow goes straight on, as no
    // callback would continue it.
    engine::Handle<PlayerController> self(this);
    AdsManager* ads = AdsManager::instance();
    if (!ads || !ads->TryShowInterstitial([self] {
            if (PlayerController* ball = self.get()) ball->OnLiteWinInterstitialClosed();
        }))
        PlayLiteWinTransitionToFinal();
}

void PlayerController::OnLiteWinInterstitialClosed() {
    UIController* hub = UIController::instance();
    if (hub && hub->IsLiteWinGameEndScreenAfterAdEnabled(liteWinScreenMode))
        startRoutine(WaitForLiteWinScreenAfterAd());
    else
        PlayLiteWinTransitionToFinal();
}

engine::Routine PlayerController::WaitForLiteWinScreenAfterAd() {
    co_await engine::waitRealSeconds(LITE_WIN_SCREEN_AFTER_AD_DELAY);
    PlayLiteWinTransitionToFinal();
}

void PlayerController::PlayLiteWinTransitionToFinal() {
    engine::Handle<PlayerController> self(this);
    PlayTransition(true, [self] {
        if (PlayerController* ball = self.get()) ball->PlayTransitionOut();
    });
}

void PlayerController::PlayWinTransitionAndTryShowInt() {
    engine::Handle<PlayerController> self(this);
    // The ad is asked for only once the transition in has ended. After an ad closes the way out
    // starts 0.1 s later; in a live event, or when no ad is shown, it starts after 0.3 s.
    PlayTransition(true, [self] {
        PlayerController* ball = self.get();
        if (!ball) return;
        engine::Handle<engine::Component> host(ball);
        if (!(GameController::instance && GameController::instance->IsLiveEvent)) {
            AdsManager* ads = AdsManager::instance();
            if (ads && ads->TryShowInterstitial([host, self] {
                    Larkspan::SceneObjectApi::DelayCallback(host, 0.1f, [self] {
                        if (PlayerController* later = self.get()) later->PlayTransitionOut();
                    });
                }))
                return;
        }
        Larkspan::SceneObjectApi::DelayCallback(host, 0.3f, [self] {
            if (PlayerController* later = self.get()) later->PlayTransitionOut();
        });
    });
}

// Both win paths end here. The game is told of the win between the two transitions, before the way
// out begins.
void PlayerController::PlayTransitionOut() {
    GameController::WinGame();
    PlayTransition(false, {});
}

// Undoes what LoseGame did to the ball: shown and enabled again. The loss also released the press,
// so the ball waits for a new one before it falls.
void PlayerController::Revive() {
    SetModelShown(true);
    isEnabled = true;
    GameMenu::isTimerPause = false;
    GameController::Revive();
}

void PlayerController::DestructPlayer() {
    SetParticle(2, true);
    SetModelShown(false);
}

// -- Combo, sounds, skins and events -------------------------------------------------------------------------

void PlayerController::OnComboStart() {
    SetParticle(0, false);
    SetParticle(1, true);
    PlaySound(audioSettings, &Orchard::AudioSettings::playerComboAudioClip, 1.0f);
    ++boostCount;
}

void PlayerController::OnComboEnd() {
    SetParticle(1, false);
    // MouseDown does not start the press particle during a combo, so a finger still down gets it
    // back when the combo ends.
    if (mouseDown) SetParticle(0, true);
}

void PlayerController::PlayDestructSound(float pitch) {
    // Works through instance, so callers need no ball of their own; without a ball or its settings
    // nothing is played.
    if (!instance || !instance->audioSettings) return;
    Orchard::AudioController::PlaySound(instance->audioSettings->platformDestructAudioClip,
                                        Orchard::AudioController::AudioType::Sound, 1.0f, pitch);
}

void PlayerController::PlayBounceSound() {
    if (instance) PlaySound(instance->audioSettings, &Orchard::AudioSettings::platformBounceAudioClip, 1.0f);
}

// The numbers as used here: 0 while pressed, 1 during a combo, 2 when the ball breaks, 3 when an
// event item is counted.
void PlayerController::SetParticle(int type, bool isPlay) {
    if (PlayerModelController* model = PlayerModelController::Instance)
        model->SetParticle(static_cast<PlayerParticleType>(type), isPlay);
}

void PlayerController::SetModelShown(bool shown) {
    if (PlayerModelController* model = PlayerModelController::Instance) model->SetModelActive(shown);
}

void PlayerController::SetModelMoveAnimation(bool isDown) {
    if (PlayerModelController* model = PlayerModelController::Instance) model->SetModelMoveAnimation(isDown);
}

void PlayerController::CheckIfHandleLiveEvent() {
    GameController* game = GameController::instance;
    LiveEventManager* events = LiveEventManager::instance();
    if (!game || !game->IsLiveEvent || !events) return;
    // The item is counted before the task is checked below, so the one that completes the task
    // ends the level at once.
    events->AddCollectedCount(events->currentTaskNum);
    SetParticle(3, true);
    Larkspan::EventCenter::PostEvent<LiveEventAddCountEvent>();
    const LiveEvent* event = events->CurrentLiveEvent();
    const int task = events->currentTaskNum;
    // The task number is checked against the list before it is used as an index; only a key task
    // that is done wins the level.
    if (event && task >= 0 && task < static_cast<int>(event->requirementTypes.size()) &&
        event->requirementTypes[static_cast<std::size_t>(task)] == LiveEvent_RequirementType::COLLECTKEYS &&
        events->CheckTaskDone(task)) {
        WinGame();
        SkinModelCamera::IsShowingPopupAtStart = true;
    }
}

void PlayerController::OnLiveEventInitialize() {
    LiveEventManager* events = LiveEventManager::instance();
    // Without a current event the list keeps what it had. SelectNextCharacter and SwapToColorIndex
    // step through this list.
    if (const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr) eventCharacterIndexes = event->reward;
}

void PlayerController::OnEventItemCollected(::OnEventItemCollected& data) {
    if (needColliderToCollectEventItem) canCollectEventItem = data.CanCollect;
}

void PlayerController::SelectNextCharacter(bool isNext) {
    const int n = static_cast<int>(eventCharacterIndexes.size());
    if (n == 0) return;
    int next = isNext ? currentColorIndex + 1 : currentColorIndex - 1;
    // Wraps at both ends: with 3 characters, going on from 2 gives 3 and so 0, and going back from
    // 0 gives -1 and so 2.
    if (next >= n) next = 0;
    if (next < 0) next = n - 1;
    SwapToColorIndex(next);
}

void PlayerController::SwapToColorIndex(int newColorIndex) {
    if (newColorIndex < 0 || newColorIndex >= static_cast<int>(eventCharacterIndexes.size())) return;
    currentColorIndex = newColorIndex;
    SwapToCharacter(eventCharacterIndexes[static_cast<std::size_t>(newColorIndex)]);
}

void PlayerController::SwapToCharacter(int id) {
    // The press is released before the swap, so the move animation is switched off while the old
    // model is still in place. An id without a setting keeps the present model, which is shown all
    // the same.
    MouseUp();
    PlayerModelController* model = PlayerModelController::Instance;
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!model || !skins) return;
    if (const ProgressionSetting* setting = skins->GetProgressionSetting(id)) model->ChangeModel(setting);
    model->SetModelActive(true);
}
