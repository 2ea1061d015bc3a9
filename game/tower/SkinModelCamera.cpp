#include "game/tower/SkinModelCamera.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/render/Camera.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"

bool SkinModelCamera::IsShowingPopupAtStart = false;

namespace {
engine::ResetOnTestReset s_Reset{"SkinModelCamera", [] { SkinModelCamera::IsShowingPopupAtStart = false; }};
}

void SkinModelCamera::onCreate() {
    if (engine::Camera* camera = skinCamera.get()) camera->setDepth(IsShowingPopupAtStart ? BEHIND_DEPTH : FRONT_DEPTH);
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
    m_Listening = true;
}

void SkinModelCamera::onDestroy() {
    if (!m_Listening) return;
    using Larkspan::EventCenter;
    EventCenter::UnregisterEvent<OnPopupShowEvent>(this, &SkinModelCamera::OnPopupShow);
    EventCenter::UnregisterEvent<OnPopupCloseEvent>(this, &SkinModelCamera::OnPopupClose);
    EventCenter::UnregisterEvent<OnGameStartEvent>(this, &SkinModelCamera::OnGameStart);
    EventCenter::UnregisterEvent<OnGameEndEvent>(this, &SkinModelCamera::OnGameEnd);
    EventCenter::UnregisterEvent<::OnShowWarning>(this, &SkinModelCamera::OnShowWarning);
    EventCenter::UnregisterEvent<::OnCloseWarning>(this, &SkinModelCamera::OnCloseWarning);
}

void SkinModelCamera::Set(bool& flag, bool value) {
    flag = value;
    if (engine::Camera* camera = skinCamera.get()) camera->setDepth(isLayerUp() ? FRONT_DEPTH : BEHIND_DEPTH);
}
