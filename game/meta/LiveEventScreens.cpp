/*
 * Activates the event's end panel with its mode and result, or destroys it on a low-end device.
 */
#include "game/meta/LiveEventScreens.h"

#include "ads/manager/AdsManager.h"

void LiveEventGameOverPanel::Init(LevelMode mode, bool win) {
    if (AdsManager::IsLED()) {
        engine::Object::destroy(&sceneObject());
        return;
    }
    levelMode = mode;
    isWin = win;
    sceneObject().setActive(true);
}

void LiveEventPopup::SetupUI() { sceneObject().setActive(true); }
