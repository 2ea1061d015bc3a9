#pragma once

#include "game/meta/DailyChallengeManager.h"

// The daily challenge's view of the tower game: the live game controller, tower, ball and hub of
// the game scene, reached when called (they are rebuilt with every scene load).
class TowerChallengeGame final : public IDailyChallengeGame {
public:
    static TowerChallengeGame& Instance();

    int ChallengeLevelCount() override;
    Level* GetChallengeLevel(int challengeId) override;
    void SetIsDailyChallenge(bool isDailyChallenge) override;
    void SetChallengeLevel(Level* level, int challengeId) override;
    void SetSpeedMultiplier(float speedMultiplier) override;
    void ChangeRotateDirection() override;
    int TotalPlatformsCount() override;
    std::optional<int> CurrentPlatformIndex() override;
    void ClearArmedInvincibility() override;
    void DisableControl() override;
    void ShowWarningText(const std::string& text, engine::Color color, float colorStep, int flashes) override;
    void HideWarningText() override;
    void HideWarningPanel() override;
    void ShowChallengeResult(const std::string& timeLeft, const std::string& progress) override;
};
