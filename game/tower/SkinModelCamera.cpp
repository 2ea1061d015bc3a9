/*
 * Keeps the skin camera's depth in step with three event flags and the enabled covers. Each event
 * handler goes through Set, which stores its flag and calls Refresh, while a cover refreshes every
 * enabled camera as it turns on or off. Refresh works from the whole state, so the order in which
 * the flags clear does not matter.
 */
#include "game/tower/SkinModelCamera.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"

bool SkinModelCamera::IsShowingPopupAtStart = false;

namespace {
engine::ResetOnTestReset s_Reset{"SkinModelCamera", [] { SkinModelCamera::IsShowingPopupAtStart = false; }};
}

void SkinModelCamera::onCreate() {
    // A new scene's camera comes while the last scene's fade still covers the screen.
    if (engine::Camera* camera = skinCamera.get())
        camera->setDepth(IsShowingPopupAtStart || IsCovered() ? BEHIND_DEPTH : FRONT_DEPTH);
    // The flag is static and outlives the scene, so it is used up here; left set, it would put the
    // next scene's camera behind too.
    IsShowingPopupAtStart = false;
}

void SkinModelCamera::onStart() {
    using Larkspan::EventCenter;
    EventCenter::RegisterEvent<OnPopupShowEvent>(this, &SkinModelCamera::OnPopupShow);
    EventCenter::RegisterEvent<OnPopupCloseEvent>(this, &SkinModelCamera::OnPopupClose);
    EventCenter::RegisterEvent<OnGameStartEvent>(this, &SkinModelCamera::OnGameStart);
    EventCenter::RegisterEvent<OnGameEndEvent>(this, &SkinModelCamera::OnGameEnd);
    EventCenter::RegisterEvent<::OnShowWarning>(this, &SkinModelCamera::OnShowWarning);
    EventCenter::RegisterEvent<::OnCloseWarning>(this, &SkinModelCamera::OnCloseWarning);
}

void SkinModelCamera::onDestroy() { Larkspan::EventCenter::UnregisterAll(this); }

void SkinModelCamera::Set(bool& flag, bool value) {
    flag = value;
    Refresh();
}

void SkinModelCamera::Refresh() {
    // With the popup flag cleared but the warning flag still set, isLayerUp is false and the depth
    // stays at -1.
    if (engine::Camera* camera = skinCamera.get()) camera->setDepth(isLayerUp() && !IsCovered() ? FRONT_DEPTH : BEHIND_DEPTH);
}

// A cover joins the enabled ones before its onEnable and leaves them before its onDisable.
bool SkinModelCamera::IsCovered() {
    bool covered = false;
    engine::World::get().forEachEnabled<SkinModelCover>([&](SkinModelCover&) { covered = true; });
    return covered;
}

void SkinModelCover::onEnable() {
    engine::World::get().forEachEnabled<SkinModelCamera>([](SkinModelCamera& camera) { camera.Refresh(); });
}

void SkinModelCover::onDisable() {
    engine::World::get().forEachEnabled<SkinModelCamera>([](SkinModelCamera& camera) { camera.Refresh(); });
}
