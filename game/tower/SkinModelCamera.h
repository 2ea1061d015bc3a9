#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Camera;
}

// The camera that draws the 3D skin model over the menu; it moves behind the UI (depth -1) while
// a popup, a game or a warning shows, and back in front (depth 1) once none does.
class SkinModelCamera : public engine::Component {
public:
    static constexpr float FRONT_DEPTH = 1;
    static constexpr float BEHIND_DEPTH = -1;

    // Set before a scene reload when a live-event popup opens at the start of the next scene.
    static bool IsShowingPopupAtStart;

    bool isLayerUp() const { return !isShowingPopup && !isGameStart && !isShowingWarning; }
    // Whether an enabled cover stands over the ball now.
    static bool IsCovered();

    engine::Handle<engine::Camera> skinCamera;
    bool isShowingPopup = false;
    bool isGameStart = false;
    bool isShowingWarning = false;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    void OnPopupShow() { Set(isShowingPopup, true); }
    void OnPopupClose() { Set(isShowingPopup, false); }
    void OnGameStart() { Set(isGameStart, true); }
    void OnGameEnd() { Set(isGameStart, false); }
    void OnShowWarning() { Set(isShowingWarning, true); }
    void OnCloseWarning() { Set(isShowingWarning, false); }
    void Set(bool& flag, bool value);
    friend class SkinModelCover;
    void Refresh();
};

// A screen meant to cover the ball (a popup that posts no popup event, the scene's fade): while it
// is enabled every skin camera stands behind the screens, whatever the events say. Covers count
// one by one, so one closing inside another leaves the ball behind the other.
class SkinModelCover : public engine::Component {
protected:
    void onEnable() override;
    void onDisable() override;
};
