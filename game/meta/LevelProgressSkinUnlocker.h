#pragma once

#include "engine/core/Component.h"

// The skin-progress bar of the skin-unlocker win screen: every won level moves the level-count
// skin's saved progress on.
class LevelProgressSkinUnlocker : public engine::Component {
public:
    static constexpr const char* PROGRESS_KEY = "CurrentLevelLockSkinProgress";

    // Shows the bar and adds the steps to the saved progress.
    void OnLevelClear(int progressAddAmount);
};
