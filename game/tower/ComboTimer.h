#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"

#include <memory>

struct ProjectData;

namespace engine {
class Image;
}

// The combo gauge. Breaking many rings in one press fills it; full, it puts the ball in combo
// mode (obstacles break like normal segments) and drains over a fixed time on scaled time. The
// longer-turbo booster slows the drain; the invincibility booster starts the game in combo mode.
class ComboTimer : public engine::Component {
public:
    static constexpr float WARNING_LEVEL = 0.2f;

    static ComboTimer* Instance;

    void OnDestructPlatform();
    void OnMouseUp();
    void ActivateTimer(bool isInvincibleBoost);
    void Reset();
    void ActivateLongTurboBoost();
    void ActivateInvicibleBoost();
    void UpdateFillDecay();

    std::shared_ptr<ProjectData> projectData;
    engine::Handle<engine::SceneObject> comboUiObject;
    engine::Handle<engine::Image> fill;
    engine::Handle<engine::SceneObject> warningObject;
    bool IsComboReached = false;
    bool isLongTurboBoost = false;
    int destructInARow = 0;
    float comboTimePerDestruct = 0.05f;
    float fillDecayPerSec = 0.4f;
    float comboTimer = 0;
    engine::RoutineHandle countDownCoroutine;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    engine::Routine C_CountDown(bool isInvincibleBoost);
    void StartCountDown(bool isInvincibleBoost);
    void ShowFill(float value);
};
