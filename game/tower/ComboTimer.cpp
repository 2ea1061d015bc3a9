/*
 * Turns broken rings into a gauge between 0 and 1 and runs the combo that a full gauge sets off.
 * Rings add to comboTimer in OnDestructPlatform, while a single countdown routine takes from it,
 * started by the release of a press or by the combo itself. When the routine reaches 0 it ends the
 * combo and tells the ball.
 */
#include "game/tower/ComboTimer.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Time.h"
#include "engine/ui/Image.h"
#include "framework/core/EventCenter.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/GameEvents.h"
#include "game/meta/BoosterConfig.h"
#include "game/tower/PlayerController.h"
#include "game/tower/ProjectData.h"

#include <algorithm>

ComboTimer* ComboTimer::Instance = nullptr;

namespace {
engine::ResetOnTestReset s_Reset{"ComboTimer", [] { ComboTimer::Instance = nullptr; }};
}

void ComboTimer::onCreate() {
    Instance = this;
    const int rings = projectData ? projectData->comboRequireColums : 20;
    // The share of the gauge that one counted ring fills: with 20 rings it is 0.05.
    comboTimePerDestruct = 1.0f / static_cast<float>(rings);
    UpdateFillDecay();
}

void ComboTimer::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

// Call this again after changing the booster flag or the active time. With 2.5 seconds the gauge
// loses 0.4 a second; a booster factor of 2 would halve that to 0.2. A countdown that is already
// running keeps the rate it read at its start.
void ComboTimer::UpdateFillDecay() {
    const float activeTime = projectData ? projectData->comboActiveTime : 2.5f;
    fillDecayPerSec = 1.0f / (activeTime * (isLongTurboBoost ? BoosterConfig::Instance().LongerTurboBoost() : 1.0f));
}

void ComboTimer::ShowFill(float value) {
    if (engine::Image* bar = fill.get()) bar->setFillAmount(value);
}

void ComboTimer::OnDestructPlatform() {
    if (IsComboReached) return;
    // The first rings of a press never count.
    const int before = destructInARow++;
    // With a start count of 2, the first two rings see 0 and 1 here and are skipped; the third
    // sees 2 and fills.
    if (before < (projectData ? projectData->comboStartColums : 2)) return;
    comboTimer += comboTimePerDestruct;
    ShowFill(std::min(comboTimer, 1.0f));
    if (engine::SceneObject* gauge = comboUiObject.get(); gauge && !gauge->activeSelf()) {
        if (engine::Image* bar = fill.get()) bar->setColor(engine::Color::white());
        gauge->setActive(true);
    }
    if (comboTimer >= 1.0f) ActivateTimer(false);
}

// The next press does not stop this drain, so its rings fill the gauge while the routine empties
// it.
void ComboTimer::OnMouseUp() {
    StartCountDown(false);
    destructInARow = 0;
}

void ComboTimer::StartCountDown(bool isInvincibleBoost) {
    // A drain already running keeps its own rate.
    if (countDownCoroutine.running()) return;
    countDownCoroutine =
        Larkspan::SceneObjectApi::LsStartCoroutine(engine::Handle<engine::Component>(this), C_CountDown(isInvincibleBoost));
}

void ComboTimer::ActivateTimer(bool isInvincibleBoost) {
    Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(DailyMissionType::ComboBoostTimes, 1));
    IsComboReached = true;
    if (engine::Image* bar = fill.get()) bar->setColor(engine::Color(1, 0, 0, 1));
    destructInARow = 0;
    if (PlayerController::instance) PlayerController::instance->OnComboStart();
    StartCountDown(isInvincibleBoost);
}

engine::Routine ComboTimer::C_CountDown(bool isInvincibleBoost) {
    const float rate = isInvincibleBoost ? 1.0f / BoosterConfig::Instance().InvicibleTimeSec() : fillDecayPerSec;
    while (comboTimer > 0) {
        comboTimer -= engine::Time::deltaTime() * rate;
        ShowFill(std::max(comboTimer, 0.0f));
        // At a rate of 0.4 a second, a level of 0.2 means the warning shows for the last half
        // second.
        if (IsComboReached && comboTimer <= WARNING_LEVEL)
            if (engine::SceneObject* warning = warningObject.get()) warning->setActive(true);
        co_await engine::nextFrame();
    }
    comboTimer = 0;
    if (engine::SceneObject* gauge = comboUiObject.get()) gauge->setActive(false);
    if (engine::SceneObject* warning = warningObject.get()) warning->setActive(false);
    // Cleared before the ball is told, so OnComboEnd already finds the combo over.
    IsComboReached = false;
    if (PlayerController::instance) PlayerController::instance->OnComboEnd();
    countDownCoroutine = {};
}

// Hides a gauge that is only partly filled but keeps its value; during a combo the countdown hides
// it instead.
void ComboTimer::Reset() {
    if (IsComboReached) return;
    if (engine::SceneObject* gauge = comboUiObject.get()) gauge->setActive(false);
}

void ComboTimer::ActivateLongTurboBoost() {
    isLongTurboBoost = true;
    UpdateFillDecay();
}

void ComboTimer::ActivateInvicibleBoost() {
    // The gauge is filled directly because the countdown lowers this value and would end at once
    // from 0.
    comboTimer = 1;
    if (PlayerController::instance) PlayerController::instance->isActiveInvincible = false;
    ActivateTimer(true);
}
