#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/routine/Routine.h"
#include "game/tower/LevelMode.h"

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct ProjectData;
struct OnEventItemCollected;
class Platform;

namespace Orchard {
struct AudioSettings;
}

// The ball. While the finger is down it drops from ring to ring: on each ring it probes the
// segment under it and, by the segment and the protections in force (combo, boost ring,
// invincibility booster), breaks the ring and falls on, loses, or gives the player a short safe
// time to lift the finger. It counts the score of every broken ring, runs the boost rings and,
// after the last ring, the win sequence. What the player sees of it is the skin model, which it
// moves (PlayerModelController).
class PlayerController : public engine::Component {
public:
    using OnPlayerDown = std::function<void(bool)>;

    static constexpr float PITCH_MIN = 1.0f;
    static constexpr float PITCH_MAX = 2.0f;
    static constexpr float PROBE_RADIUS = 0.1f;
    static constexpr float LITE_WIN_SCREEN_DISPLAY_DELAY = 3.0f;
    static constexpr float LITE_WIN_SCREEN_AFTER_AD_DELAY = 1.0f;

    static PlayerController* instance;

    void MouseDown();
    void MouseUp();
    // Puts the ball on the head ring.
    void Init();
    void Jump();
    // "Normal", "Obstacle", "Boost", "Diamond" or "Collectable".
    std::string_view CheckPlatformGround(Platform* platform);
    void MoveToNextPlatform(Platform* tempPlatform, std::string_view platformType);
    void DestructPlatform(Platform* tempPlatform);
    void LoseGame();
    void WinGame();
    void Revive();
    void DestructPlayer();
    void DisableControl();
    void ActivateSpeedBoost() { isSpeedUp = true; }
    void OnComboStart();
    void OnComboEnd();
    static void PlayDestructSound(float pitch);
    static void PlayBounceSound();
    void LongVibration() {}
    void SelectNextCharacter(bool isNext);
    void SwapToColorIndex(int newColorIndex);
    void SwapToCharacter(int id);
    void CheckIfHandleLiveEvent();
    void OnLiveEventInitialize();
    void OnEventItemCollected(::OnEventItemCollected& data);

    Platform* CurrentPlatform() const { return currentPlatform; }
    void SetCurrentPlatform(Platform* platform) { currentPlatform = platform; }
    int TapCount() const { return tapCount; }
    int BoostCount() const { return boostCount; }
    int BoostItemCount() const { return boostItemCount; }
    static bool enableBoost();

    // The lite win screen chain, on real time.
    LevelMode GetLiteWinScreenMode() const;
    bool CanShowLiteWinScreen() const;
    engine::Routine WaitForLiteWinScreen();
    void TryShowLiteWinInterstitial();
    void OnLiteWinInterstitialClosed();
    engine::Routine WaitForLiteWinScreenAfterAd();
    void PlayLiteWinTransitionToFinal();
    void PlayWinTransitionAndTryShowInt();
    void PlayTransitionOut();

    // The transform that is moved: the skin model's once the first frame has found it.
    engine::Transform& BallTransform() const;

    engine::Handle<engine::SceneObject> playerTransform;
    // The trigger that touches keys (CollectableItem); carried under the moved transform.
    engine::Handle<engine::SceneObject> eventItemCollector;
    std::shared_ptr<ProjectData> projectData;
    std::shared_ptr<Orchard::AudioSettings> audioSettings;
    float playerOffset = 0;
    int boostPlatformCount = 0;
    bool isBoost = false;
    bool canCollectEventItem = false;
    bool needColliderToCollectEventItem = false;
    int destructInARow = 0;
    int boostItemPlatformCount = 20;
    float boostItemAccelerate = 1.2f;
    engine::RoutineHandle safeTimerCoroutine;
    engine::RoutineHandle jumpCoroutine;
    OnPlayerDown onPlayerDown;
    bool isEnabled = true;
    int tapCount = 0;
    int boostCount = 0;
    int boostItemCount = 0;
    int currentColorIndex = 0;
    std::vector<int> eventCharacterIndexes{55, 56, 57};
    // The finger is physically down (the press zone keeps it).
    bool isPointDown = true;
    // The ball is pressed: the finger is down, or a boost ring holds it down.
    bool mouseDown = false;
    bool isSpeedUp = false;
    bool isActiveInvincible = false;
    int normalLevelEndReward = 50;
    LevelMode liteWinScreenMode = LevelMode::Normal;
    std::array<engine::Handle<engine::Collider>, 10> hitColliders;

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onPause(bool paused) override;
    void onDestroy() override;

private:
    engine::Routine C_SafeTimer();
    engine::Routine C_MovePlayerToTargetPosition(float targetHeight, Platform* tempPlatform);
    void SetParticle(int type, bool isPlay);
    void SetModelShown(bool shown);
    void SetModelMoveAnimation(bool isDown);

    Platform* currentPlatform = nullptr;
    // Whether the ball was enabled when the app went to the background.
    bool m_EnabledBeforePause = true;
};
