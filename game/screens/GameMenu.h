#pragma once

#include "engine/core/Component.h"

#include <string>

// The main menu that becomes the HUD once the first touch starts the game. This holds what the
// tower game drives (level set-up, the menu-to-HUD change, progress, the level timer); the
// menu's buttons and widgets come with the screens.
class GameMenu : public engine::Component {
public:
    static GameMenu* instance();
    // While set, the game controller's level timer stops counting.
    static bool isTimerPause;

    void Init(int totalPlatforms, int score);
    void OnClickGameStart();
    void ShowHUD(bool active);
    // Fill = 1 - platformIndex / totalPlatformsCount.
    void UpdateProgress(int platformIndex);
    // "00.00": two integer digits at least, two decimals.
    void UpdateTimer(float time);
    void StartTimer();

    int totalPlatformsCount = 0;
    float levelProgressFill = 0;
    std::string timer = "00.00";
    bool isHudShown = false;
    bool isTimerShown = false;

protected:
    void onCreate() override;
    void onDestroy() override;
};
