#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/time/DateTime.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>

struct Level;

// What a challenge run needs of the running game: the game core, its tower and its HUD. The game
// scene hands its own to the manager when it builds the scene.
class IDailyChallengeGame {
public:
    virtual ~IDailyChallengeGame() = default;
    virtual int ChallengeLevelCount() = 0;
    // None past the end; the game core then builds a stand-in level.
    virtual Level* GetChallengeLevel(int challengeId) = 0;
    virtual void SetIsDailyChallenge(bool isDailyChallenge) = 0;
    // Builds the level and starts the game at once.
    virtual void SetChallengeLevel(Level* level, int challengeId) = 0;
    virtual void SetSpeedMultiplier(float speedMultiplier) = 0;
    virtual void ChangeRotateDirection() = 0;
    virtual int TotalPlatformsCount() = 0;
    // The index of the ring under the ball; none while no ring is under it.
    virtual std::optional<int> CurrentPlatformIndex() = 0;
    virtual void ClearArmedInvincibility() = 0;
    virtual void DisableControl() = 0;
    virtual void ShowWarningText(const std::string& text, engine::Color color, float colorStep, int flashes) = 0;
    virtual void HideWarningText() = 0;
    virtual void HideWarningPanel() = 0;
    // The win screens in challenge mode, with the time left and the progress text.
    virtual void ShowChallengeResult(const std::string& timeLeft, const std::string& progress) = 0;
};

// The once-a-day timed challenge of one game scene: a countdown, direction flips announced ahead,
// a tower that turns faster as the run goes on; or, in mode 1, a colour challenge without a clock.
class DailyChallengeManager : public engine::Component {
public:
    static constexpr const char* TAG = "DailyChallengeManager";
    static constexpr int WARNING_TIME_BEFORE_ROTATE = 2;
    // A remote speed-up past this would turn the tower faster than the ball can be steered.
    static constexpr float MAX_SPEED_MULTIPLIER = 10.0f;
    static constexpr const char* NEXT_CHALLENGE_START_KEY = "NextChallengeStart";
    static constexpr const char* COMPLETED_KEY = "IsChallengeComplete";
    static constexpr const char* LAST_CHALLENGE_LEVEL_KEY = "lastChallengeLevel";

    // The manager of the loaded game scene; none once it is gone.
    static DailyChallengeManager* instance();

    static bool IsDailyChallengeCompleted();
    static void SetIsDailyChallengeCompleted(bool value);
    static engine::DateTime NextDailyChallengeStart();
    static void SetNextDailyChallengeStart(const engine::DateTime& value);
    static bool CheckChallengeEnable();
    static void CheckNextChallenge();
    static std::string TimerMinuteConverter(int seconds);

    void SetGame(IDailyChallengeGame* challengeGame) { game = challengeGame; }
    void StartDailyChallenge();
    void StartCurrentDailyChallengeMode();
    void StartDefaultChallenge(Level* level, int challengeId);
    void StartColorChallenge(Level* level, int challengeId);
    void StopDailyChallenge(bool isWin);
    std::string ProgressUpdater();
    void RandomRotateChecker();
    void RandomRotate();
    void SpeedMultiplierIncrease();

    bool startTimer = false;
    bool startRandomRotate = false;
    int DailyChallengeMode = 0;
    int timer = 0;
    int timeLimit = 0;
    float speedMultiplier = 1.0f;
    int randomRotateThreshold = 100;
    int randomRotateStartTimer = 20;
    int randomRotateTimeInterval = 5;
    std::string timerInMinute;
    std::string rotateWarningText;
    engine::Handle<engine::Text> TimerText;
    engine::Handle<engine::Text> ProgressText;

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    static void RollOverCheck();
    void ReadRemoteSettings();
    engine::Routine ChallengeTimer();
    void ShowRotateWarning();
    void SetTimerText(const std::string& text);

    IDailyChallengeGame* game = nullptr;
    // A tick already waiting when the run ends changes nothing more.
    bool runEnded = false;
};
